// Row clicks, hover and drag; paste with its outcome; template interception; pin and keep;
// the toast; the model side of the search header.
#include "PanelTestSupport.h"

#include <BoardStoreError.h>
#include <TemplateInterception.h>

#include <QSignalSpy>

#include <functional>
#include <stdexcept>

namespace {

// Drives the panel model by direct calls, with no real pointer or keyboard, and reads back marks,
// selection, overlays, toasts and list data. Tests store clips or board items, reload or show the
// panel so that they are listed, and then address rows by id string. The clips a paste hands over
// are read from neighbours.pasted, and neighbours also holds the paste outcome and the pointer
// position a test sets beforehand. Time is moved by advancing the scheduler, so toast and age
// limits can be checked exactly at their edge. The template decision table needs none of this
// state and calls a plain function.
class PanelRowsTest : public PanelTest {
protected:
    // Kept in the order of storing, which is what id(i) indexes. ClickTable also takes an empty
    // list as the sign that nothing is stored yet.
    QList<ClipItem> rows;
    // Row i is i seconds older than row 0, so with the newest first the list position equals the
    // index. The reload at the end puts the rows in the panel, and callers can use id(0) to id(4)
    // at once.
    void fiveRows() {
        for (int i = 0; i < 5; ++i) {
            rows.append(storeText(QStringLiteral("row %1").arg(i), std::nullopt, now().addSecs(-i)));
        }
        panel->reload(false);
    }
    // The index is the place in rows, not the place in the panel's list: once a row is pinned to
    // the top its id(i) stays the same while its position changes. The row must have been stored
    // before.
    QString id(int i) { return h(rows[i]); }
};

// Replays a series of clicks per case and compares marks, selected row and anchor afterwards. The
// expected values rely on row 0 being selected when a case starts: a first Ctrl-click on row 1
// takes the selected row 0 into the marks as well.
TEST_F(PanelRowsTest, ClickTable) {
    struct Step {
        int row;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* name;
        std::vector<Step> clicks;
        // In marking order, since the comparison below is between ordered lists of ids.
        QList<int> marked;
        int selected;
        int anchor;
    };
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    // The two Ctrl-clicks on row 1 in the range cases put the anchor there while leaving row 0 as
    // the lone mark. Shift on row 4 then gives 1 to 4 and drops row 0, which shows that a range
    // replaces the marks. Shift on row 0 gives 0 and 1, measured from the anchor and not from row
    // 4.
    const std::vector<Case> cases = {
        {"Ctrl-click B with A selected marks A and B", {{1, ctrl}}, {0, 1}, 1, 1},
        {"a second Ctrl-click on B leaves A", {{1, ctrl}, {1, ctrl}}, {0}, 1, 1},
        {"Ctrl-click on the selected row marks it alone", {{0, ctrl}}, {0}, 0, 0},
        {"Ctrl+Shift-click acts as Ctrl-click", {{1, ctrl | shift}}, {0, 1}, 1, 1},
        {"Shift-click from the anchor marks the range in list order",
         {{1, ctrl}, {1, ctrl}, {4, shift}}, {1, 2, 3, 4}, 4, 1},
        {"a later Shift-click keeps the anchor and replaces the marks",
         {{1, ctrl}, {1, ctrl}, {4, shift}, {0, shift}}, {0, 1}, 0, 1},
    };
    for (const Case& c : cases) {
        panel->reload(false);
        // Marks and anchor of the previous case would otherwise leak into this one.
        panel->setMultiSelection({}, std::nullopt);
        // Stores the rows in the first pass only, so later cases click on the same ids.
        if (rows.isEmpty()) fiveRows();
        for (const Step& step : c.clicks) panel->rowClick(id(step.row), int(step.modifiers));
        QStringList marked;
        for (int i : c.marked) marked.append(id(i));
        EXPECT_EQ(panel->multiSelectedIDs(), marked) << c.name;
        EXPECT_EQ(panel->selectedID(), id(c.selected)) << c.name;
        EXPECT_EQ(panel->selectionAnchorID(), id(c.anchor)) << c.name;
        // The list is not emptied between cases, so it has to stay empty through the whole loop.
        // The count of one after the Alt-click below depends on that.
        EXPECT_TRUE(neighbours.pasted.isEmpty()) << c.name;
    }
    // Rows 0 and 1 are still marked from the last case, yet the click on row 2 pastes that row
    // alone.
    panel->rowClick(id(2), int(Qt::AltModifier));
    ASSERT_EQ(neighbours.pasted.size(), 1) << "a plain (or Alt) click pastes at once";
    EXPECT_EQ(neighbours.pasted[0].id, rows[2].id);
}

// The anchor h999 is not among the five rows, so no range can be drawn from it to row 3. The marks
// stay as they were instead of being cleared or cut down to the clicked row.
TEST_F(PanelRowsTest, ShiftClickOnAGoneRowChangesNothing) {
    fiveRows();
    panel->setMultiSelection({id(0), id(1)}, QStringLiteral("h999"));
    panel->extendSelectionByClick(id(3));
    EXPECT_EQ(panel->multiSelectedIDs(), QStringList({id(0), id(1)}));
}

// The distance is taken per axis from the position given to resetForShow. (102, 98) is 2 away on
// both axes and does not select, although the straight line is about 2.8. (102.5, 100) is 2.5 away
// on one axis and does.
TEST_F(PanelRowsTest, HoverNeedsMoreThanTwoPoints) {
    fiveRows();
    panel->resetForShow(QPointF(100, 100));
    neighbours.mouse = QPointF(102, 98);
    panel->rowHover(id(3));
    EXPECT_EQ(panel->selectedID(), id(0)) << "exactly 2 points";
    neighbours.mouse = QPointF(102.5, 100);
    panel->rowHover(id(3));
    EXPECT_EQ(panel->selectedID(), id(3));
}

// Marked rows travel together, one id per line, in marking order: marking 3 and then 1 gives id(3)
// before id(1), whichever of them is dragged. With a single mark there is no line break.
TEST_F(PanelRowsTest, DragPayload) {
    fiveRows();
    panel->setMultiSelection({id(3), id(1)}, std::nullopt);
    EXPECT_EQ(panel->rowDragPayload(id(1)), id(3) + "\n" + id(1));
    EXPECT_EQ(panel->rowDragPayload(id(2)), id(2)) << "an unmarked row carries only itself";
    panel->setMultiSelection({id(1)}, std::nullopt);
    EXPECT_EQ(panel->rowDragPayload(id(1)), id(1));
}

// Deleting needs the outcome pasted; a clip that was merely written or whose paste failed must
// survive, as the user may still need it.
TEST_F(PanelRowsTest, DeleteAfterPasteOnlyWhenThePasteSentItsKey) {
    env->settings().setDeleteAfterPaste(true);
    struct Case {
        PasteOutcome outcome;
        bool deleted;
    };
    // The pasted case has to come last: it turns didTryPaste on and nothing in the loop turns it
    // off, while the two cases before expect it to be off.
    for (const Case c : {Case{PasteOutcome::writtenOnly, false}, Case{PasteOutcome::failed, false},
                         Case{PasteOutcome::pasted, true}}) {
        const ClipItem clip = storeText(QStringLiteral("paste me %1").arg(int(c.outcome)));
        panel->reload(false);
        neighbours.pasteOutcome = c.outcome;
        panel->pasteRow(h(clip), false);
        // Gives a delete that is scheduled after the paste the time to run before the store is
        // read.
        scheduler.advance(std::chrono::seconds(1));
        const QList<ClipItem> left = clips().recent(50);
        // Looks for the id rather than counting, because the clips of the earlier cases stay in
        // the store.
        const bool stillThere = std::any_of(left.cbegin(), left.cend(),
                                            [&](const ClipItem& x) { return x.id == clip.id; });
        EXPECT_EQ(!stillThere, c.deleted) << int(c.outcome);
        EXPECT_EQ(env->settings().didTryPaste(), c.deleted) << int(c.outcome);
    }
}

TEST_F(PanelRowsTest, PasteMarksABoardRowUsedAndResolvesTheFullImage) {
    const Board board = makeBoard(QStringLiteral("B"));
    ClipItem clip;
    clip.kind = ClipItemKind::image;
    clip.imageData = pngImage(3, 3);
    clip.createdAt = now();
    const BoardItem item = boardStore().insertItemAtTop(clip, *board.id);
    panel->reload(false);
    panel->selectBoard(*board.id);
    // Without this precondition the image check below would prove nothing: the full image has to
    // come from the store at the time of the paste, not from the list row.
    ASSERT_FALSE(panel->items()[0].clip.imageData) << "list rows carry no full image";
    panel->pasteRow(b(item), false);
    ASSERT_EQ(neighbours.pasted.size(), 1);
    EXPECT_EQ(neighbours.pasted[0].imageData, clip.imageData);
    EXPECT_TRUE(boardStore().items(*board.id)[0].lastUsedAt);
}

// The decision depends on the row and the auto insert flag alone, so neither a panel nor a store
// is needed.
TEST(TemplateInterception, DecisionTable) {
    auto boardRow = [](std::optional<QString> text) {
        DisplayItem row;
        row.id = QStringLiteral("b1");
        row.boardItemID = 1;
        row.boardID = 1;
        row.clip.plainText = text;
        return row;
    };
    using D = TemplateInterception::Decision;
    struct Case {
        const char* name;
        DisplayItem row;
        bool autoInsert;
        D expected;
    };
    // Same text as the first-name cases, but without the board ids. With the flag on a board row
    // would give tryAutoFill, so the missing ids alone make the difference.
    DisplayItem history = boardRow(QStringLiteral("Hallo {{vorname}}"));
    history.boardItemID.reset();
    history.boardID.reset();
    // The flag decides where a first name or a gender switch is the only thing to fill: off opens
    // the card, on tries the fill. A user field such as projekt opens the card even with the flag
    // on, and a built-in value such as datum does not count as something to fill.
    const std::vector<Case> cases = {
        {"history rows are never intercepted", history, true, D::notHandled},
        {"board row without text", boardRow(std::nullopt), true, D::notHandled},
        {"plain board text", boardRow(QStringLiteral("Hallo")), true, D::notHandled},
        {"only a built-in value", boardRow(QStringLiteral("Am {{datum}}")), true, D::notHandled},
        {"first name, auto insert off", boardRow(QStringLiteral("Hallo {{vorname}}")), false,
         D::openCard},
        {"first name, auto insert on", boardRow(QStringLiteral("Hallo {{vorname}}")), true,
         D::tryAutoFill},
        {"a user field always opens the card",
         boardRow(QStringLiteral("{{anrede}} {{projekt}}")), true, D::openCard},
        {"only a gender switch, off", boardRow(QStringLiteral("Lieber {{g:Herr|Frau}}")), false,
         D::openCard},
        {"only a gender switch, on", boardRow(QStringLiteral("Lieber {{g:Herr|Frau}}")), true,
         D::tryAutoFill},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TemplateInterception::decide(c.row, c.autoInsert), c.expected) << c.name;
    }
}

// Pasting a board row with an open placeholder brings up the template card in place of the paste.
// The row must not count as used at that point, since nothing has been pasted yet.
TEST_F(PanelRowsTest, InterceptedPasteNeitherMarksUsedNorPastes) {
    const Board board = makeBoard(QStringLiteral("B"));
    const BoardItem item = addItem(board, QStringLiteral("Hallo {{vorname}}"));
    panel->reload(false);
    panel->selectBoard(*board.id);
    panel->pasteRow(b(item), false);
    EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("template"));
    // The card receives the raw text, with its placeholder still in it.
    EXPECT_EQ(panel->overlay()->as<PanelOverlay::TemplateFill>()->text,
              QStringLiteral("Hallo {{vorname}}"));
    EXPECT_TRUE(neighbours.pasted.isEmpty());
    EXPECT_FALSE(boardStore().items(*board.id)[0].lastUsedAt);

    // With the automatic fill on and no recipient to be found, the card opens as well
    // (TemplateAutoFillTest has the fills that succeed).
    panel->closeOverlay();
    // The first card was closed just before, so the template overlay seen below can only come from
    // the second paste.
    settingsBackend.setValue(QString(SettingsStore::kSalutationAutoInsert), true);
    panel->pasteRow(b(item), false);
    EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("template"));
    EXPECT_TRUE(neighbours.pasted.isEmpty());
    EXPECT_FALSE(boardStore().items(*board.id)[0].lastUsedAt);
}

TEST_F(PanelRowsTest, KeepShowsItsToastOnlyWhenTheStoreKept) {
    ClipItem expiring;
    expiring.kind = ClipItemKind::text;
    expiring.plainText = QStringLiteral("123456");
    expiring.createdAt = now();
    expiring.expiresAt = now().addSecs(60);
    const ClipItem stored = clips().insert(expiring);
    panel->reload(false);
    panel->keepClipRow(h(stored));
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Wird behalten – Auto-Löschung entfernt"));
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::success);
    EXPECT_FALSE(panel->items()[0].clip.expiresAt);

    // Takes the table away so that the next write to the store fails.
    executeSql(QStringLiteral("ALTER TABLE clipItem RENAME TO clipItemAway"));
    // Built from the copy that insert returned, and handed to keepClip as a whole row, so no list
    // lookup is needed while the table is gone.
    DisplayItem row = DisplayItem::historyRow(stored);
    panel->keepClip(row);
    EXPECT_TRUE(panel->toast()->isVisible());
    EXPECT_NE(panel->toast()->message(), QStringLiteral("Wird behalten – Auto-Löschung entfernt"))
        << "a failure shows the error, never the success text";
    EXPECT_FALSE(panel->toast()->message().isEmpty());
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::failure);
}

// Each kind of toast carries its own symbol; a failure never the success check mark, and it
// shows the error's own description.
TEST_F(PanelRowsTest, ToastKinds) {
    struct Case {
        const char* name;
        std::function<void()> show;
        PanelToast::Kind kind;
        const char* kindName;
        const char* symbol;
        QString message;
    };
    // The three showFailure cases differ in where the message comes from: a string is shown as it
    // is, a BoardStoreError gives its description() and a standard exception its what().
    const std::vector<Case> cases = {
        {"success", [&] { panel->showToast(QStringLiteral("Gesichert")); },
         PanelToast::Kind::success, "success", "checkmark.circle.fill", "Gesichert"},
        {"info", [&] { panel->showToast(QStringLiteral("Kontext aus"), PanelToast::Kind::info); },
         PanelToast::Kind::info, "info", "info.circle.fill", "Kontext aus"},
        {"failure text", [&] { panel->showFailure(QStringLiteral("„A“ bleibt gesperrt")); },
         PanelToast::Kind::failure, "failure", "exclamationmark.triangle.fill",
         "„A“ bleibt gesperrt"},
        {"store error",
         [&] { panel->showFailure(BoardStoreError(BoardStoreError::Code::boardNotFound)); },
         PanelToast::Kind::failure, "failure", "exclamationmark.triangle.fill",
         BoardStoreError(BoardStoreError::Code::boardNotFound).description()},
        {"other exception", [&] { panel->showFailure(std::runtime_error("disk full")); },
         PanelToast::Kind::failure, "failure", "exclamationmark.triangle.fill", "disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the count covers one toast. Message, kind and visibility
        // change together under a single signal.
        QSignalSpy changed(panel->toast(), &PanelToast::changed);
        c.show();
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(panel->toast()->isVisible());
        EXPECT_EQ(panel->toast()->message(), c.message);
        EXPECT_EQ(panel->toast()->kind(), c.kind);
        // Read by property name, the way QML reaches them.
        EXPECT_EQ(panel->toast()->property("kindName").toString(), QString::fromUtf8(c.kindName));
        EXPECT_EQ(panel->toast()->property("symbol").toString(), QString::fromUtf8(c.symbol));
        // The store error's expected message comes from the same description() call as the shown
        // one, so two empty strings would pass the comparison above. This line rules that out.
        EXPECT_FALSE(c.message.isEmpty());
    }
    // The kind goes with its toast: the next one shows its own.
    panel->showFailure(QStringLiteral("x"));
    panel->showToast(QStringLiteral("y"));
    EXPECT_EQ(panel->toast()->kind(), PanelToast::Kind::success);
}

// A clip that was not saved has no id to pin or keep by; both calls must then end without a reload
// and without a toast. The last part pins a real row as the contrast.
TEST_F(PanelRowsTest, PinAndKeepIgnoreRowsWithoutClipId) {
    fiveRows();
    int reloads = 0;
    QObject::connect(panel.get(), &PanelModel::listChanged, [&] { ++reloads; });
    const DisplayItem unsaved = DisplayItem::historyRow(ClipItem{});
    panel->togglePin(unsaved);
    panel->keepClip(unsaved);
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(panel->toast()->isVisible());
    panel->togglePinRow(id(3));
    // Pinning moves row 3 to the top, while the selection follows the id of row 0 and not the
    // first position.
    EXPECT_EQ(panel->items()[0].id, id(3));
    EXPECT_EQ(panel->selectedID(), id(0)) << "the selection is kept";
}

TEST_F(PanelRowsTest, RowOverlays) {
    fiveRows();
    panel->openBoardPickerForRow(id(1));
    // The picker is opened for the one row named, not for the whole list.
    EXPECT_EQ(panel->overlay()->as<PanelOverlay::BoardPicker>()->rows.size(), 1);
    panel->renameRow(id(1));
    EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("rename"));
    // Leaves the rename overlay of the call before in place, which is how the check below sees
    // that nothing was opened. The order of these calls matters.
    panel->editBoardRowByID(id(1));
    EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("rename")) << "history rows have no snippet";
}

// Checks both edges of a toast's life: still visible one millisecond before its end, hidden at the
// end itself. A second toast restarts the time, so the first one's end at 2500 ms must not hide a
// toast shown at 1000 ms, which lasts until 3500.
TEST_F(PanelRowsTest, ToastNewestWins) {
    struct Case {
        const char* name;
        int secondAfterMs;  // < 0: only one toast
        int visibleUntilMs;
        int firstLength = 5;
    };
    // 100 characters last 6 s. At that rate 400 would need 24 s, but the time ends at 10 s. The 5
    // characters of the default get the minimum of 2.5 s.
    const std::vector<Case> cases = {
        {"one toast: 2.5 s", -1, 2500},
        {"two 1 s apart: hidden 2.5 s after the second", 1000, 3500},
        {"two 3 s apart: each its own 2.5 s", 3000, 5500},
        {"a text of 100 characters: 6 s to read it", -1, 6000, 100},
        {"a text of 400 characters: 10 s at most", -1, 10000, 400},
    };
    for (const Case& c : cases) {
        // The toast is new for each case while the scheduler's clock runs on, hence the start time
        // taken below.
        PanelToast toast(scheduler);
        const auto start = scheduler.now();
        // Takes a time since the start of the case and advances by what is left to it. In the
        // second case at(1000) moves 1000 ms, at(3499) then 2499 and at(3500) the last one.
        auto at = [&](int ms) { scheduler.advance(start + std::chrono::milliseconds(ms) - scheduler.now()); };
        toast.show(QString(c.firstLength, u'x'));
        if (c.secondAfterMs >= 0) {
            at(c.secondAfterMs);
            // Applies to the case with 3000 ms, where the first toast has run out before the
            // second is shown.
            if (c.secondAfterMs > 2500) {
                EXPECT_FALSE(toast.isVisible()) << c.name;
            }
            toast.show(QStringLiteral("second"));
            EXPECT_EQ(toast.message(), QStringLiteral("second")) << c.name;
        }
        at(c.visibleUntilMs - 1);
        EXPECT_TRUE(toast.isVisible()) << c.name;
        at(c.visibleUntilMs);
        EXPECT_FALSE(toast.isVisible()) << c.name;
    }
    PanelToast toast(scheduler);
    toast.show(QString());
    EXPECT_TRUE(toast.isVisible()) << "an empty message is a toast too";
}

TEST_F(PanelRowsTest, HeaderChipsPlaceholderAndRemoval) {
    const Board board = makeBoard(QStringLiteral("Vorlagen"));
    panel->reload(false);
    panel->selectBoard(*board.id);
    // Gives each chip as key and title joined by a colon, in display order, so one comparison
    // covers names, titles and order.
    auto chipNames = [&] {
        QStringList names;
        for (const QVariant& chip : panel->filterChips()) {
            names.append(chip.toMap().value(QStringLiteral("chip")).toString() + ":" +
                         chip.toMap().value(QStringLiteral("title")).toString());
        }
        return names;
    };
    EXPECT_EQ(chipNames(), QStringList({"boardScope:in: Vorlagen"}));
    EXPECT_EQ(panel->searchPlaceholder(), QStringLiteral("In „Vorlagen“ suchen …"));
    panel->removeFilterChip(QStringLiteral("boardScope"));
    EXPECT_TRUE(panel->boardScopeRemoved());
    // Removing the chip widens the search but does not leave the board.
    EXPECT_EQ(panel->section(), PanelSection::board(*board.id));
    EXPECT_EQ(panel->searchPlaceholder(), QStringLiteral("Überall suchen … ( / für Befehle)"));

    panel->setScopeHistoryOnly(true);
    panel->setKindFilter(ClipItemKind::url);
    panel->setDateFilter(DateFilter::today);
    EXPECT_EQ(chipNames(), QStringList({"historyScope:nur Verlauf", "kind:Link", "date:Heute"}));
    EXPECT_EQ(panel->searchPlaceholder(), QStringLiteral("Im Verlauf suchen …"));

    const BoardGroup group = boardStore().createGroup(QStringLiteral("G"));
    // The context group is active and other contexts are switched on, and still the chip waits for
    // a query. With "x" typed it appears behind the others.
    env->setActiveContextGroupID(group.id);
    panel->setIncludeOtherContexts(true);
    EXPECT_FALSE(chipNames().last().startsWith(QStringLiteral("allContexts")))
        << "hidden while the query is empty";
    panel->setQuery(QStringLiteral("x"));
    EXPECT_EQ(chipNames().last(), QStringLiteral("allContexts:alle Kontexte"));
}

TEST_F(PanelRowsTest, SavingASearch) {
    panel->reload(false);
    // A command alone is nothing to save. The kind filter set next makes it a search, with the
    // query unchanged.
    panel->setQuery(QStringLiteral("/cmd"));
    EXPECT_FALSE(panel->canSaveSearch());
    panel->setKindFilter(ClipItemKind::text);
    EXPECT_TRUE(panel->canSaveSearch());
    // The blank at the end is there to show the trimming: the collection stores "angebot", and its
    // name in the toast joins that with the title of the kind filter.
    panel->setQuery(QStringLiteral("angebot "));
    panel->saveSearchAsCollection();
    ASSERT_EQ(env->settings().smartCollections().size(), 1);
    EXPECT_EQ(env->settings().smartCollections()[0].query, QStringLiteral("angebot"));
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Sammlung gesichert: „angebot · Text“"));
    // The saved query is trimmed, and so is the comparison: the same search is not offered
    // again, with or without the blank.
    EXPECT_FALSE(panel->canSaveSearch());
    panel->setQuery(QStringLiteral("angebot"));
    EXPECT_FALSE(panel->canSaveSearch());
    // One more letter makes it a different search, so it can be saved again, with the same kind
    // filter still set.
    panel->setQuery(QStringLiteral("angebote"));
    EXPECT_TRUE(panel->canSaveSearch());
}

TEST_F(PanelRowsTest, ForgetModeTextAndDivider) {
    env->settings().setForgetInterval(3600);
    EXPECT_EQ(panel->forgetModeChipText(), QStringLiteral("Vergisst nach 1 Stunde"));
    // 90 seconds gets the general wording without a time.
    env->settings().setForgetInterval(90);
    EXPECT_EQ(panel->forgetModeChipText(), QStringLiteral("Vergesslich"));

    EXPECT_DOUBLE_EQ(panel->listFraction(), 0.42);
    // The arguments are the distance dragged, the list width at the start and the total width. 400
    // - 500 lies below zero, so the lower limit of 0.26 applies.
    panel->dragListDivider(-500, 400, 1000);
    EXPECT_DOUBLE_EQ(panel->listFraction(), 0.26);
    // 400 + 900 is 1300 of 1000, so the upper limit of 0.7 applies.
    panel->dragListDivider(900, 999, 1000);
    EXPECT_DOUBLE_EQ(panel->listFraction(), 0.7) << "the width at the drag's start is kept";
    // Ends the drag so that the next one takes its own start width: 500 + 10 of 1000 gives 0.51,
    // where the old 400 would give 0.41.
    panel->endListDividerDrag();
    panel->dragListDivider(10, 500, 1000);
    EXPECT_DOUBLE_EQ(panel->listFraction(), 0.51);
}

// The age of each row, against the clock at the show, and again when the panel opens two
// minutes later.
TEST_F(PanelRowsTest, AgesAreTakenAgainstTheClockAtEveryShow) {
    struct Case {
        const char* name;
        qint64 secondsAgo;
        QString atShow;
        QString twoMinutesLater;
    };
    // Ages are rounded down to the unit. Two minutes on, 59 s has become 179 s and reads 2
    // minutes, while 60 s has become 180 s and reads 3. 59 minutes passes the hour at 61.
    const Case cases[] = {
        {"just copied", 0, "gerade eben", "vor 2 Min."},
        {"59 s", 59, "vor 59 Sek.", "vor 2 Min."},
        {"60 s", 60, "vor 1 Min.", "vor 3 Min."},
        {"59 min", 59 * 60, "vor 59 Min.", "vor 1 Std."},
        {"1 h", 3600, "vor 1 Std.", "vor 1 Std."},
        {"yesterday", 86400, "vor 1 Tag", "vor 1 Tag"},
    };
    scheduler.advance(std::chrono::hours(25));
    for (const Case& c : cases) {
        rows.append(
            storeText(QString::fromUtf8(c.name), std::nullopt, now().addSecs(-c.secondsAgo)));
    }
    PanelListModel& list = *panel->listModel();
    auto ageOf = [&](int i) {
        // Looks the row up by id, so the check does not depend on the order of the list.
        const int at = list.indexOfRow(id(i));
        return list.data(list.index(at), PanelListModel::AgeRole).toString();
    };
    // There is no reload call in this test: the show itself has to bring the stored rows into the
    // list.
    emit env->panelDidShow();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(ageOf(i), cases[i].atShow) << cases[i].name;
    }
    // The time passes while the panel is hidden, so the new ages must come from the second show.
    panel->panelDidHide();
    scheduler.advance(std::chrono::minutes(2));
    emit env->panelDidShow();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(ageOf(i), cases[i].twoMinutesLater) << cases[i].name;
    }
}

// While the panel is shown the ages move on every second: the age of the rows in view is
// announced, nothing else, and the rows are not rebuilt. A hidden panel does no work.
TEST_F(PanelRowsTest, AgesOfTheRowsInViewTickWhileThePanelIsShown) {
    for (int i = 0; i < 30; ++i) {
        rows.append(storeText(QStringLiteral("row %1").arg(i), std::nullopt, now().addSecs(-i)));
    }
    PanelListModel& list = *panel->listModel();
    emit env->panelDidShow();
    // Both ends are included, as the announced range below shows.
    list.setVisibleRows(2, 11);
    // The spies are created after the show, so the loading of the list is not counted.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    scheduler.advance(std::chrono::seconds(1));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 11);
    // With the age as the only role named, views need not read the rest of the row again.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>({PanelListModel::AgeRole}));
    EXPECT_EQ(list.data(list.index(2), PanelListModel::AgeRole), "vor 3 Sek.");

    scheduler.advance(std::chrono::seconds(59));
    // One announcement per second: the first one and 59 more.
    EXPECT_EQ(changed.count(), 60);
    // Row 0 lies outside the announced rows 2 to 11 and still gives its current age, because the
    // age is worked out when it is read.
    EXPECT_EQ(list.data(list.index(0), PanelListModel::AgeRole), "vor 1 Min.");
    EXPECT_EQ(resets.count() + inserted.count(), 0);

    panel->panelDidHide();
    changed.clear();
    scheduler.advance(std::chrono::minutes(10));
    EXPECT_EQ(changed.count(), 0);
    // The timer has to be gone, not just silent, or it would keep waking the program for a hidden
    // panel.
    EXPECT_EQ(scheduler.pendingCount(), 0) << "no timer left while hidden";
}

}  // namespace
