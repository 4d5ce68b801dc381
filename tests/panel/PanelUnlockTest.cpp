// Protected boards in the panel: unlocking to open one, unlocking to delete one, answers that
// come back after the panel was hidden (through the headless controller; the window's
// controller is in PanelWindowControllerTest), and what the panel says where unlocking cannot
// work at all.
#include "PanelTestSupport.h"

#include <PanelItemActions.h>
#include <PanelOverlay.h>

#include <AppLanguage.h>
#include <neighbours/PanelController.h>

namespace {

// Each cause that keeps unlocking from working, in the user's words with what to do.
struct Unavailability {
    // Goes into SCOPED_TRACE, so a failed check names the row it came from.
    const char* name;
    OwnerAuth::Unavailable cause;
    AppLanguage language;
    // The second half of the toast, compared word for word. A test puts its own sentence about the
    // board in front of it.
    QString reason;
};

// The order of the rows matters: MakingAProtectedBoardThatCannotOpenSaysWhyAndKeepsTheRows takes
// row 1 by index and expects German text around it. New rows belong at the end, or that index has
// to move with them.
const std::vector<Unavailability>& unavailabilities() {
    using U = OwnerAuth::Unavailable;
    // Built at the first call and kept until the program ends, so a test may hold a reference to a
    // row.
    static const std::vector<Unavailability> cases = {
        {"no polkit", U::noPolkit, AppLanguage::german,
         QStringLiteral("Zum Entsperren fehlt polkit: das Paket „polkitd“ installieren.")},
        {"action not installed", U::actionNotInstalled, AppLanguage::german,
         QStringLiteral("Zum Entsperren fehlt Tavrins polkit-Aktion: im Tavrin-Quellordner "
                        "„sudo make install-policy“ ausführen.")},
        {"polkit not answering", U::polkitNotAnswering, AppLanguage::german,
         QStringLiteral("polkit antwortet nicht: das Paket „polkitd“ installieren und den "
                        "Dienst „polkit“ starten.")},
        {"no agent", U::noAgent, AppLanguage::german,
         QStringLiteral("Kein polkit-Agent fragt nach dem Passwort: den polkit-Agenten der "
                        "Arbeitsumgebung starten (etwa lxpolkit oder polkit-gnome).")},
        {"no polkit, English", U::noPolkit, AppLanguage::english,
         QStringLiteral("Unlocking needs polkit: install the package “polkitd”.")},
        {"action not installed, English", U::actionNotInstalled, AppLanguage::english,
         QStringLiteral("Unlocking needs Tavrin’s polkit action: run “sudo make "
                        "install-policy” in Tavrin’s source folder.")},
        {"polkit not answering, English", U::polkitNotAnswering, AppLanguage::english,
         QStringLiteral("polkit does not answer: install the package “polkitd” and start the "
                        "“polkit” service.")},
        {"no agent, English", U::noAgent, AppLanguage::english,
         QStringLiteral("No polkit agent asks for the password: start your desktop’s polkit "
                        "agent (such as lxpolkit or polkit-gnome).")},
    };
    return cases;
}

// Whatever is not English gets the German text. The literals hold typographic quotes, hence
// fromUtf8.
QString inLanguage(AppLanguage language, const char* german, const char* english) {
    return QString::fromUtf8(language == AppLanguage::english ? english : german);
}

class PanelUnlockTest : public PanelTest {
protected:
    // A copy taken when the board was made. Later changes do not reach it, so the tests use its id
    // and ask the store or the controller for the present state.
    Board locked;
    // The panel is shown last, when the protected board, its item and an open clip are already
    // stored. The clip "offen" is stored after the item, which makes it the newest one.
    void SetUp() override {
        PanelTest::SetUp();
        locked = makeBoard(QStringLiteral("Tresor"), true);
        addItem(locked, QStringLiteral("geheim"));
        storeText(QStringLiteral("offen"));
        env->panelController().showPanel();
    }
    // Asks the controller and not the panel's section, so that unlocking and switching to the
    // board are checked apart from each other.
    bool isUnlocked() const { return env->unlockedBoardIDs().contains(*locked.id); }
    // Reads the store anew at each call and compares ids, so it tells the state before and after a
    // deletion.
    bool boardExists() {
        for (const Board& board : boardStore().boards()) {
            if (board.id == locked.id) return true;
        }
        return false;
    }
};

TEST_F(PanelUnlockTest, OpeningAskedAndAnswered) {
    struct Case {
        const char* name;
        bool answer;
        // Stands for two results at once: the board's id is among the unlocked ones, and the panel
        // has switched to the board.
        bool opens;
        QString toast;
        PanelToast::Kind kind;
    };
    // The cancelled case comes second on purpose of the check: the first case leaves the board
    // unlocked and chosen, and the second expects neither.
    const std::vector<Case> cases = {
        {"authenticated", true, true, QString(), PanelToast::Kind::success},
        {"cancelled", false, false, QStringLiteral("„Tresor“ bleibt gesperrt"),
         PanelToast::Kind::failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding ends the unlock of the round before. Without it the second round would find
        // "Tresor" still unlocked, and there would be no question to cancel.
        env->panelController().hidePanel();
        env->panelController().showPanel();
        panel->selectBoard(*locked.id);
        EXPECT_TRUE(panel->isAwaitingOwnerAuth());
        // The answer takes effect within this call; the checks below run without an event loop in
        // between.
        ownerAuth.answer(c.answer);
        EXPECT_FALSE(panel->isAwaitingOwnerAuth());
        EXPECT_EQ(isUnlocked(), c.opens);
        EXPECT_EQ(panel->section().boardID == locked.id, c.opens);
        EXPECT_EQ(panel->toast()->message(), c.toast);
        EXPECT_EQ(panel->toast()->kind(), c.kind);
    }
}

TEST_F(PanelUnlockTest, DeletingAskedAndAnswered) {
    panel->unlockAndDeleteBoard(locked);
    EXPECT_TRUE(boardExists()) << "nothing before the answer";
    ownerAuth.answer(false);
    EXPECT_TRUE(boardExists());
    EXPECT_FALSE(panel->toast()->isVisible()) << "a refusal to delete says nothing";

    // The refusal before must not settle the matter: the same request has to ask again.
    panel->unlockAndDeleteBoard(locked);
    ownerAuth.answer(true);
    EXPECT_FALSE(boardExists());
    // The unlock outlasts the deletion: the id stays among the unlocked ones though the store no
    // longer has the board.
    EXPECT_TRUE(isUnlocked());
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("Board „Tresor“ gelöscht – Strg+Z stellt wieder her"));
    // A list of two equal strings, one for the refused question and one for the granted one. A
    // missing or an additional question changes the length and fails here.
    EXPECT_EQ(ownerAuth.reasons(), QStringList(2, QStringLiteral("Board „Tresor“ entsperren")));
}

// With no board unlocked before, the hide empties nothing; the answer must still find the
// panel of another show.
TEST_F(PanelUnlockTest, ALateAnswerUnlocksSwitchesAndDeletesNothing) {
    struct Case {
        const char* name;
        // Runs after the requests and before their answers.
        std::function<void(PanelController&)> between;
    };
    const std::vector<Case> cases = {
        {"hidden", [](PanelController& panelController) { panelController.hidePanel(); }},
        {"hidden and shown again",
         [](PanelController& panelController) {
             panelController.hidePanel();
             panelController.showPanel();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round must start with everything locked; an unlock left over from the round before
        // would make the checks below meaningless.
        ASSERT_TRUE(env->unlockedBoardIDs().isEmpty());
        panel->selectBoard(*locked.id);
        // Choosing and deleting are both requested before the hide, and as many answers follow, so
        // neither request may act late.
        panel->unlockAndDeleteBoard(locked);
        c.between(env->panelController());
        ownerAuth.answer(true);
        ownerAuth.answer(true);
        EXPECT_FALSE(isUnlocked());
        EXPECT_TRUE(panel->section().isHistory());
        EXPECT_TRUE(boardExists());
        EXPECT_FALSE(panel->toast()->isVisible());

        // An unlock that was merely held back while the panel was hidden would come out at this
        // show.
        env->panelController().showPanel();
        EXPECT_FALSE(isUnlocked()) << "nor at the next show";
        EXPECT_TRUE(panel->section().isHistory());
        // Looks for the newest clip among the rows, so the list itself has to be the history, not
        // just the section.
        EXPECT_TRUE(DisplayItems::find(panel->items(), h(clips().recent(1)[0])));
    }
}

}  // namespace

namespace {

TEST_F(PanelUnlockTest, WhereUnlockingCannotWorkChoosingOrDeletingSaysWhy) {
    for (const Unavailability& c : unavailabilities()) {
        SCOPED_TRACE(c.name);
        env->setAppLanguage(c.language);
        ownerAuth.setUnavailability(c.cause);
        env->panelController().hidePanel();
        env->panelController().showPanel();
        // For "no polkit, English" this gives: “Tresor” stays locked. Unlocking needs polkit:
        // install the package “polkitd”. The blank between the sentences belongs to the first one.
        const QString expected =
            inLanguage(c.language, "„Tresor“ bleibt gesperrt. ", "“Tresor” stays locked. ") +
            c.reason;

        // No answer is given in this test: the refusal has to be there as soon as the call
        // returns.
        panel->selectBoard(*locked.id);
        EXPECT_FALSE(isUnlocked());
        EXPECT_TRUE(panel->section().isHistory());
        EXPECT_EQ(panel->toast()->message(), expected);
        EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);

        // Empties the toast. Deleting gives the same text as choosing, so a message left standing
        // would let the last check pass by itself.
        panel->toast()->show(QString());
        panel->unlockAndDeleteBoard(locked);
        EXPECT_TRUE(boardExists());
        EXPECT_EQ(panel->toast()->message(), expected);
    }
}

// A protected board made where it cannot be opened: the panel says why at once, and the rows
// it was made for stay in the history.
TEST_F(PanelUnlockTest, MakingAProtectedBoardThatCannotOpenSaysWhyAndKeepsTheRows) {
    const Unavailability& c = unavailabilities()[1];
    // Set while the panel is already visible from SetUp, with no new show afterwards, so the cause
    // has to count for an open panel too.
    ownerAuth.setUnavailability(c.cause);
    const ClipItem clip = storeText(QStringLiteral("IBAN DE02 1203 0000 0000 2020 51"));
    // Brings the new clip into the panel's rows, where the next step looks it up and dereferences
    // the result.
    panel->reload(false);
    // Gives a copy of the first board with that name as the store has it now, or nothing. It has
    // to be called again after each save to see the change.
    const auto boardNamed = [&](const QString& name) -> std::optional<Board> {
        for (const Board& board : boardStore().boards()) {
            if (board.name == name) return board;
        }
        return std::nullopt;
    };

    // Made from a row ("In Board speichern ▸ Neues Board …").
    panel->actions().newBoardFromItems({*DisplayItems::find(panel->items(), h(clip))});
    panel->saveBoardEditor(QStringLiteral("Privat"), QStringLiteral("#EF5350"), QString(), true);
    const std::optional<Board> made = boardNamed(QStringLiteral("Privat"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isProtected);
    // Together with the next check this shows that the clip was not moved: the new board is empty
    // and the row is still in the panel.
    EXPECT_TRUE(boardStore().items(*made->id).isEmpty());
    EXPECT_TRUE(DisplayItems::find(panel->items(), h(clip))) << "the clip stays in the history";
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("Nichts verschoben – „Privat“ lässt sich gerade nicht öffnen. ") +
                  c.reason);

    // Made empty: it is chosen at once, and stays locked.
    panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}});
    // No rows wait to be moved this time, so the toast is the one for choosing a locked board, not
    // the one about nothing moved.
    panel->saveBoardEditor(QStringLiteral("Leer"), QStringLiteral("#EF5350"), QString(), true);
    ASSERT_TRUE(boardNamed(QStringLiteral("Leer")));
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("„Leer“ bleibt gesperrt. ") + c.reason);

    // An open board made protected keeps its items for when it opens.
    const Board open = makeBoard(QStringLiteral("Offen"));
    addItem(open, QStringLiteral("bleibt"));
    panel->reload(false);
    panel->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{open}});
    // The editor was opened with an existing board, so saving under the same name changes that
    // board, here from open to protected.
    panel->saveBoardEditor(QStringLiteral("Offen"), QStringLiteral("#EF5350"), QString(), true);
    EXPECT_TRUE(boardNamed(QStringLiteral("Offen"))->isProtected);
    // Counted in the store by the id from before the edit, since the panel cannot open the board
    // to show its item.
    EXPECT_EQ(boardStore().items(*open.id).size(), 1);
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("„Offen“ ist geschützt, lässt sich aber gerade nicht öffnen. ") +
                  c.reason);
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);
}

}  // namespace
