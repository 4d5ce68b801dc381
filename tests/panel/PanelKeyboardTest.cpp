// The key table of the search field, one row per case, plus the Delete watcher and the
// push-to-talk release.
#include "PanelTestSupport.h"

#include <PanelKeyboard.h>
#include <neighbours/VoiceController.h>

namespace {

// Sends key presses and releases to the panel model over real clips and boards, and checks both
// whether the key was taken and what it changed. The key table builds a new fixture for each row,
// so that no row sees the deletions or filters of another. The voice tests rebuild the panel with
// a controller that notes its calls, and compare the text and label passed to it. The Delete
// watcher has its own table, which runs over one shared fixture and counts undo batches.
constexpr auto kCmd = Qt::ControlModifier;
constexpr auto kOpt = Qt::AltModifier;
// In these tables kCtl is the Meta key and kCmd is Ctrl. Mixing them up changes the meaning of a
// row: Meta+1 opens the first board, while Ctrl+2 pastes the second row.
constexpr auto kCtl = Qt::MetaModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kNone = Qt::NoModifier;

// Notes the calls the panel makes and starts no real session. Starting one does not make it
// visible either; a test sets that flag itself.
class RecordingVoice : public VoiceController {
public:
    void startVoiceSession(Mode, const std::optional<QString>& text,
                           const std::optional<QString>& label) override {
        // Written as label, bar, text, the reverse of the parameter order. A missing value becomes
        // an empty string, so the two cannot be told apart here.
        starts.append(label.value_or(QString()) + "|" + text.value_or(QString()));
    }
    void finishRecording() override { ++finishes; }
    void cancelVoiceSession() override {}
    bool isVoicePanelVisible() const override { return visible; }
    QStringList starts;
    int finishes = 0;
    bool visible = false;
};

class PanelKeyboardTest : public PanelTest {
protected:
    // Not owned. It stays null until VoiceKeyTest's factory has run, so tests on this fixture
    // alone must not use it.
    RecordingVoice* voice = nullptr;
    ClipItem c1, c2, c3;
    Board board;
    BoardItem bi1, bi2;

    // Stores no data yet, because VoiceKeyTest replaces the panel between this step and build().
    void SetUp() override {
        PanelTest::SetUp();
    }

    // Rebuilds the environment with a recording voice controller, then the data.
    void build() {
        // The times lie three, two and one seconds back, so the history shows c1 on top, then c2,
        // then c3. Tests count on that order and on which rows come from Mail.
        c3 = storeText(QStringLiteral("third"), QStringLiteral("Mail"), now().addSecs(-3));
        c2 = storeText(QStringLiteral("second"), QStringLiteral("Firefox"), now().addSecs(-2));
        // Fifty characters, longer than the forty a voice label takes from a title, so that the
        // cut can be seen.
        c1 = storeText(QString(50, QLatin1Char('x')), QStringLiteral("Mail"), now().addSecs(-1));
        board = makeBoard(QStringLiteral("Snippets"));
        // Added first and yet listed second: a new item goes to the top of the board, so bi1 is
        // the first row.
        bi2 = addItem(board, QStringLiteral("board two"));
        bi1 = addItem(board, QStringLiteral("board one"));
        // Also leaves the top row selected, which is where the key tests start from.
        panel->reload(false);
    }

    // The board's id is empty before build(), so this may be called only after it.
    void showBoard() { panel->selectBoard(*board.id); }
};


// The fixture exposes protected members to the table through this accessor.
class KeyTableTest : public PanelKeyboardTest {
public:
    using PanelKeyboardTest::SetUp;
    using PanelKeyboardTest::TearDown;
    using PanelKeyboardTest::build;
    using PanelKeyboardTest::b;
    using PanelKeyboardTest::board;
    using PanelKeyboardTest::bi1;
    using PanelKeyboardTest::bi2;
    using PanelKeyboardTest::c1;
    using PanelKeyboardTest::c2;
    using PanelKeyboardTest::c3;
    using PanelKeyboardTest::h;
    using PanelKeyboardTest::neighbours;
    using PanelKeyboardTest::panel;
    using PanelKeyboardTest::rowIDs;
    using PanelKeyboardTest::showBoard;
    PanelModel& p() { return *panel; }
    // An empty string stands for no selection, which lets a check compare without unwrapping.
    QString sel() { return panel->selectedID().value_or(QString()); }
    // The open overlay as a short string, such as "picker", or "edit-" followed by the row id. It
    // is empty while no overlay is open.
    QString overlay() { return panel->overlayKeyValue(); }
    // Ids of the clips in the undo batches, oldest first.
    QList<qint64> deletedClipIDs() {
        // Flattens the batches into one list, so the checks compare which clips were deleted and
        // not how they were grouped. A clip without an id would show up as 0.
        QList<qint64> ids;
        for (const QList<ClipItem>& batch : panel->deletedHistoryClips()) {
            for (const ClipItem& clip : batch) ids.append(clip.id.value_or(0));
        }
        return ids;
    }
    // The base class leaves this pure virtual; the empty body makes it possible to create the
    // fixture by hand in the key table.
    void TestBody() override {}
};

// One key press: setUp prepares the panel, check looks at the result. A false in handled means
// that the key is passed on, for example to be typed into the field.
struct KeyCase {
    const char* name;
    std::function<void(KeyTableTest&)> setUp;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool handled;
    std::function<void(KeyTableTest&)> check;
};

void nothing(KeyTableTest&) {}

TEST(PanelKeyboard, KeyTable) {
    using T = KeyTableTest;
    // Rows with the same leading number try one key in different states. A key can be taken
    // without any effect: Ctrl+4 with three rows is handled and pastes nothing, while Ctrl+0 is
    // passed on. The query "third" in row 32 leaves c3 as the row to delete; with plain Delete the
    // same text would keep the key in the field.
    const std::vector<KeyCase> cases = {
        {"any key with an overlay open is passed on",
         [](T& t) { t.p().setOverlay(PanelOverlay{PanelOverlay::CommandPalette{}}); },
         Qt::Key_Down, kNone, false, [](T& t) { EXPECT_EQ(t.sel(), t.h(t.c1)); }},
        {"any key with the rename card of a saved search open is passed on",
         [](T& t) { t.p().setRenamingCollection(SmartCollection{}); },
         Qt::Key_Down, kNone, false, [](T& t) { EXPECT_EQ(t.sel(), t.h(t.c1)); }},
        {"1 Alt+Down moves a board item",
         [](T& t) { t.showBoard(); }, Qt::Key_Down, kOpt | kShift, true,
         [](T& t) {
             // Alt decides even with Shift held: the item moves down instead of the selection
             // growing, and the selection goes along with it.
             EXPECT_EQ(t.rowIDs(), QStringList({t.b(t.bi2), t.b(t.bi1)}));
             EXPECT_EQ(t.sel(), t.b(t.bi1));
         }},
        {"2 Shift+Down extends the selection", nothing, Qt::Key_Down, kShift, true,
         [](T& t) {
             EXPECT_EQ(t.p().multiSelectedIDs(), QStringList({t.h(t.c1), t.h(t.c2)}));
         }},
        {"3 Down moves and clears the range",
         [](T& t) { t.p().extendSelection(1); }, Qt::Key_Down, kNone, true,
         [](T& t) {
             // Extending by one had already moved the selection from c1 to c2, so Down continues
             // from c2 and ends on c3.
             EXPECT_EQ(t.sel(), t.h(t.c3));
             EXPECT_TRUE(t.p().multiSelectedIDs().isEmpty());
         }},
        {"4 Alt+Up on the top board row does nothing",
         [](T& t) { t.showBoard(); }, Qt::Key_Up, kOpt, true,
         [](T& t) { EXPECT_EQ(t.rowIDs(), QStringList({t.b(t.bi1), t.b(t.bi2)})); }},
        {"5 Shift+Up on the first row marks only it", nothing, Qt::Key_Up, kShift, true,
         [](T& t) { EXPECT_EQ(t.p().multiSelectedIDs(), QStringList({t.h(t.c1)})); }},
        {"6 Up on the first row stays", nothing, Qt::Key_Up, kNone, true,
         [](T& t) { EXPECT_EQ(t.sel(), t.h(t.c1)); }},
        {"7 Tab with a suggestion applies it, even with Shift",
         [](T& t) { t.neighbours.suggestionCount = 2; }, Qt::Key_Backtab, kShift, true,
         [](T& t) {
             // Qt reports Shift+Tab as Backtab. One of the two suggestions is applied and the
             // section stays, although the same key without suggestions would change it.
             EXPECT_EQ(t.neighbours.suggestionsApplied, 1);
             EXPECT_TRUE(t.p().section().isHistory());
         }},
        {"8 Shift+Tab without suggestions goes to the previous section", nothing, Qt::Key_Backtab,
         kShift, true,
         [](T& t) { EXPECT_EQ(t.p().section(), PanelSection::board(*t.board.id)); }},
        {"9 Tab goes to the next section", nothing, Qt::Key_Tab, kNone, true,
         [](T& t) { EXPECT_EQ(t.p().section(), PanelSection::board(*t.board.id)); }},
        {"10 Alt+Space marks the selected rows for the stack and clears the range",
         [](T& t) { t.p().extendSelection(1); }, Qt::Key_Space, kOpt, true,
         [](T& t) {
             // The calls carry the rows from top to bottom, so their order is checked along with
             // the rows.
             EXPECT_EQ(t.neighbours.calls,
                       QStringList({"stack:" + t.h(t.c1), "stack:" + t.h(t.c2)}));
             EXPECT_TRUE(t.p().multiSelectedIDs().isEmpty());
             // The anchor has to go with the range, or the next extension would start from the old
             // row.
             EXPECT_FALSE(t.p().selectionAnchorID());
         }},
        {"11 Meta+Space while the voice bar is visible does nothing",
         [](T& t) { t.neighbours.voiceVisible = true; }, Qt::Key_Space, kCtl, true,
         [](T& t) { EXPECT_FALSE(t.p().keyboard().isAwaitingSpaceRelease()); }},
        {"12 Meta+Space starts a voice session on the selection", nothing, Qt::Key_Space, kCtl,
         true, [](T& t) { EXPECT_TRUE(t.p().keyboard().isAwaitingSpaceRelease()); }},
        {"10 Ctrl+Space, which window managers leave alone, marks the selected rows too",
         [](T& t) { t.p().extendSelection(1); }, Qt::Key_Space, kCmd, true,
         [](T& t) {
             EXPECT_EQ(t.neighbours.calls,
                       QStringList({"stack:" + t.h(t.c1), "stack:" + t.h(t.c2)}));
             EXPECT_TRUE(t.p().multiSelectedIDs().isEmpty());
         }},
        {"10 Ctrl+Space marks with text in the field as well",
         [](T& t) { t.p().setQuery(QStringLiteral("e")); }, Qt::Key_Space, kCmd, true,
         [](T& t) { EXPECT_EQ(t.neighbours.calls.size(), 1); }},
        {"13 Space on an empty query opens the quick look", nothing, Qt::Key_Space, kNone, true,
         [](T& t) {
             // The quick look is given the clip's own number, not the row id that the stack calls
             // use.
             EXPECT_EQ(t.neighbours.calls, QStringList({"quickLook:" + QString::number(*t.c1.id)}));
         }},
        {"13 Space with text in the field is typed",
         [](T& t) { t.p().setQuery(QStringLiteral("se")); }, Qt::Key_Space, kNone, false,
         [](T& t) { EXPECT_TRUE(t.neighbours.calls.isEmpty()); }},
        {"14 Return on a slash query without suggestion does nothing",
         [](T& t) { t.p().setQuery(QStringLiteral("/x")); }, Qt::Key_Return, kNone, true,
         [](T& t) {
             // The key is taken although nothing happens. Passing it on, or treating it as a
             // normal Return, could paste the selected row while a filter is still being typed.
             EXPECT_TRUE(t.neighbours.pasted.isEmpty());
             EXPECT_EQ(t.p().query(), QStringLiteral("/x"));
         }},
        {"14 Return on a slash query applies the first suggestion",
         [](T& t) {
             t.p().setQuery(QStringLiteral("/x"));
             // The suggestion count is set directly and does not follow from the query. The key of
             // this row is Enter, so both return keys are covered.
             t.neighbours.suggestionCount = 1;
         },
         Qt::Key_Enter, kNone, true, [](T& t) { EXPECT_EQ(t.neighbours.suggestionsApplied, 1); }},
        {"15 Ctrl+Shift+Return opens edit before paste", nothing, Qt::Key_Return, kCmd | kShift,
         true, [](T& t) { EXPECT_EQ(t.overlay(), "edit-" + t.h(t.c1)); }},
        {"16 Ctrl+Return pastes keeping the panel open", nothing, Qt::Key_Return, kCmd, true,
         [](T& t) { EXPECT_EQ(t.neighbours.calls, QStringList({"keepOpen:" + t.h(t.c1)})); }},
        {"17 Alt+Return pastes the marked rows as a stack", nothing, Qt::Key_Return, kOpt, true,
         [](T& t) { EXPECT_EQ(t.neighbours.calls, QStringList({"stackPaste"})); }},
        {"18 Return with two marked rows opens the join paste",
         [](T& t) { t.p().extendSelection(1); }, Qt::Key_Return, kNone, true,
         [](T& t) {
             // With two rows marked, Return asks first how to join them, so nothing may be pasted
             // yet.
             EXPECT_EQ(t.overlay(), QStringLiteral("join"));
             EXPECT_TRUE(t.neighbours.pasted.isEmpty());
         }},
        {"19 Shift+Return pastes the selected row as plain text", nothing, Qt::Key_Return, kShift,
         true,
         [](T& t) {
             // Guards the index below. Inside a lambda the assertion ends just the check, so the
             // row's TearDown still runs.
             ASSERT_EQ(t.neighbours.pasted.size(), 1);
             EXPECT_EQ(t.neighbours.pasted[0].id, t.c1.id);
             EXPECT_TRUE(t.neighbours.pastedPlain[0]);
         }},
        {"20 Delete with text in the field is passed on",
         [](T& t) { t.p().setQuery(QStringLiteral("x")); }, Qt::Key_Backspace, kNone, false,
         [](T& t) { EXPECT_TRUE(t.neighbours.calls.isEmpty()); }},
        {"21 Delete removes the application filter first",
         [](T& t) {
             t.p().setAppFilter(QStringLiteral("Mail"));
             t.p().setKindFilter(ClipItemKind::text);
             // Narrows the list to the two clips from Mail, c1 and c3, before the key is pressed.
             // The three items expected afterwards then prove that removing the filter also
             // reloaded the list.
             t.p().reloadItems(false);
         },
         Qt::Key_Backspace, kNone, true,
         [](T& t) {
             EXPECT_FALSE(t.p().filters().appName);
             // One press removes one token, so the kind filter remains for the next press.
             EXPECT_TRUE(t.p().filters().kind);
             EXPECT_EQ(t.p().items().size(), 3);
         }},
        {"21 Delete removes the shown board's implicit scope, the list unchanged",
         [](T& t) { t.showBoard(); }, Qt::Key_Delete, kNone, true,
         [](T& t) {
             EXPECT_TRUE(t.p().boardScopeRemoved());
             // Just the scope of the search goes; the board stays open with both of its items.
             EXPECT_EQ(t.p().section(), PanelSection::board(*t.board.id));
             EXPECT_EQ(t.p().items().size(), 2);
         }},
        {"21 Delete without filters deletes the selected rows", nothing, Qt::Key_Backspace, kNone,
         true, [](T& t) { EXPECT_EQ(t.deletedClipIDs(), QList<qint64>({*t.c1.id})); }},
        {"22 Meta+1 opens the first board", nothing, Qt::Key_1, kCtl, true,
         [](T& t) { EXPECT_EQ(t.p().section(), PanelSection::board(*t.board.id)); }},
        {"22 Meta+2 with one board does nothing", nothing, Qt::Key_2, kCtl, true,
         [](T& t) { EXPECT_TRUE(t.p().section().isHistory()); }},
        {"23 a letter is typed", nothing, Qt::Key_A, kNone, false, nothing},
        {"24 Ctrl+2 pastes the second row", nothing, Qt::Key_2, kCmd, true,
         [](T& t) {
             ASSERT_EQ(t.neighbours.pasted.size(), 1);
             // The digit counts rows from the top and ignores the selection, which is still on c1.
             EXPECT_EQ(t.neighbours.pasted[0].id, t.c2.id);
             EXPECT_FALSE(t.neighbours.pastedPlain[0]);
         }},
        {"24 Ctrl+4 with three rows does nothing", nothing, Qt::Key_4, kCmd, true,
         [](T& t) { EXPECT_TRUE(t.neighbours.pasted.isEmpty()); }},
        {"25 Ctrl+P pins a history row", nothing, Qt::Key_P, kCmd, true,
         [](T& t) { EXPECT_TRUE(t.p().items().first().clip.isPinned); }},
        {"25 Ctrl+P on a board row does nothing", [](T& t) { t.showBoard(); }, Qt::Key_P, kCmd,
         true, [](T& t) { EXPECT_EQ(t.overlay(), QString()); }},
        {"26 Ctrl+B opens the board picker", nothing, Qt::Key_B, kCmd, true,
         [](T& t) { EXPECT_EQ(t.overlay(), QStringLiteral("picker")); }},
        {"27 Ctrl+N in the history does nothing", nothing, Qt::Key_N, kCmd, true,
         [](T& t) { EXPECT_EQ(t.overlay(), QString()); }},
        {"27 Ctrl+N on a board opens a new snippet", [](T& t) { t.showBoard(); }, Qt::Key_N, kCmd,
         true,
         [](T& t) {
             // The overlay is dereferenced next, so a wrong or missing one has to end the check
             // here.
             ASSERT_EQ(t.overlay(), QStringLiteral("snippet"));
             const auto* editor = t.p().overlay()->as<PanelOverlay::SnippetEditor>();
             EXPECT_EQ(editor->boardID, *t.board.id);
             EXPECT_FALSE(editor->existing);
         }},
        {"28 Ctrl+E on a history row does nothing", nothing, Qt::Key_E, kCmd, true,
         [](T& t) { EXPECT_EQ(t.overlay(), QString()); }},
        {"28 Ctrl+E on a board row edits it", [](T& t) { t.showBoard(); }, Qt::Key_E, kCmd, true,
         [](T& t) {
             ASSERT_EQ(t.overlay(), QStringLiteral("snippet"));
             // The editor holds the selected item when editing, whereas for a new snippet this
             // value is empty.
             EXPECT_EQ(t.p().overlay()->as<PanelOverlay::SnippetEditor>()->existing->id, t.bi1.id);
         }},
        {"29 Ctrl+R renames a history row", nothing, Qt::Key_R, kCmd, true,
         [](T& t) { EXPECT_EQ(t.overlay(), QStringLiteral("rename")); }},
        {"29 Ctrl+R on a board row opens the snippet editor", [](T& t) { t.showBoard(); },
         Qt::Key_R, kCmd, true, [](T& t) { EXPECT_EQ(t.overlay(), QStringLiteral("snippet")); }},
        {"30 Ctrl+Z undoes", [](T& t) { t.p().deleteItems(t.p().selectedItems()); }, Qt::Key_Z,
         kCmd, true, [](T& t) { EXPECT_TRUE(t.deletedClipIDs().isEmpty()); }},
        {"31 Ctrl+K opens the palette", nothing, Qt::Key_K, kCmd, true,
         [](T& t) { EXPECT_EQ(t.overlay(), QStringLiteral("palette")); }},
        {"32 Ctrl+Delete deletes whatever the query holds",
         [](T& t) { t.p().setQuery(QStringLiteral("third")); }, Qt::Key_Delete, kCmd, true,
         [](T& t) { EXPECT_EQ(t.deletedClipIDs(), QList<qint64>({*t.c3.id})); }},
        {"33 Ctrl+Shift+P is another key", nothing, Qt::Key_P, kCmd | kShift, false,
         [](T& t) { EXPECT_FALSE(t.p().items().first().clip.isPinned); }},
        {"33 Ctrl+0 is passed on", nothing, Qt::Key_0, kCmd, false, nothing},
        {"33 Ctrl+Q is passed on", nothing, Qt::Key_Q, kCmd, false, nothing},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Created directly and not by the test framework, so SetUp and TearDown have to be called
        // by hand around each row.
        KeyTableTest t;
        t.SetUp();
        t.build();
        // Runs after build(), because the setups select rows and open boards that have to exist.
        c.setUp(t);
        // Calls made during the setup would otherwise be counted as effects of the key.
        t.neighbours.calls.clear();
        // The combined flags do not convert to int by themselves, hence the cast; a single
        // modifier, as passed in the voice tests, does.
        EXPECT_EQ(t.p().handleKeyPress(c.key, int(c.modifiers)), c.handled);
        c.check(t);
        t.TearDown();
    }
}

class VoiceKeyTest : public PanelKeyboardTest {
protected:
    void SetUp() override {
        PanelKeyboardTest::SetUp();
        // The base SetUp has already made a panel, but the controller can be swapped only through
        // the parts an environment is built from, so the panel is built a second time.
        AppEnvironmentParts p = fakeParts();
        p.makeVoiceController = [this](AppEnvironment&) {
            auto controller = std::make_unique<RecordingVoice>();
            // The pointer is kept before ownership passes to the caller; the tests read the
            // recorded calls through it.
            voice = controller.get();
            return controller;
        };
        buildPanel(std::move(p));
        // Has to follow buildPanel(), so that the clips and the board belong to the new panel.
        build();
        // The result is dropped: the call is there so that the factory has run and the voice
        // pointer is set before a test reads it.
        env->voiceController();
    }
};

TEST_F(VoiceKeyTest, LabelTakesFortyCharactersOfTheTitleOrCountsTheRows) {
    ASSERT_TRUE(panel->handleKeyPress(Qt::Key_Space, kCtl));
    ASSERT_EQ(voice->starts.size(), 1);
    // The label takes 40 of the 50 characters, while the text to act on is passed in full.
    EXPECT_EQ(voice->starts[0], "Auswahl: " + QString(40, 'x') + "|" + QString(50, 'x'));

    // Two steps down from c1 mark all three rows. With more than one row the label gives their
    // number in place of a title.
    panel->extendSelection(1);
    panel->extendSelection(1);
    ASSERT_TRUE(panel->handleKeyPress(Qt::Key_Space, kCtl));
    EXPECT_TRUE(voice->starts[1].startsWith(QStringLiteral("Auswahl: 3 Clips|")));
}

TEST_F(VoiceKeyTest, ReleasingSpaceFinishesTheRecordingOnce) {
    panel->handleKeyPress(Qt::Key_Space, kCtl);
    // The release of another key must not end the wait for Space, or the recording would run on
    // after Space is let go.
    EXPECT_FALSE(panel->handleKeyRelease(Qt::Key_A)) << "another key keeps the monitor";
    EXPECT_TRUE(panel->handleKeyRelease(Qt::Key_Space));
    // The first release ended the wait, so a second one is passed on and the count below stays at
    // one.
    EXPECT_FALSE(panel->handleKeyRelease(Qt::Key_Space));
    EXPECT_EQ(voice->finishes, 1);
}

TEST_F(VoiceKeyTest, ImageRowStartsNoSession) {
    // Newer than the stored texts, so after the reload it is the top row and the selected one.
    const ClipItem image = storeImage(pngImage(4, 4));
    panel->reload(false);
    // Without this check the key could fall on a text row, and the test would be about the wrong
    // case.
    ASSERT_EQ(panel->selectedID(), h(image));
    panel->handleKeyPress(Qt::Key_Space, kCtl);
    EXPECT_TRUE(voice->starts.isEmpty());
}

// The command key outside the panel acts on the same text with the same label as Meta+Space.
TEST_F(VoiceKeyTest, TheSelectionContextIsWhatMetaSpacePasses) {
    const auto single = panel->keyboard().voiceSelectionContext();
    ASSERT_TRUE(single.has_value());
    panel->handleKeyPress(Qt::Key_Space, kCtl);
    ASSERT_EQ(voice->starts.size(), 1);
    // The pair holds the text first and the label second, while the recorded string begins with
    // the label, hence the swapped order.
    EXPECT_EQ(voice->starts[0], single->second + "|" + single->first);

    const ClipItem image = storeImage(pngImage(4, 4));
    panel->reload(false);
    ASSERT_EQ(panel->selectedID(), h(image));
    EXPECT_FALSE(panel->keyboard().voiceSelectionContext().has_value()) << "no text to act on";
}

// The panel's own neighbours ask the environment's voice controller whether its bar is shown.
TEST_F(VoiceKeyTest, MetaSpaceWhileTheVoiceBarIsShownStartsNothingWithThePanelsOwnNeighbours) {
    // Uses PanelNeighbours itself in place of the fixture's neighbours, so the question about the
    // voice bar really reaches the controller. Declared before the model, it is also destroyed
    // after it.
    PanelNeighbours own;
    PanelModel ownPanel(*env, own, scheduler, taskRunner, [this] { return now(); });
    // Gives the second panel a selected text row. Without one no session would start anyway, and
    // the first check would prove nothing.
    ownPanel.reload(false);
    voice->visible = true;
    EXPECT_TRUE(own.isVoicePanelVisible());
    ownPanel.handleKeyPress(Qt::Key_Space, int(kCtl));
    EXPECT_TRUE(voice->starts.isEmpty());
    voice->visible = false;
    EXPECT_FALSE(own.isVoicePanelVisible());
    // The same key on the same row now starts a session, so it was the visible bar that held it
    // back before.
    ownPanel.handleKeyPress(Qt::Key_Space, int(kCtl));
    EXPECT_EQ(voice->starts.size(), 1);
}

// Checks two results per row: whether the watcher takes the key, and whether a batch of deleted
// clips was added. They differ for a repeated key, which is taken but deletes nothing.
TEST_F(PanelKeyboardTest, PlainDeleteWatcher) {
    build();
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        bool visible;
        bool consumed;
        // Needed just where the two results differ. Left out, a taken key is expected to delete
        // and a key not taken to delete nothing.
        std::optional<bool> deletes = std::nullopt;  // as consumed when not given
    };
    const std::vector<Case> cases = {
        {"plain Delete deletes the selection", [] {}, Qt::Key_Backspace, kNone, false, true, true},
        // Taken, so that the field's handler does not delete on it either.
        {"a repeat is taken and deletes nothing", [] {}, Qt::Key_Backspace, kNone, true, true,
         true, false},
        {"Ctrl+Delete is left to the field", [] {}, Qt::Key_Delete, kCmd, false, true, false},
        {"hidden panel", [] {}, Qt::Key_Backspace, kNone, false, false, false},
        {"text in the field", [this] { panel->setQuery(QStringLiteral("s")); }, Qt::Key_Backspace,
         kNone, false, true, false},
        {"no selected row", [this] { panel->setSelectedID(std::nullopt); }, Qt::Key_Backspace,
         kNone, false, true, false},
        {"a filter token is removed by the field first",
         [this] { panel->setKindFilter(ClipItemKind::text); }, Qt::Key_Backspace, kNone, false,
         true, false},
        {"other keys", [] {}, Qt::Key_A, kNone, false, true, false},
        // Backspace in the card's name field edits the name.
        {"the rename card of a saved search is open",
         [this] {
             SmartCollection collection;
             collection.name = QStringLiteral("Angebote");
             panel->setRenamingCollection(collection);
         },
         Qt::Key_Backspace, kNone, false, true, false},
    };
    // The rows share one fixture, so a deletion lasts. The first row deletes c1, and c2 and c3
    // remain, which leaves the later rows something to select.
    for (const Case& c : cases) {
        // Clears the query, filter or open rename card of the row before, and selects a row again
        // after the case that had none.
        panel->resetForShow();
        // Counted per row, because the batch of an earlier row may still be in the list; the check
        // below uses the difference.
        const qsizetype batches = panel->deletedHistoryClips().size();
        c.setUp();
        EXPECT_EQ(panel->handlePlainDeleteKey(c.key, int(c.modifiers), c.repeat, c.visible),
                  c.consumed)
            << c.name;
        // For plain Delete no value is given and the key is taken, so one new batch is expected.
        // The repeat row gives false and expects none, and a key not taken expects none as well.
        EXPECT_EQ(panel->deletedHistoryClips().size() - batches, c.deletes.value_or(c.consumed) ? 1 : 0)
            << c.name;
    }
}

}  // namespace
