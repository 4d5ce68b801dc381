// The paste stack driven through its key watcher and buttons, with the real paste service over
// an in-memory clipboard and a scheduler whose clock moves only when the test says so.
#include <PasteService.h>
#include <PasteStackController.h>

#include <FakeClipboard.h>
#include <FakeKeyWatcher.h>
#include <FakeSyntheticInput.h>
#include <FakeWindowSystem.h>
#include <ManualScheduler.h>
#include <PasteboardSnapshot.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Two clips built from the same text compare equal, which the checks on current() and queue() rely
// on.
ClipItem textClip(const QString& text) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = text;
    return item;
}

// Keeps the order of the texts, so the index in the list is the stack position at which a clip is
// reached.
QList<ClipItem> clips(const QStringList& texts) {
    QList<ClipItem> result;
    for (const QString& text : texts) {
        result.append(textClip(text));
    }
    return result;
}

// Every test gets fresh fakes and a controller that has not started. The controller sits behind a
// pointer so that a test can destroy it early, while the fakes live on to be inspected.
class PasteStackControllerTest : public ::testing::Test {
protected:
    PasteStackControllerTest() {
        // Built in the constructor body, when all members exist. Trust is handed over as a
        // function reading m_trusted, so a test can withdraw it after construction and still
        // affect the next start().
        m_stack = std::make_unique<PasteStackController>(m_service, m_keys, m_scheduler,
                                                         [this] { return m_trusted; });
        m_stack->setOnChange([this] { ++m_changes; });
    }

    // The text on the clipboard, with the program's marker required.
    std::string clipboardText() const {
        const Clipboard::Content& content = m_clipboard.current();
        if (!content.hasType(internalMarkerType())) {
            return "<unmarked>";
        }
        const auto text = content.dataFor(QString::fromLatin1(Clipboard::kPlainTextUtf8Type));
        return text ? text->toStdString() : "<none>";
    }

    // The text on PRIMARY, which xterm-like terminals paste with Shift+Insert.
    std::string primaryText() {
        // Looks at the text alone; unlike clipboardText() it does not ask for the marker.
        const auto text = m_clipboard.primary().current().dataFor(
            QString::fromLatin1(Clipboard::kPlainTextUtf8Type));
        return text ? text->toStdString() : "<none>";
    }

    // Only delivers the key. The clock stands still, so the write that the press schedules stays
    // pending until a test advances or drains the scheduler.
    void pressCtrlV() { m_keys.press(Qt::Key_V, Qt::ControlModifier); }
    // Ctrl+V followed by the write delay.
    void pasteOnce() {
        pressCtrlV();
        m_scheduler.advance(PasteStackController::kWriteDelayAfterPaste);
    }

    FakeClipboard m_clipboard;
    FakeWindowSystem m_windows;
    FakeSyntheticInput m_input;
    ManualScheduler m_scheduler;
    // Holds on to the four fakes above, so they have to be declared before it.
    PasteService m_service{m_clipboard, m_windows, m_input, m_scheduler};
    FakeKeyWatcher m_keys;
    bool m_trusted = true;
    int m_changes = 0;
    // Declared last and therefore destroyed first, while the key watcher, scheduler and service it
    // works with still exist.
    std::unique_ptr<PasteStackController> m_stack;
};

TEST_F(PasteStackControllerTest, startWithoutClipsOrWithoutTrustChangesNothing) {
    // Trust is still given here, so only the empty list can be the reason for refusing; the second
    // start() has clips and lacks only trust.
    m_stack->start({});
    m_trusted = false;
    m_stack->start(clips({"a", "b"}));

    EXPECT_FALSE(m_stack->isActive());
    EXPECT_TRUE(m_stack->queue().isEmpty());
    // A refused start does not even report the reset that a successful one begins with.
    EXPECT_EQ(m_changes, 0);
    EXPECT_EQ(m_clipboard.writeCount(), 0);
    EXPECT_FALSE(m_keys.isWatching());
}

TEST_F(PasteStackControllerTest, startPutsTheFirstClipOnTheClipboardAndWatchesKeys) {
    m_stack->start(clips({"a", "b", "c"}));

    EXPECT_TRUE(m_stack->isActive());
    EXPECT_EQ(m_stack->position(), 0);
    EXPECT_EQ(m_stack->remaining(), 3);
    EXPECT_EQ(m_stack->current(), textClip("a"));
    EXPECT_EQ(clipboardText(), "a");
    EXPECT_TRUE(m_keys.isWatching());
    EXPECT_TRUE(m_stack->isWatchingKeys());
    EXPECT_EQ(m_changes, 2);  // the reset, then the new stack
    EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);  // the stack never types a key itself
}

TEST_F(PasteStackControllerTest, eachCtrlVWritesTheNextClipAfterTheDelayAndTheLastEndsTheStack) {
    m_stack->start(clips({"a", "b", "c"}));

    pressCtrlV();
    // The position moves with the key press itself, the clipboard only after the delay; in
    // between, the position is one clip ahead of the clipboard.
    EXPECT_EQ(m_stack->position(), 1);
    // The front application reads the clipboard for this paste first.
    m_scheduler.advance(PasteStackController::kWriteDelayAfterPaste - 1ms);
    EXPECT_EQ(clipboardText(), "a");
    m_scheduler.advance(1ms);
    EXPECT_EQ(clipboardText(), "b");

    pasteOnce();
    EXPECT_EQ(m_stack->position(), 2);
    EXPECT_EQ(clipboardText(), "c");

    // The text alone could not show a needless second write of "c", so the number of writes is
    // compared as well.
    const int writesBefore = m_clipboard.writeCount();
    pasteOnce();
    EXPECT_FALSE(m_stack->isActive());
    EXPECT_EQ(m_stack->position(), 0);
    EXPECT_FALSE(m_keys.isWatching());
    EXPECT_EQ(m_clipboard.writeCount(), writesBefore);
    EXPECT_EQ(clipboardText(), "c");  // the pasted clip stays
}

// Regression: Shift+Insert, with which xterm-like terminals paste, did not move the stack on.
TEST_F(PasteStackControllerTest, onlyPasteKeystrokesWithoutAltOrSuperCount) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, true},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"Ctrl+Alt+V", Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, false},
        {"Ctrl+Super+V", Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier, false},
        {"V", Qt::Key_V, Qt::NoModifier, false},
        {"Shift+V", Qt::Key_V, Qt::ShiftModifier, false},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},
        {"Ctrl", Qt::Key_unknown, Qt::NoModifier, false},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, true},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, false},
        {"Ctrl+Insert (copies)", Qt::Key_Insert, Qt::ControlModifier, false},
        {"Ctrl+Shift+Insert", Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Alt+Shift+Insert", Qt::Key_Insert, Qt::AltModifier | Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the stack left by the previous case, so each one begins at position 0 with "a"
        // on both the clipboard and PRIMARY.
        m_stack->start(clips({"a", "b", "c"}));
        m_keys.press(c.key, c.modifiers);
        // Lets a write fall due even for keys that must not count; without this, one scheduled by
        // mistake would go unnoticed.
        m_scheduler.runAll();
        EXPECT_EQ(m_stack->position(), c.counts ? 1 : 0);
        EXPECT_EQ(clipboardText(), c.counts ? "b" : "a");
        EXPECT_EQ(primaryText(), c.counts ? "b" : "a");
    }
}

TEST_F(PasteStackControllerTest, repeatedPressesAdvanceOncePerPressAndWriteTheClipReached) {
    m_stack->start(clips({"a", "b", "c", "d", "e"}));

    // An auto-repeating Ctrl+V: three presses within one write delay.
    pressCtrlV();
    pressCtrlV();
    pressCtrlV();
    // Three presses lead from position 0 to 3, leaving 5 - 3 = 2 clips, "d" and "e". The write
    // then takes the clip at position 3, "d", not the one after the first press.
    EXPECT_EQ(m_stack->position(), 3);
    EXPECT_EQ(m_stack->remaining(), 2);
    m_scheduler.runAll();
    EXPECT_EQ(clipboardText(), "d");
}

// A Ctrl+V schedules the next clip's write; whatever happens to the stack before that write
// falls due must not be overwritten by it.
TEST_F(PasteStackControllerTest, delayedWriteIsDroppedWhenTheStackChangedMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(PasteStackController&)> meanwhile;
        std::string clipboardAfter;
        qint64 positionAfter;
    };
    // The press has already moved the stack to position 1. Going back returns to 0 and "a",
    // skipping leads to 2 and "c". No case expects "b", so a stale write would show in each of
    // them.
    const std::vector<Case> cases = {
        {"cancelled", [](PasteStackController& s) { s.cancel(); }, "a", 0},
        {"restarted", [](PasteStackController& s) { s.start(clips({"x", "y"})); }, "x", 0},
        {"went back", [](PasteStackController& s) { s.back(); }, "a", 0},
        {"skipped on", [](PasteStackController& s) { s.skip(); }, "c", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_stack->start(clips({"a", "b", "c", "d"}));
        pressCtrlV();  // "b" due in 80 ms
        c.meanwhile(*m_stack);
        m_scheduler.runAll();
        EXPECT_EQ(clipboardText(), c.clipboardAfter);
        EXPECT_EQ(m_stack->position(), c.positionAfter);
        m_stack->cancel();
    }
}

TEST_F(PasteStackControllerTest, skipWritesAtOnceAndOnTheLastClipEndsWithoutWriting) {
    m_stack->start(clips({"a", "b"}));

    // The clock is not advanced in this test, so the text seen next must have been written by
    // skip() itself.
    m_stack->skip();
    EXPECT_EQ(m_stack->position(), 1);
    EXPECT_EQ(clipboardText(), "b");

    const int writesBefore = m_clipboard.writeCount();
    m_stack->skip();
    EXPECT_FALSE(m_stack->isActive());
    EXPECT_EQ(m_clipboard.writeCount(), writesBefore);
    EXPECT_FALSE(m_keys.isWatching());
}

TEST_F(PasteStackControllerTest, backWritesThePreviousClipAndAtTheFirstClipCancels) {
    m_stack->start(clips({"a", "b", "c"}));
    pasteOnce();
    pasteOnce();
    ASSERT_EQ(clipboardText(), "c");

    m_stack->back();
    EXPECT_EQ(m_stack->position(), 1);
    EXPECT_EQ(clipboardText(), "b");  // at once, no delay
    m_stack->back();
    EXPECT_EQ(clipboardText(), "a");
    EXPECT_TRUE(m_stack->isActive());

    // At position 0 there is no earlier clip, so this ends the stack and leaves "a" where it is.
    m_stack->back();
    EXPECT_FALSE(m_stack->isActive());
    EXPECT_EQ(clipboardText(), "a");
}

TEST_F(PasteStackControllerTest, cancelDropsTheRestAndKeepsTheClipboard) {
    m_stack->start(clips({"a", "b", "c"}));
    pasteOnce();
    const int changesBefore = m_changes;

    m_stack->cancel();
    EXPECT_FALSE(m_stack->isActive());
    EXPECT_TRUE(m_stack->queue().isEmpty());
    EXPECT_EQ(m_stack->position(), 0);
    EXPECT_EQ(m_stack->remaining(), 0);
    EXPECT_EQ(m_stack->current(), std::nullopt);
    EXPECT_FALSE(m_keys.isWatching());
    EXPECT_EQ(m_changes, changesBefore + 1);
    EXPECT_EQ(clipboardText(), "b");

    pressCtrlV();  // no longer watched
    EXPECT_EQ(m_stack->position(), 0);
}

TEST_F(PasteStackControllerTest, stopEndsTheKeyWatchButKeepsTheStack) {
    m_stack->start(clips({"a", "b", "c"}));
    pasteOnce();

    m_stack->stop();
    EXPECT_FALSE(m_keys.isWatching());
    EXPECT_TRUE(m_stack->isActive());
    EXPECT_EQ(m_stack->position(), 1);
    // From position 1 to 2, which puts "c" on the clipboard without any key watch.
    m_stack->skip();  // the buttons still work
    EXPECT_EQ(clipboardText(), "c");
}

TEST_F(PasteStackControllerTest, startingWhileAStackRunsReplacesIt) {
    m_stack->start(clips({"a", "b", "c"}));
    pasteOnce();
    // Counts from here, so that the changes of the first stack and its paste stay out of the sum.
    m_changes = 0;

    m_stack->start(clips({"x", "y"}));
    EXPECT_EQ(m_changes, 2);
    EXPECT_EQ(m_stack->position(), 0);
    EXPECT_EQ(m_stack->queue(), clips({"x", "y"}));
    EXPECT_EQ(clipboardText(), "x");
    EXPECT_EQ(m_keys.stopCount(), 1);  // the old watch was ended before the new one began
    EXPECT_TRUE(m_keys.isWatching());
}

TEST_F(PasteStackControllerTest, remainingCountsTheCurrentClip) {
    m_stack->start(clips({"a", "b", "c", "d", "e"}));
    m_stack->skip();
    m_stack->skip();
    // Two skips lead to position 2, and 5 - 2 = 3: "c", which is current, plus "d" and "e".
    EXPECT_EQ(m_stack->remaining(), 3);
}

TEST_F(PasteStackControllerTest, withoutKeyWatchingTheStackRunsOnItsButtons) {
    // Has to be set before start(), which is when the controller asks for the key watch.
    m_keys.setStartResult(KeyWatcher::StartResult::notSupported);
    m_stack->start(clips({"a", "b"}));

    EXPECT_TRUE(m_stack->isActive());
    EXPECT_FALSE(m_stack->isWatchingKeys());
    EXPECT_EQ(clipboardText(), "a");
    pressCtrlV();
    EXPECT_EQ(m_stack->position(), 0);
    m_stack->skip();
    EXPECT_EQ(clipboardText(), "b");
}

TEST_F(PasteStackControllerTest, destroyedControllerLeavesNoWriteBehind) {
    m_stack->start(clips({"a", "b"}));
    // Leaves the write of "b" pending at the moment the controller goes away.
    pressCtrlV();

    m_stack.reset();
    EXPECT_FALSE(m_keys.isWatching());
    // The pending write must be taken out of the scheduler, not merely do nothing later: its
    // callback would otherwise outlive the controller. Draining the scheduler afterwards confirms
    // that "a" stays.
    EXPECT_EQ(m_scheduler.pendingCount(), 0);
    m_scheduler.runAll();
    EXPECT_EQ(clipboardText(), "a");
}

TEST_F(PasteStackControllerTest, changedSignalFollowsEveryChange) {
    int emitted = 0;
    QObject::connect(m_stack.get(), &PasteStackController::changed, [&] { ++emitted; });
    m_stack->start(clips({"a", "b"}));
    pasteOnce();
    m_stack->cancel();
    EXPECT_EQ(emitted, m_changes);
    // Two from start(), one from the paste and one from cancel(). The delayed write of "b" adds
    // none, since the position had already changed with the key press.
    EXPECT_EQ(emitted, 4);
}

}  // namespace
