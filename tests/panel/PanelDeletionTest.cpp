// Deleting rows and boards from the panel and taking deletions back: one sequence table of
// deletions, board changes and Ctrl+Z with what the toast, the history and the board say after
// each step; store failures injected below the stores.
#include "PanelTestSupport.h"

#include <StoreFaults.h>

#include <PanelDeletion.h>

#include <QImage>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Runs deletions through the panel and compares four results: the toast, the stored history, the
// stored board items and the number of history batches that can still be undone. Expectations are
// read from the stores instead of the panel's rows, so a search query left in the panel does not
// distort them. The table test makes a fresh environment for each case, while the steps inside a
// case build on the state the step before left. Rows must be loaded into the panel before a helper
// can look them up, and injected faults must go before the environment whose database they were
// made for.
class PanelDeletionTest : public PanelTest {
protected:
    // The history's texts in list order (an image clip reads "[image]").
    QStringList history() {
        // Read from the store, so clips that the panel's current query filters out still count.
        // After a search for "eins", "zwei c" is still reported. The limit of 1000 is far above
        // the 21 clips the largest test stores.
        QStringList texts;
        for (const ClipItem& clip : clips().recent(1000)) {
            texts.append(clip.plainText.value_or(QStringLiteral("[image]")));
        }
        return texts;
    }
    QStringList boardTexts(const Board& board) {
        // Needs a board with an id. The lookup goes by that id alone, so a Board value taken
        // before a deletion finds the items again only if undo restores the board under its old
        // id.
        QStringList texts;
        for (const BoardItem& item : boardStore().items(*board.id)) {
            texts.append(item.content.plainText.value_or(QString()));
        }
        return texts;
    }
    // The listed rows with these ids, in this order.
    QList<DisplayItem> rows(const QStringList& ids) {
        // An id that is not listed fails the test without ending it. The row is left out, so a
        // following deletion runs with fewer rows than asked for.
        QList<DisplayItem> found;
        for (const QString& id : ids) {
            const DisplayItem* row = DisplayItems::find(panel->items(), id);
            EXPECT_NE(row, nullptr) << id.toStdString();
            if (row) found.append(*row);
        }
        return found;
    }
    // The id of the history row showing `text`.
    QString historyRow(const QString& text) {
        // Searches only the rows the panel lists now: the clip must have been loaded and must
        // match the current query. Board rows with the same text are passed over, and the first of
        // several equal history texts wins.
        for (const DisplayItem& row : panel->items()) {
            if (row.isHistoryRow() && row.clip.plainText == text) return row.id;
        }
        ADD_FAILURE() << "no history row " << text.toStdString();
        return {};
    }
    void deleteHistory(const QStringList& texts) {
        // All ids are looked up before anything is deleted, and the rows go in a single call. Two
        // texts therefore make one batch, which one undo restores together.
        QStringList ids;
        for (const QString& text : texts) ids.append(historyRow(text));
        panel->deleteItems(rows(ids));
    }

    // Failures injected into the current environment's database.
    StoreFaults& faults() {
        // Made on first use, because the environment it binds to is replaced between the cases of
        // the table test.
        if (!m_faults) m_faults = std::make_unique<StoreFaults>(env->database());
        return *m_faults;
    }
    void TearDown() override {
        // Dropped before the base class takes the environment down, since it was made from that
        // environment's database. The next call to faults() then binds to the new one.
        m_faults.reset();
        PanelTest::TearDown();
    }

private:
    std::unique_ptr<StoreFaults> m_faults;
};

// What one step expects afterwards. A toast of std::nullopt: no toast was shown by the step.
struct Step {
    const char* what;
    // Runs only when the loop reaches the step, so the row ids it looks up reflect what the
    // earlier steps did.
    std::function<void()> run;
    std::optional<QString> toast;
    // The complete expected history in list order, newest clip first, not just the changed
    // entries.
    QStringList history;
    QStringList board;
    // Expected number of history batches left to undo. Board changes are not counted here: in the
    // first case, taking back the board item leaves this at 1, and only restoring the clips brings
    // it to 0.
    int batches;
};

TEST_F(PanelDeletionTest, DeletionAndUndoSequences) {
    // A marker compared with Step::toast, not a text that is shown. It sends the loop into the
    // branch that checks the toast's kind and what its message must not say.
    const QString failure = QStringLiteral("FAILURE");  // any failure description
    struct Case {
        const char* name;
        // A function instead of a finished list, because the board and its id exist only once the
        // loop has set up the case.
        std::function<std::vector<Step>(const Board& board)> steps;
    };
    const std::vector<Case> cases = {
        {"two clips and a board item deleted, undone twice",
         [this](const Board& board) -> std::vector<Step> {
             return {
                 {"delete a, b and board item x in one go",
                  [this] {
                      // The query brings history rows and board rows into one list, so a single
                      // deletion can cover both. It matches "eins y" too, which is why the board
                      // row is picked by its exact text.
                      this->panel->setQuery(QStringLiteral("eins"));
                      QStringList ids = {this->historyRow("eins a"), this->historyRow("eins b")};
                      for (const DisplayItem& row : this->panel->items()) {
                          if (row.isBoardRow() && row.clip.plainText == "eins x") ids.append(row.id);
                      }
                      // One call with three rows: the toast counts 3, but the two clips form one
                      // history batch and the board item is undone separately.
                      this->panel->deleteItems(this->rows(ids));
                  },
                  "3 gelöscht – Strg+Z stellt wieder her", {"zwei c"}, {"eins y"}, 1},
                 {"Ctrl+Z takes the board item back first",
                  [this] { this->panel->handleKeyPress(Qt::Key_Z, Qt::ControlModifier); },
                  "Rückgängig gemacht", {"zwei c"}, {"eins x", "eins y"}, 1},
                 {"Ctrl+Z then restores both clips",
                  [this] { this->panel->handleKeyPress(Qt::Key_Z, Qt::ControlModifier); },
                  "2 Clips wiederhergestellt", {"eins a", "eins b", "zwei c"},
                  {"eins x", "eins y"}, 0},
             };
         }},
        {"a board move is undone before an older history batch",
         [this](const Board& board) -> std::vector<Step> {
             return {
                 {"delete a", [this] { this->deleteHistory({"eins a"}); },
                  "Gelöscht – Strg+Z stellt wieder her", {"eins b", "zwei c"},
                  {"eins x", "eins y"}, 1},
                 {"move board item y to another board",
                  [this, board] {
                      const Board other = this->makeBoard(QStringLiteral("Andere"));
                      // Index 1 is "eins y", because the board lists "eins x" first. The move
                      // shows no toast and adds no history batch, yet it is newer than the
                      // deletion of a and so is undone before it.
                      this->boardStore().moveItem(*this->boardStore().items(*board.id)[1].id, *other.id);
                  },
                  std::nullopt, {"eins b", "zwei c"}, {"eins x"}, 1},
                 {"Ctrl+Z moves y back",
                  [this] { this->panel->undoDelete(); },
                  "Rückgängig gemacht", {"eins b", "zwei c"}, {"eins x", "eins y"}, 1},
                 {"Ctrl+Z restores a",
                  [this] { this->panel->undoDelete(); },
                  "Clip wiederhergestellt", {"eins a", "eins b", "zwei c"},
                  {"eins x", "eins y"}, 0},
             };
         }},
        {"nothing to undo",
         [this](const Board&) -> std::vector<Step> {
             return {
                 {"Ctrl+Z", [this] { this->panel->undoDelete(); }, std::nullopt,
                  {"eins a", "eins b", "zwei c"}, {"eins x", "eins y"}, 0},
             };
         }},
        {"a clip whose removal fails stays in the history and out of the batch",
         [this, failure](const Board&) -> std::vector<Step> {
             return {
                 {"delete a and b, b cannot be removed",
                  [this] {
                      // The number behind the row id's first character is the clip's database id,
                      // which limits the fault to b. It has to be looked up while b is still
                      // listed.
                      faults().failDeletes(QStringLiteral("clipItem"),
                                           this->historyRow("eins b").mid(1).toLongLong());
                      this->deleteHistory({"eins a", "eins b"});
                      // Cleared within the step, so the following undo meets a working database.
                      faults().clear();
                  },
                  failure, {"eins b", "zwei c"}, {"eins x", "eins y"}, 1},
                 {"Ctrl+Z restores a alone", [this] { this->panel->undoDelete(); },
                  "Clip wiederhergestellt", {"eins a", "eins b", "zwei c"},
                  {"eins x", "eins y"}, 0},
             };
         }},
        {"a clip whose re-insertion fails stays in its batch",
         [this, failure](const Board&) -> std::vector<Step> {
             return {
                 {"delete a and b", [this] { this->deleteHistory({"eins a", "eins b"}); },
                  "2 gelöscht – Strg+Z stellt wieder her", {"zwei c"}, {"eins x", "eins y"}, 1},
                 {"Ctrl+Z, b cannot be stored",
                  [this] {
                      // Only b was stored with this application name, so a is inserted again while
                      // b is refused. The batch count stays at 1 because the batch still holds b,
                      // and the next undo reports a single clip.
                      faults().failWhere(QStringLiteral("INSERT"), QStringLiteral("clipItem"),
                                         QStringLiteral("NEW.sourceAppName = 'Kaputt'"));
                      this->panel->undoDelete();
                      faults().clear();
                  },
                  failure, {"eins a", "zwei c"}, {"eins x", "eins y"}, 1},
                 {"Ctrl+Z again restores b", [this] { this->panel->undoDelete(); },
                  "Clip wiederhergestellt", {"eins a", "eins b", "zwei c"},
                  {"eins x", "eins y"}, 0},
             };
         }},
        {"a board item that cannot be deleted is not counted",
         [this, failure](const Board& board) -> std::vector<Step> {
             return {
                 {"delete a and board item x, x cannot be deleted",
                  [this, board] {
                      // The condition covers every item of this board, but only x is being
                      // deleted. As that fails, the board has nothing to undo and the next Ctrl+Z
                      // goes straight to a.
                      faults().failWhere(QStringLiteral("DELETE"), QStringLiteral("boardItem"),
                                         QStringLiteral("OLD.boardID = %1").arg(*board.id));
                      this->panel->setQuery(QStringLiteral("eins"));
                      QStringList ids = {this->historyRow("eins a")};
                      for (const DisplayItem& row : this->panel->items()) {
                          if (row.isBoardRow() && row.clip.plainText == "eins x") ids.append(row.id);
                      }
                      this->panel->deleteItems(this->rows(ids));
                      faults().clear();
                  },
                  failure, {"eins b", "zwei c"}, {"eins x", "eins y"}, 1},
                 {"Ctrl+Z restores a (the board's stack is empty)",
                  [this] { this->panel->undoDelete(); }, "Clip wiederhergestellt",
                  {"eins a", "eins b", "zwei c"}, {"eins x", "eins y"}, 0},
             };
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already called SetUp once, so each pass first takes that
        // environment down and builds another. The last one is left for the framework's own
        // TearDown. Without this, queries, undo stacks and batches would leak from case to case.
        TearDown();
        SetUp();
        // The times fall by one second per clip, which fixes the list order as a, b, c.
        storeText(QStringLiteral("eins a"), std::nullopt, now().addSecs(-1));
        // Only the faults below look at the application's name.
        storeText(QStringLiteral("eins b"), QStringLiteral("Kaputt"), now().addSecs(-2));
        storeText(QStringLiteral("zwei c"), std::nullopt, now().addSecs(-3));
        const Board board = makeBoard(QStringLiteral("B"));
        // The item added last is listed first, so adding y before x gives the order x, y that the
        // steps expect.
        addItem(board, QStringLiteral("eins y"));
        addItem(board, QStringLiteral("eins x"));
        panel->reload(false);

        for (const Step& step : c.steps(board)) {
            SCOPED_TRACE(step.what);
            // The token changes with each toast shown. It tells a new toast from an old one still
            // standing, which the message alone could not.
            const int tokenBefore = panel->toast()->token();
            step.run();
            if (!step.toast) {
                EXPECT_EQ(panel->toast()->token(), tokenBefore) << "no toast";
            } else if (*step.toast == failure) {
                EXPECT_NE(panel->toast()->token(), tokenBefore);
                EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);
                // A step that fails partly may still have deleted or restored something, but its
                // message must neither offer Ctrl+Z nor claim a restoration.
                EXPECT_FALSE(panel->toast()->message().contains(QStringLiteral("Strg+Z")));
                EXPECT_FALSE(panel->toast()->message().contains(QStringLiteral("wiederhergestellt")));
                EXPECT_FALSE(panel->toast()->message().isEmpty());
            } else {
                EXPECT_EQ(panel->toast()->message(), *step.toast);
                EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::success);
            }
            EXPECT_EQ(history(), step.history);
            EXPECT_EQ(boardTexts(board), step.board);
            EXPECT_EQ(panel->deletedHistoryClips().size(), step.batches);
        }
    }
}

TEST_F(PanelDeletionTest, TheTwentyFirstBatchDropsTheFirst) {
    for (int i = 0; i < 21; ++i) {
        storeText(QStringLiteral("clip %1").arg(i), std::nullopt, now().addSecs(-i));
    }
    panel->reload(false);
    for (int i = 0; i < 21; ++i) {
        // One call per clip makes 21 batches, with clip 0 in the oldest.
        deleteHistory({QStringLiteral("clip %1").arg(i)});
    }
    ASSERT_TRUE(history().isEmpty());
    EXPECT_EQ(panel->deletedHistoryClips().size(), PanelDeletion::kBatchLimit);
    // Batches for clips 1 to 20 remain, so the first 20 calls restore those and the last one finds
    // nothing to undo.
    for (int i = 0; i < 21; ++i) panel->undoDelete();
    EXPECT_EQ(history().size(), 20);
    EXPECT_FALSE(history().contains(QStringLiteral("clip 0"))) << "the first deletion is gone";
    EXPECT_TRUE(history().contains(QStringLiteral("clip 1")));
}

TEST_F(PanelDeletionTest, ADeletedImageComesBackWithItsFullImage) {
    const QByteArray png = pngImage(64, 48);
    storeImage(png);
    panel->reload(false);
    ASSERT_EQ(panel->items().size(), 1);
    // As the row has no full image, the deletion must fetch it from the store before removing the
    // clip, or undo could not bring it back.
    ASSERT_FALSE(panel->items()[0].clip.imageData.has_value() &&
                 !panel->items()[0].clip.imageData->isEmpty())
        << "listed rows carry no full image";
    panel->deleteItems(panel->items());
    ASSERT_TRUE(clips().recent(10).isEmpty());
    panel->undoDelete();
    const QList<ClipItem> stored = clips().recent(10);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(clips().fullImageData(*stored[0].id), png);
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Clip wiederhergestellt"));
}

TEST_F(PanelDeletionTest, AnImageWhoseFullImageCannotBeReadIsNotDeleted) {
    const ClipItem image = storeImage(pngImage());
    storeText(QStringLiteral("text"), std::nullopt, now().addSecs(-5));
    // Loaded before the stored image is overwritten, so the row to delete is listed regardless of
    // the damage.
    panel->reload(false);
    // The sealed image does not open any more: reading the full image fails.
    executeSql(QStringLiteral("UPDATE clipItem SET encImageData = x'00' WHERE id = %1")
                   .arg(*image.id));
    const int tokenBefore = panel->toast()->token();
    panel->deleteItems(rows({h(image)}));
    EXPECT_NE(panel->toast()->token(), tokenBefore);
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);
    EXPECT_EQ(clips().recent(10).size(), 2) << "deleting it would lose its image for good";
    EXPECT_TRUE(panel->deletedHistoryClips().isEmpty());
}

TEST_F(PanelDeletionTest, TheSelectionStaysWhereTheDeletedRowWas) {
    for (int i = 0; i < 4; ++i) {
        storeText(QStringLiteral("r%1").arg(i), std::nullopt, now().addSecs(-i));
    }
    panel->reload(false);
    panel->setSelectedID(historyRow("r1"));
    panel->deleteItems(panel->selectedItems());
    // From r0, r1, r2, r3 the row at index 1 goes, and r2 moves up to index 1. Next r3 goes from
    // index 2, the end of the list, so the selection falls back to r2 at index 1.
    EXPECT_EQ(panel->selectedID(), historyRow("r2")) << "the row that moved into its place";
    panel->setSelectedID(historyRow("r3"));
    panel->deleteItems(panel->selectedItems());
    EXPECT_EQ(panel->selectedID(), historyRow("r2")) << "the new last row";
    panel->setMultiSelection({historyRow("r0"), historyRow("r2")}, historyRow("r0"));
    panel->deleteItems(panel->selectedItems());
    // Both remaining rows were deleted, so there is no row left to select and the anchor must go
    // as well.
    EXPECT_TRUE(panel->multiSelectedIDs().isEmpty());
    EXPECT_FALSE(panel->selectionAnchorID());
    EXPECT_FALSE(panel->selectedID());
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("2 gelöscht – Strg+Z stellt wieder her"));
}

TEST_F(PanelDeletionTest, DeleteKeysDeleteAndNothingSelectedDeletesNothing) {
    storeText(QStringLiteral("weg"));
    panel->reload(false);
    // The test selects nothing itself: it relies on the reload leaving the only row as the one
    // Backspace acts on.
    EXPECT_TRUE(panel->handleKeyPress(Qt::Key_Backspace, Qt::NoModifier));
    EXPECT_TRUE(history().isEmpty());
    const int tokenBefore = panel->toast()->token();
    panel->deleteItems({});
    EXPECT_EQ(panel->toast()->token(), tokenBefore);
    // Still the one batch from Backspace: an empty deletion must not add a batch, which would cost
    // the user an undo without effect.
    EXPECT_EQ(panel->deletedHistoryClips().size(), 1);
}

TEST_F(PanelDeletionTest, DeletingTheShownBoardShowsTheHistoryAndUndoBringsItBack) {
    const Board board = makeBoard(QStringLiteral("Projekte"));
    addItem(board, QStringLiteral("Notiz"));
    panel->reload(false);
    panel->selectBoard(*board.id);
    panel->deleteBoard(board);
    EXPECT_TRUE(panel->section().isHistory());
    EXPECT_EQ(panel->toast()->message(),
              QStringLiteral("Board „Projekte“ gelöscht – Strg+Z stellt wieder her"));
    EXPECT_TRUE(boardStore().boards().isEmpty());
    panel->undoDelete();
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Rückgängig gemacht"));
    ASSERT_EQ(boardStore().boards().size(), 1);
    // Uses the Board value from before the deletion, so this also checks that the board returns
    // under the same id and with its items.
    EXPECT_EQ(boardTexts(board), QStringList({"Notiz"}));
    ASSERT_EQ(panel->boards().size(), 1) << "reloaded";
}

TEST_F(PanelDeletionTest, ABoardThatCannotBeDeletedStaysShownWithoutASuccessToast) {
    const Board board = makeBoard(QStringLiteral("Projekte"));
    panel->reload(false);
    panel->selectBoard(*board.id);
    // Given without an id, unlike the clip fault in the table above. It stays in force to the end
    // of the test and is dropped in TearDown.
    faults().failDeletes(QStringLiteral("board"));
    panel->deleteBoard(board);
    EXPECT_EQ(panel->section(), PanelSection::board(*board.id));
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);
    EXPECT_FALSE(panel->toast()->message().isEmpty());
    EXPECT_EQ(boardStore().boards().size(), 1);
}

}  // namespace

// Ctrl+Z brings back a clip the user had already seen: it keeps its place and time in the
// history and does not wear the mark of a clip copied since the panel was last shown.
TEST_F(PanelDeletionTest, ARestoredClipIsNotMarkedNew) {
    for (int i = 0; i < 3; ++i) {
        storeText(QStringLiteral("r%1").arg(i), std::nullopt, now().addSecs(-i));
    }
    panel->resetForShow();
    panel->resetForShow();  // every clip has now been seen
    deleteHistory({"r1"});
    panel->undoDelete();
    ASSERT_EQ(history(), (QStringList{"r0", "r1", "r2"}));
    // The reference is kept across the undo's aftermath and the reload below, so the panel must go
    // on using the same model object.
    const PanelListModel& list = *panel->listModel();
    for (int i = 0; i < list.rowCount(); ++i) {
        EXPECT_EQ(list.data(list.index(i), PanelListModel::IsNewRole), false) << i;
    }
    // One second later than r0, which puts it at row 0, where the last check looks.
    storeText(QStringLiteral("fresh"), std::nullopt, now().addSecs(1));
    panel->reload(false);
    EXPECT_EQ(list.data(list.index(0), PanelListModel::IsNewRole), true)
        << "a clip really copied since still is";
}
