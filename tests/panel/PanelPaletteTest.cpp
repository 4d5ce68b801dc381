// The panel's side of the command palette: the rows it puts around the builder's (marked rows,
// work contexts), the item the text actions work on, when the list is made again, and what the
// panel does with an action's answer.
#include "PanelTestSupport.h"

#include <AIService.h>
#include <CommandPaletteModel.h>
#include <PanelPalette.h>
#include <PasteStackController.h>
#include <neighbours/PanelController.h>
#include <SettingsStore.h>

namespace {

// Keeps the order of the rows, so comparing against a QStringList checks both which rows are
// present and their positions.
QStringList ids(const std::vector<PaletteAction>& actions) {
    QStringList out;
    for (const PaletteAction& action : actions) out.append(action.id);
    return out;
}

// Fixture that starts each test with the panel shown. The accessors ask the panel again on each
// call, which matters because opening and closing the palette changes what they return.
class PanelPaletteTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        env->panelController().showPanel();
    }

    PanelPalette& host() { return panel->palette(); }
    // Null when the palette is not the open overlay: the tests expect that after the join card has
    // replaced it and after closeOverlay(). Check it before dereferencing, and fetch it again
    // after each opening.
    CommandPaletteModel* palette() { return panel->paletteModel(); }
    QString overlayKey() const { return panel->overlayKeyValue(); }

    // Searches the visible rows, the ones left by the filter, and returns a position for
    // performAt(). Take the index after setting a filter, not before. An unknown id records a
    // failure but does not stop the test, so the caller still receives -1.
    int indexIn(const QString& id) {
        const std::vector<PaletteAction>& rows = palette()->visibleActions();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id == id) return int(i);
        }
        ADD_FAILURE() << "no row " << id.toStdString();
        return -1;
    }

    // Stores a file clip whose plain text is its paths, one per line, which is the text the joined
    // target is expected to show for it. Its age of 30 seconds puts it between the text clips of 1
    // and 60 seconds in the first test.
    ClipItem storeFiles(const QStringList& paths) {
        ClipItem item;
        item.kind = ClipItemKind::file;
        item.fileURLs = paths;
        item.plainText = paths.join('\n');
        item.createdAt = now().addSecs(-30);
        item.byteSize = 10;
        return clips().insert(item);
    }
};

TEST_F(PanelPaletteTest, TheMarkedRowsComeFirstAndTheTargetJoinsTheirTexts) {
    const ClipItem a = storeText(QStringLiteral("Alpha"), std::nullopt, now().addSecs(-1));
    const ClipItem image = storeImage(pngImage(4, 4));
    const ClipItem files = storeFiles({"/home/anna/a.txt", "/home/anna/b.txt"});
    const ClipItem c = storeText(QStringLiteral("Gamma"), std::nullopt, now().addSecs(-60));
    panel->reload(false);

    // Fewer than two marks: no multi rows, the selected row is the target.
    panel->setSelectedID(h(c));
    // The single mark sits on a different row from the selection, so a target wrongly taken from
    // the mark would show up as Alpha instead of Gamma.
    panel->setMultiSelection({h(a)}, h(a));
    EXPECT_TRUE(host().multiSelectionPaletteActions().empty());
    ASSERT_TRUE(panel->actionTargetItem());
    EXPECT_EQ(panel->actionTargetItem()->id, h(c));

    // Three marked in this order: the image gives nothing, the files their paths.
    panel->setMultiSelection({h(files), h(image), h(a)}, h(files));
    const std::optional<DisplayItem> target = panel->actionTargetItem();
    ASSERT_TRUE(target);
    // The joined target is a made-up item with a fixed id. Its clip has no id of its own, as it
    // stands for no stored row.
    EXPECT_EQ(target->id, QStringLiteral("multi"));
    // The pieces are separated by one blank line. The image is skipped together with its
    // separator: an empty piece for it would leave four line breaks before Alpha instead of two.
    EXPECT_EQ(target->clip.plainText,
              QStringLiteral("/home/anna/a.txt\n/home/anna/b.txt\n\nAlpha"));
    EXPECT_FALSE(target->clip.id);

    const std::vector<PaletteAction> multi = host().multiSelectionPaletteActions();
    EXPECT_EQ(ids(multi), (QStringList{"multi-stack", "multi-stack-reversed", "multi-join"}));
    // The count is the number of marked rows, so the image is included although it adds no text to
    // the join.
    EXPECT_EQ(multi[0].title, QStringLiteral("3 Items nacheinander einfügen (jedes Strg+V)"));
    EXPECT_EQ(multi[1].title, QStringLiteral("Rückwärts nacheinander einfügen (letztes zuerst)"));
    EXPECT_EQ(multi[2].title, QStringLiteral("3 Items zusammen einfügen …"));
    EXPECT_EQ(multi[0].symbol, QStringLiteral("square.stack.3d.up"));
    // These rows carry no usageID, yet running them is still counted: the next test finds the
    // usage under the row's own id.
    for (const PaletteAction& action : multi) {
        EXPECT_FALSE(action.hasChildren());
        EXPECT_FALSE(action.usageID);
    }

    // The palette lists them first; its text rows work on the joined text.
    panel->openPalette();
    ASSERT_NE(palette(), nullptr);
    EXPECT_EQ(ids(palette()->actions()).mid(0, 3),
              (QStringList{"multi-stack", "multi-stack-reversed", "multi-join"}));
    // The filter changes the visible rows and their positions, so it is set before indexIn() looks
    // up the row.
    palette()->setFilter(QStringLiteral("bereinigen"));
    palette()->performAt(indexIn("tidy"));
    // Only the prefix of the key is compared; what follows it is left open.
    EXPECT_EQ(overlayKey().left(6), QStringLiteral("draft-"));
    EXPECT_EQ(panel->overlayArguments().value("text").toString(),
              QStringLiteral("/home/anna/a.txt\n/home/anna/b.txt\n\nAlpha"));
}

TEST_F(PanelPaletteTest, MultiRowsStartTheStackOrOpenTheJoinCard) {
    const ClipItem a = storeText(QStringLiteral("A"), std::nullopt, now().addSecs(-1));
    const ClipItem b2 = storeText(QStringLiteral("B"), std::nullopt, now().addSecs(-2));
    const ClipItem c = storeText(QStringLiteral("C"), std::nullopt, now().addSecs(-3));
    panel->reload(false);

    // Marked as C, A, B while the ages run A, B, C. Neither the list order nor its reverse can
    // then pass for the marking order or its reverse.
    panel->setMultiSelection({h(c), h(a), h(b2)}, h(c));
    panel->openPalette();
    palette()->performAt(indexIn("multi-join"));
    EXPECT_EQ(overlayKey(), QStringLiteral("join")) << "the join card replaces the palette";
    EXPECT_EQ(panel->overlayArguments().value("count").toInt(), 3);
    EXPECT_EQ(palette(), nullptr);

    // Opening the join card has not cleared the marks, so the palette can be opened again and
    // still offers the rows for all three.
    panel->openPalette();
    palette()->performAt(indexIn("multi-stack-reversed"));
    QStringList queued;
    for (const ClipItem& clip : env->pasteStack().queue()) queued.append(*clip.plainText);
    // Marked C, A, B, so the reversed queue is B, A, C.
    EXPECT_EQ(queued, (QStringList{"B", "A", "C"}));
    EXPECT_FALSE(env->panelController().isPanelVisible());
    EXPECT_TRUE(panel->multiSelectedIDs().isEmpty());
    EXPECT_EQ(env->settings().paletteUsage().value("multi-join"), 1);
    EXPECT_EQ(env->settings().paletteUsage().value("multi-stack-reversed"), 1);
    // Ends this stack so that the queue read further down holds only the clips of the second one.
    env->pasteStack().cancel();

    // Starting the stack hid the panel and cleared the marks, so both have to be set up again.
    env->panelController().showPanel();
    panel->setMultiSelection({h(a), h(b2)}, h(a));
    panel->openPalette();
    palette()->performAt(indexIn("multi-stack"));
    queued.clear();
    for (const ClipItem& clip : env->pasteStack().queue()) queued.append(*clip.plainText);
    EXPECT_EQ(queued, (QStringList{"A", "B"}));
    env->pasteStack().cancel();
}

TEST_F(PanelPaletteTest, ContextRowsLeaveOutTheActiveGroupAndOfferContextOffWhileOneIsActive) {
    EXPECT_TRUE(host().contextPaletteActions().empty()) << "no groups: not even context-off";

    const BoardGroup work = boardStore().createGroup(QStringLiteral("Arbeit"));
    const BoardGroup home = boardStore().createGroup(QStringLiteral("Privat"));
    panel->reload(true);
    // A context row's id is the prefix plus the group's number, so a group with id 7 would have
    // the row context-7.
    const QString workID = "context-" + QString::number(*work.id);
    const QString homeID = "context-" + QString::number(*home.id);

    std::vector<PaletteAction> rows = host().contextPaletteActions();
    EXPECT_EQ(ids(rows), (QStringList{workID, homeID}));
    EXPECT_EQ(rows[0].title, QStringLiteral("Kontext: Arbeit"));
    EXPECT_EQ(rows[0].symbol, QStringLiteral("folder"));

    panel->openPalette();
    // Starts two rows before the end, so only the tail of the list is compared and the builder's
    // own rows may change freely.
    EXPECT_EQ(ids(palette()->actions()).mid(int(palette()->actions().size()) - 2),
              (QStringList{workID, homeID}))
        << "behind the builder's rows";
    // Focus is taken away first, so finding it on the search field afterwards shows that finishing
    // the action put it there.
    panel->setSearchFocused(false);
    palette()->performAt(indexIn(workID));
    EXPECT_EQ(env->activeContextGroupID(), work.id);
    EXPECT_FALSE(panel->overlay()) << "done closes the palette";
    EXPECT_TRUE(panel->searchFocused());

    rows = host().contextPaletteActions();
    // The active group's row is gone and the row that switches the context off comes last, after
    // the remaining groups.
    EXPECT_EQ(ids(rows), (QStringList{homeID, "context-off"}));
    EXPECT_EQ(rows[1].title, QStringLiteral("Kontext aus – alle Boards"));
    EXPECT_EQ(rows[1].symbol, QStringLiteral("folder.badge.minus"));

    panel->openPalette();
    palette()->performAt(indexIn("context-off"));
    EXPECT_FALSE(env->activeContextGroupID());
    EXPECT_FALSE(panel->overlay());
}

// Runs one probe action per case in an open palette. The probe may change the overlay itself
// before it answers; the checks then look at the overlay, the pastes, the toast and the focus.
TEST_F(PanelPaletteTest, TheResultTable) {
    const ClipItem a = storeText(QStringLiteral("Alpha"));
    panel->reload(false);
    struct Case {
        const char* name;
        // Without a value the action gives no answer, and the panel leaves the overlay as it finds
        // it.
        std::optional<PaletteAction::Result> result;
        // An overlay the action itself opens, by its key ("" = none).
        bool actionOpensPicker;
        bool closePaletteFirst;
        // Compared as a prefix of the overlay key; empty means that no overlay may be open.
        QString overlayAfter;
        QStringList pasted;
        QString toast;
        bool focused;
    };
    // Two rules run through the table. An answer of any kind takes the palette away, with a draft
    // putting its own card there, and the search field ends up focused exactly in the cases where
    // no overlay is left.
    const Case cases[] = {
        {"pasteText", PaletteAction::Result::pasteText("Ergebnis"), false, false, "",
         {"Ergebnis"}, "", true},
        {"draft", PaletteAction::Result::draft("Entwurf"), false, false, "draft-", {}, "", false},
        {"done with toast", PaletteAction::Result::done(QStringLiteral("Erledigt")), false, false,
         "", {}, "Erledigt", true},
        {"failure", PaletteAction::Result::failure(QStringLiteral("Speicher voll")), false, false,
         "", {}, "Speicher voll", true},
        {"done without toast", PaletteAction::Result::done(), false, false, "", {}, "", true},
        {"none keeps the palette", std::nullopt, false, false, "palette", {}, "", false},
        {"none keeps what the action opened", std::nullopt, true, false, "picker", {}, "", false},
        {"none with nothing left focuses the field", std::nullopt, false, true, "", {}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env->panelController().showPanel();
        panel->setSelectedID(h(a));
        // The recorded pastes pile up across cases, so both lists are emptied before each one.
        neighbours.pasted.clear();
        neighbours.pastedPlain.clear();
        panel->openPalette();
        panel->setSearchFocused(false);
        // The probe captures by value, so everything it needs is copied into locals first. The
        // model is a plain pointer, which holds because the action runs within this loop while the
        // panel exists.
        PanelModel* model = panel.get();
        const auto result = c.result;
        const bool opensPicker = c.actionOpensPicker;
        const bool closes = c.closePaletteFirst;
        std::vector<PaletteAction> actions = {PaletteAction{
            "probe", "Probe", "sparkles", "", std::nullopt, std::nullopt,
            [=]() -> std::optional<PaletteAction::Result> {
                if (opensPicker) {
                    model->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{model->selectedItems()}});
                }
                if (closes) model->setOverlay(std::nullopt);
                return result;
            }}};
        // Replaces the built list with the probe alone, so index 0 is certain to be it.
        palette()->setActions(actions);
        // The message of an earlier case may still be there, so a new toast is recognised by its
        // token. The case without a toast, for example, runs right after the one that reported a
        // failure.
        const int toastBefore = panel->toast()->token();
        palette()->performAt(0);

        if (c.overlayAfter.isEmpty()) {
            EXPECT_FALSE(panel->overlay()) << overlayKey().toStdString();
        } else {
            EXPECT_TRUE(overlayKey().startsWith(c.overlayAfter)) << overlayKey().toStdString();
        }
        QStringList pasted;
        for (const ClipItem& clip : neighbours.pasted) pasted.append(*clip.plainText);
        EXPECT_EQ(pasted, c.pasted);
        // Text from an action is pasted as plain text. The loop checks nothing in cases that paste
        // nothing; the comparison above covers those.
        for (bool plain : neighbours.pastedPlain) EXPECT_TRUE(plain);
        if (c.toast.isEmpty()) {
            EXPECT_EQ(panel->toast()->token(), toastBefore) << "no toast";
        } else {
            EXPECT_EQ(panel->toast()->message(), c.toast);
            // Reading the result is valid here because both cases with a toast text also have a
            // result.
            EXPECT_EQ(panel->toast()->kind(), c.result->failed ? PanelToast::Kind::failure
                                                               : PanelToast::Kind::success);
        }
        EXPECT_EQ(panel->searchFocused(), c.focused);
        if (QString(c.name) == "draft") {
            EXPECT_EQ(panel->overlayArguments().value("text").toString(), "Entwurf");
        }
        panel->setOverlay(std::nullopt);
    }
}

TEST_F(PanelPaletteTest, DoneReloadsTheRowsKeepingTheSelection) {
    const ClipItem a = storeText(QStringLiteral("Alpha"), std::nullopt, now().addSecs(-5));
    const ClipItem b2 = storeText(QStringLiteral("Beta"), std::nullopt, now().addSecs(-9));
    panel->reload(false);
    // Selects the older of the two clips, so a reload that jumped to the newest row would be
    // noticed.
    panel->setSelectedID(h(b2));
    const ClipItem late = storeText(QStringLiteral("Neu"));
    panel->openPalette();
    // Hands the answer straight to the handler, without running a row.
    host().handlePaletteResult(PaletteAction::Result::done());
    EXPECT_TRUE(rowIDs().contains(h(late))) << "reloaded";
    EXPECT_EQ(panel->selectedID(), h(b2)) << "selection kept";
    (void)a;
}

TEST_F(PanelPaletteTest, TheListIsMadeOncePerOpeningAndAgainOnlyWhenItsInputsChange) {
    const ClipItem a = storeText(QStringLiteral("Alpha"), std::nullopt, now().addSecs(-1));
    const ClipItem b2 = storeText(QStringLiteral("Beta"), std::nullopt, now().addSecs(-2));
    const BoardGroup work = boardStore().createGroup(QStringLiteral("Arbeit"));
    panel->reload(false);
    panel->setSelectedID(h(a));

    // Counts are compared with this starting value, so builds made before the opening do not
    // matter.
    const int before = host().buildCount();
    panel->openPalette();
    ASSERT_NE(palette(), nullptr);
    EXPECT_EQ(host().buildCount(), before + 1);

    // Redraws and reloads that change none of its inputs keep the list.
    panel->reload(true);
    panel->reloadItems(true);
    env->bumpRefreshToken();
    panel->setSearchFocused(true);
    // Asking for the palette while it is already open does not build the list again either.
    panel->openPalette();
    EXPECT_EQ(host().buildCount(), before + 1);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Each step changes one input and leaves the earlier changes in place. The count has to rise
    // by exactly one, which catches a missed rebuild as well as a double one.
    const Step steps[] = {
        {"another target", [&] { panel->setSelectedID(h(b2)); }},
        {"marks", [&] { panel->setMultiSelection({h(a), h(b2)}, h(a)); }},
        {"work context", [&] { env->setActiveContextGroupID(work.id); }},
        {"provider", [&] {
             // Switches to whichever of the two values is not set, so the step is a real change
             // whatever the provider was before.
             env->aiService().setProvider(env->aiService().provider() == AIProviderKind::off
                                              ? AIProviderKind::local
                                              : AIProviderKind::off);
         }},
    };
    int expected = host().buildCount();
    for (const Step& step : steps) {
        step.change();
        ++expected;
        EXPECT_EQ(host().buildCount(), expected) << step.name;
        ASSERT_NE(palette(), nullptr) << step.name;
    }
    // The two marks from the second step are still set, so the list rebuilt last must still begin
    // with their rows.
    EXPECT_EQ(ids(palette()->actions()).mid(0, 1), QStringList{"multi-stack"});

    // Closed: changes build nothing; each opening builds once.
    panel->closeOverlay();
    EXPECT_EQ(palette(), nullptr);
    // Clearing the marks would cause a rebuild if the palette were open.
    panel->setMultiSelection({}, std::nullopt);
    EXPECT_EQ(host().buildCount(), expected);
    panel->openPalette();
    EXPECT_EQ(host().buildCount(), expected + 1);
}

TEST_F(PanelPaletteTest, OpeningThePaletteReplacesAnyCardAndCtrlKOpensIt) {
    const ClipItem a = storeText(QStringLiteral("Alpha"));
    panel->reload(false);
    panel->setOverlay(PanelOverlay{PanelOverlay::RenameClip{panel->items().first()}});
    EXPECT_EQ(overlayKey(), QStringLiteral("rename"));
    // The first of two ways in: the environment's signal replaces the rename card directly,
    // without closing it beforehand.
    emit env->openPaletteRequested();
    EXPECT_EQ(overlayKey(), QStringLiteral("palette"));
    ASSERT_NE(palette(), nullptr);
    EXPECT_EQ(palette()->filter(), QString());
    EXPECT_EQ(palette()->selectedIndex(), 0);

    // Closed first, so the palette found afterwards must have been opened by the key press. The
    // true result means the panel has used the key.
    panel->closeOverlay();
    EXPECT_TRUE(panel->handleKeyPress(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(overlayKey(), QStringLiteral("palette"));
    EXPECT_NE(palette(), nullptr);
    (void)a;
}

}  // namespace
