// Protected boards in the panel: unlocking to open one, unlocking to delete one, and answers
// that come back after the panel was hidden (through the headless controller; the window's
// controller is in PanelWindowControllerTest).
#include "PanelTestSupport.h"

#include <neighbours/PanelController.h>

namespace {

class PanelUnlockTest : public PanelTest {
protected:
    Board locked;
    void SetUp() override {
        PanelTest::SetUp();
        locked = makeBoard(QStringLiteral("Tresor"), true);
        addItem(locked, QStringLiteral("geheim"));
        storeText(QStringLiteral("offen"));
        env->panelController().showPanel();
    }
    bool isUnlocked() const { return env->unlockedBoardIDs().contains(*locked.id); }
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
        bool opens;
        QString toast;
    };
    const std::vector<Case> cases = {
        {"authenticated", true, true, QString()},
        {"cancelled", false, false, QStringLiteral("„Tresor“ bleibt gesperrt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env->panelController().hidePanel();
        env->panelController().showPanel();
        panel->selectBoard(*locked.id);
        EXPECT_TRUE(panel->isAwaitingOwnerAuth());
        ownerAuth.answer(c.answer);
        EXPECT_FALSE(panel->isAwaitingOwnerAuth());
        EXPECT_EQ(isUnlocked(), c.opens);
        EXPECT_EQ(panel->section().boardID == locked.id, c.opens);
        EXPECT_EQ(panel->toast()->message(), c.toast);
    }
}

TEST_F(PanelUnlockTest, DeletingAskedAndAnswered) {
    panel->unlockAndDeleteBoard(locked);
    EXPECT_TRUE(boardExists()) << "nothing before the answer";
    ownerAuth.answer(false);
    EXPECT_TRUE(boardExists());
    EXPECT_FALSE(panel->toast()->isVisible()) << "a refusal to delete says nothing";

    panel->unlockAndDeleteBoard(locked);
    ownerAuth.answer(true);
    EXPECT_FALSE(boardExists());
    EXPECT_TRUE(isUnlocked());
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("Board „Tresor“ gelöscht – Strg+Z stellt wieder her"));
    EXPECT_EQ(ownerAuth.reasons(), QStringList(2, QStringLiteral("Board „Tresor“ entsperren")));
}

// With no board unlocked before, the hide empties nothing; the answer must still find the
// panel of another show.
TEST_F(PanelUnlockTest, ALateAnswerUnlocksSwitchesAndDeletesNothing) {
    struct Case {
        const char* name;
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
        ASSERT_TRUE(env->unlockedBoardIDs().isEmpty());
        panel->selectBoard(*locked.id);
        panel->unlockAndDeleteBoard(locked);
        c.between(env->panelController());
        ownerAuth.answer(true);
        ownerAuth.answer(true);
        EXPECT_FALSE(isUnlocked());
        EXPECT_TRUE(panel->section().isHistory());
        EXPECT_TRUE(boardExists());
        EXPECT_FALSE(panel->toast()->isVisible());

        env->panelController().showPanel();
        EXPECT_FALSE(isUnlocked()) << "nor at the next show";
        EXPECT_TRUE(panel->section().isHistory());
        EXPECT_TRUE(DisplayItems::find(panel->items(), h(clips().recent(1)[0])));
    }
}

}  // namespace
