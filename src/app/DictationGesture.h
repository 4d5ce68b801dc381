#pragma once

#include <KeyWatcher.h>
#include <Scheduler.h>

#include <chrono>
#include <functional>

// Dictation by holding Super and Shift together and nothing else. Window managers bind many
// chords that begin with Super+Shift (Super+Shift+Left moves a window), so the keys alone are
// not yet the gesture:
//
// - It arms when the held keys become exactly Super+Shift from fewer of the two (none, Super or
//   Shift alone), and starts one dictation once they have stayed so for kHoldDelay. Any other
//   key (Control, Alt, a letter, an arrow) before that disarms it; it arms again only after
//   Super or Shift was let go and pressed again.
// - Once started, another key cancels the dictation without a trace (nothing recorded is kept,
//   nothing inserted), since the user meant a chord; letting Super or Shift go finishes it.
// - While a dictation runs, the keys the desktop really holds are asked for every
//   kRecheckInterval, so a release that never reached the watch (a window manager's grab, a
//   lost event) still ends it.
// - Right before starting, the keys are asked for too: a key that went down unseen keeps the
//   gesture from starting.
//
// The setting is read at every change; while it is off, changes are ignored entirely, a release
// included, so a dictation held when the setting goes off stays held until a change arrives
// with the setting on again. Lock keys are no keys here, so Caps Lock does not get in the way.
//
// Main thread only. The key watcher and the scheduler must outlive the gesture.
class DictationGesture {
public:
    static constexpr Qt::KeyboardModifiers kGesture{Qt::MetaModifier | Qt::ShiftModifier};
    // How long Super+Shift must be held alone before the dictation starts.
    static constexpr std::chrono::milliseconds kHoldDelay{300};
    static constexpr std::chrono::milliseconds kRecheckInterval{200};

    struct Actions {
        // Reads the setting.
        std::function<bool()> isEnabled;
        std::function<void()> start;
        std::function<void()> finish;
        std::function<void()> cancel;
    };

    DictationGesture(KeyWatcher& keys, Scheduler& scheduler, Actions actions);
    ~DictationGesture();

    DictationGesture(const DictationGesture&) = delete;
    DictationGesture& operator=(const DictationGesture&) = delete;

    // Starts watching the keys. False when the desktop offers no way to watch them (the gesture
    // then never fires).
    bool watch();

    // True while a dictation started by the gesture is held.
    bool isHeld() const { return m_state == State::held; }

private:
    enum class State { idle, armed, held };

    void keysChanged(const KeyWatcher::HeldKeys& keys);
    // Ends a held dictation for keys that are no longer the gesture alone.
    void endHeld(const KeyWatcher::HeldKeys& keys);
    void holdDelayPassed();
    void recheck();
    void scheduleRecheck();
    void cancelTimer();
    bool enabled() const;

    KeyWatcher& m_keys;
    Scheduler& m_scheduler;
    Actions m_actions;
    State m_state = State::idle;
    // The last keys were fewer than the gesture's and nothing else, so the gesture may arm.
    bool m_mayArm = true;
    Scheduler::TaskId m_timer = 0;
    bool m_watching = false;
};
