// The Super+Shift dictation gesture as a state machine over the held keys and its delays.
#include <DictationGesture.h>

#include <FakeKeyWatcher.h>
#include <ManualScheduler.h>

#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The held modifiers as the key watch reports them. Qt calls the Super key MetaModifier on this
// platform.
constexpr Qt::KeyboardModifiers kNone{};
constexpr Qt::KeyboardModifiers kSuper{Qt::MetaModifier};
constexpr Qt::KeyboardModifiers kShift{Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers kSuperShift{Qt::MetaModifier | Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers kCtrl{Qt::ControlModifier};

// One step of a sequence: keys held (reported by the watch) or time passing.
struct Hold {
    // The complete state of the keys, not a change: Hold{kSuper} after Hold{kSuperShift} means
    // that Shift was let go. otherKey says that some key besides the modifiers is down.
    Qt::KeyboardModifiers modifiers;
    bool otherKey = false;
};
using Step = std::variant<Hold, std::chrono::milliseconds>;

// A gesture wired to a fake key watch and a clock moved by hand, with its callbacks written to
// calls in the order they come. The gesture refers to the members above it, so it has to stay the
// last one: built after them and destroyed before them. enabled is read through a callback, so a
// test can flip it at any moment.
struct Harness {
    bool enabled = true;
    QStringList calls;
    FakeKeyWatcher keys;
    ManualScheduler scheduler;
    DictationGesture gesture{keys, scheduler,
                             {[this] { return enabled; }, [this] { calls << "start"; },
                              [this] { calls << "finish"; }, [this] { calls << "cancel"; }}};

    Harness() { EXPECT_TRUE(gesture.watch()); }

    // Feeds key states to the watch and durations to the scheduler. No real time passes, which
    // makes a limit testable to the millisecond.
    void run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (const auto* hold = std::get_if<Hold>(&step)) {
                keys.holdKeys(hold->modifiers, hold->otherKey);
            } else {
                scheduler.advance(std::get<std::chrono::milliseconds>(step));
            }
        }
    }
};

// kHeld is just long enough to start a dictation, and kShort ends one millisecond before that.
constexpr auto kHeld = DictationGesture::kHoldDelay;
constexpr auto kShort = DictationGesture::kHoldDelay - 1ms;

TEST(DictationGestureTest, sequences) {
    // heldAfter is what isHeld() must say after the last step. It stands for a started dictation,
    // not for keys that are down: in the row "not yet" Super+Shift are held, but the delay is
    // still running, so false is expected.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList calls;
        bool heldAfter;
    };
    // Two rules run through the rows. Letting go ends the countdown: after kShort, Hold{kSuper}
    // and kHeld more time has passed than the delay, yet nothing starts. A foreign key spoils the
    // whole press: with an arrow at 50 ms, Super+Shift held alone for another second still starts
    // nothing, and one of the two has to be let go and pressed again first.
    const Case cases[] = {
        {"super then shift, held, starts one", {Hold{kSuper}, Hold{kSuperShift}, kHeld},
         {"start"}, true},
        {"shift then super, held, starts one", {Hold{kShift}, Hold{kSuperShift}, kHeld},
         {"start"}, true},
        {"not yet: held shorter than the delay", {Hold{kSuperShift}, kShort}, {}, false},
        {"released before the delay: nothing", {Hold{kSuperShift}, kShort, Hold{kSuper}, kHeld},
         {}, false},
        {"window-manager chord: an arrow before the delay starts nothing",
         {Hold{kSuperShift}, 50ms, Hold{kSuperShift, true}, Hold{kSuperShift}, 1s}, {}, false},
        {"control added before the delay starts nothing",
         {Hold{kSuperShift}, Hold{kSuperShift | kCtrl}, Hold{kSuperShift}, 1s}, {}, false},
        {"after a chord, shift let go and pressed again arms anew",
         {Hold{kSuperShift}, Hold{kSuperShift, true}, Hold{kSuperShift}, Hold{kSuper},
          Hold{kSuperShift}, kHeld},
         {"start"}, true},
        {"repeated reports of the same keys start nothing more",
         {Hold{kSuperShift}, kHeld, Hold{kSuperShift}, Hold{kSuperShift}, kHeld}, {"start"},
         true},
        {"releasing shift finishes it", {Hold{kSuperShift}, kHeld, Hold{kSuper}},
         {"start", "finish"}, false},
        {"releasing both finishes it once", {Hold{kSuperShift}, kHeld, Hold{kSuper}, Hold{kNone}},
         {"start", "finish"}, false},
        {"another key while dictating cancels it",
         {Hold{kSuperShift}, kHeld, Hold{kSuperShift, true}, Hold{kSuperShift}, Hold{kNone}},
         {"start", "cancel"}, false},
        {"control while dictating cancels it",
         {Hold{kSuperShift}, kHeld, Hold{kSuperShift | kCtrl}}, {"start", "cancel"}, false},
        {"alt while dictating cancels it",
         {Hold{kSuperShift}, kHeld, Hold{kSuperShift | Qt::AltModifier}}, {"start", "cancel"},
         false},
        {"control already down: nothing", {Hold{kCtrl}, Hold{kCtrl | kSuperShift}, 1s}, {},
         false},
        {"a key already down: nothing", {Hold{kNone, true}, Hold{kSuperShift, true}, 1s}, {},
         false},
        {"keypad flag does not count", {Hold{kSuperShift | Qt::KeypadModifier}, kHeld},
         {"start"}, true},
        {"two gestures in a row",
         {Hold{kSuperShift}, kHeld, Hold{kSuper}, Hold{kSuperShift}, kHeld, Hold{kNone}},
         {"start", "finish", "start", "finish"}, false},
        {"other changes alone do nothing",
         {Hold{kShift}, Hold{kNone}, Hold{kSuper}, Hold{kCtrl}, 1s}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row, so no countdown or held state carries over.
        Harness h;
        h.run(c.steps);
        EXPECT_EQ(h.calls, c.calls);
        EXPECT_EQ(h.gesture.isHeld(), c.heldAfter);
    }
}

// What the desktop answers when asked differs from what the watch reported: a release the
// watch never saw, or a key that went down unseen.
TEST(DictationGestureTest, theKeysTheDesktopReallyHoldsDecide) {
    // before runs while reports and desktop agree, then really becomes the desktop's answer, and
    // after is the time in which the gesture has to notice. An empty really stands for a desktop
    // that cannot tell.
    struct Case {
        const char* name;
        std::vector<Step> before;
        std::optional<KeyWatcher::HeldKeys> really;
        std::chrono::milliseconds after;
        QStringList calls;
    };
    // The desktop is asked at two moments. The first is the end of the hold delay: rows that have
    // only Hold{kSuperShift} before it expect no start at all. The second is at intervals while
    // dictating: after a start, a desktop that reports no keys leads to finish within one
    // kRecheckInterval, and one that reports another key leads to cancel.
    const Case cases[] = {
        {"a release that never arrived finishes it", {Hold{kSuperShift}, kHeld},
         KeyWatcher::HeldKeys{kNone, false}, DictationGesture::kRecheckInterval,
         {"start", "finish"}},
        {"a key held unseen while dictating cancels it", {Hold{kSuperShift}, kHeld},
         KeyWatcher::HeldKeys{kSuperShift, true}, DictationGesture::kRecheckInterval,
         {"start", "cancel"}},
        {"a key held unseen keeps it from starting", {Hold{kSuperShift}},
         KeyWatcher::HeldKeys{kSuperShift, true}, kHeld, {}},
        {"keys already let go keep it from starting", {Hold{kSuperShift}},
         KeyWatcher::HeldKeys{kNone, false}, kHeld, {}},
        {"a desktop that cannot tell leaves the reports in charge", {Hold{kSuperShift}, kHeld},
         std::nullopt, 10s, {"start"}},
        {"still held: the dictation goes on", {Hold{kSuperShift}, kHeld},
         KeyWatcher::HeldKeys{kSuperShift, false}, 10s, {"start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.run(c.before);
        // Set after the first steps have run, because the rows that expect a start need the
        // earlier question at the end of the delay to be answered in its favour.
        h.keys.setHeldKeysNow(c.really);
        h.scheduler.advance(c.after);
        EXPECT_EQ(h.calls, c.calls);
    }
}

// A chord tapped within the hold delay whose reports were still on their way when the delay
// ended (a busy program reads its events late): they are handed out by the query and call the
// start off, although the keys held by then are Super+Shift alone again.
TEST(DictationGestureTest, reportsOnTheWayWhenTheDelayEndsStillCount) {
    Harness h;
    h.run({Hold{kSuperShift}});
    // Another key goes down and up again. The last state is Super+Shift alone, so a gesture that
    // looked just at that state would start; the report in between has to count.
    h.keys.queueHeldKeys(kSuperShift, true);
    h.keys.queueHeldKeys(kSuperShift, false);
    h.scheduler.advance(kHeld);
    EXPECT_TRUE(h.calls.isEmpty()) << h.calls.join(' ').toStdString();
    EXPECT_FALSE(h.gesture.isHeld());

    // Held on alone, the same reports on the way while dictating end it as a chord would.
    Harness held;
    held.run({Hold{kSuperShift}, kHeld});
    // This time the dictation is already running, so the queued report is met at the next recheck
    // and gives cancel after start.
    held.keys.queueHeldKeys(kSuperShift, true);
    held.scheduler.advance(DictationGesture::kRecheckInterval);
    EXPECT_EQ(held.calls, (QStringList{"start", "cancel"}));
}

TEST(DictationGestureTest, settingOffIgnoresEverythingReleasesIncluded) {
    Harness h;
    // Off from the beginning: neither the press nor the elapsed delay nor the release leads to a
    // call, so calls is still empty when the second part begins.
    h.enabled = false;
    h.run({Hold{kSuperShift}, kHeld, Hold{kNone}});
    EXPECT_TRUE(h.calls.isEmpty());

    // Switched off while held: the release is ignored and the gesture stays held until a
    // change arrives with the setting on again.
    h.enabled = true;
    h.run({Hold{kSuperShift}, kHeld});
    h.enabled = false;
    // The second of waiting covers the rechecks as well: while the setting is off they must not
    // end the gesture either.
    h.run({Hold{kNone}, 1s});
    EXPECT_TRUE(h.gesture.isHeld());
    h.enabled = true;
    // Shift without Super is no longer the gesture, so this first report after switching on again
    // ends the dictation with finish. It does not begin a new one.
    h.run({Hold{kShift}});
    EXPECT_EQ(h.calls, (QStringList{"start", "finish"}));
    EXPECT_FALSE(h.gesture.isHeld());
}

TEST(DictationGestureTest, goneWithAStartPendingStartsNothingAndStopsWatching) {
    FakeKeyWatcher keys;
    ManualScheduler scheduler;
    bool started = false;
    {
        // The inner block sets the moment of destruction: the keys are held and the delay is
        // running when the gesture goes. The callbacks for finish and cancel are left empty, since
        // nothing has started that could end.
        DictationGesture gesture{
            keys, scheduler, {[] { return true; }, [&] { started = true; }, {}, {}}};
        ASSERT_TRUE(gesture.watch());
        keys.holdKeys(kSuperShift);
    }
    EXPECT_FALSE(keys.isWatchingHeldKeys());
    // Moves the clock on after the gesture is gone. A start left in the scheduler would run now,
    // on an object that no longer exists.
    scheduler.advance(1s);
    EXPECT_FALSE(started);
}

}  // namespace
