/*
 * Turns reports of held keys into the start, finish and cancel of a dictation with three states:
 * idle, armed and held. keysChanged() moves between them on each report, while the single timer in
 * m_timer serves first the hold delay and then the repeated recheck. Both timer paths ask the
 * watcher for the present keys and test m_state again afterwards, because that query can itself
 * deliver a report that changes the state.
 */
#include "DictationGesture.h"

namespace {

constexpr Qt::KeyboardModifiers kWatchedModifiers{Qt::ControlModifier | Qt::AltModifier |
                                                  Qt::MetaModifier | Qt::ShiftModifier};

bool isGestureAlone(const KeyWatcher::HeldKeys& keys) {
    // Equality rather than a bit test: Control+Super+Shift keeps its Control bit after the mask
    // and so does not match.
    return !keys.otherKey && (keys.modifiers & kWatchedModifiers) == DictationGesture::kGesture;
}

// None, Super or Shift alone: the keys the gesture is entered from.
bool isBelowGesture(const KeyWatcher::HeldKeys& keys) {
    const Qt::KeyboardModifiers held = keys.modifiers & kWatchedModifiers;
    // The first mask test passes for none, Super, Shift and both together; the second takes out
    // both. Control+Super+Shift fails the first, so letting Control go from there does not arm.
    return !keys.otherKey && (held & ~DictationGesture::kGesture) == Qt::NoModifier &&
           held != DictationGesture::kGesture;
}

}  // namespace

DictationGesture::DictationGesture(KeyWatcher& keys, Scheduler& scheduler, Actions actions)
    : m_keys(keys), m_scheduler(scheduler), m_actions(std::move(actions)) {}

DictationGesture::~DictationGesture() {
    cancelTimer();
    // The watch callback holds `this`, so it must be gone before the object is.
    if (m_watching) {
        m_keys.stopWatchingHeldKeys();
    }
}

bool DictationGesture::watch() {
    m_watching = m_keys.watchHeldKeys(
        [this](const KeyWatcher::HeldKeys& keys) { keysChanged(keys); });
    return m_watching;
}

bool DictationGesture::enabled() const {
    // A missing isEnabled counts as switched off.
    return m_actions.isEnabled && m_actions.isEnabled();
}

void DictationGesture::keysChanged(const KeyWatcher::HeldKeys& keys) {
    if (!enabled()) {
        return;
    }
    const bool alone = isGestureAlone(keys);
    switch (m_state) {
    case State::idle:
        if (alone && m_mayArm) {
            m_state = State::armed;
            m_timer = m_scheduler.schedule(kHoldDelay, [this] {
                // The task has fired, so its id is cleared before anything can try to cancel it.
                m_timer = 0;
                holdDelayPassed();
            });
        }
        break;
    case State::armed:
        if (!alone) {
            cancelTimer();
            m_state = State::idle;
        }
        break;
    case State::held:
        if (!alone) {
            endHeld(keys);
        }
        break;
    }
    // Set after the switch, so arming is judged by the report before: Shift, then Super+Shift
    // arms, while a repeated Super+Shift does not.
    m_mayArm = isBelowGesture(keys);
}

void DictationGesture::endHeld(const KeyWatcher::HeldKeys& keys) {
    cancelTimer();
    // Idle before the action runs, so isHeld() is already false inside it.
    m_state = State::idle;
    // Super or Shift let go, nothing else added: the end of a dictation. Anything more held is
    // a chord the user meant.
    const bool released = !keys.otherKey && (keys.modifiers & ~kGesture & kWatchedModifiers) ==
                                                 Qt::NoModifier;
    const std::function<void()>& action = released ? m_actions.finish : m_actions.cancel;
    if (action) {
        action();
    }
}

void DictationGesture::holdDelayPassed() {
    if (!enabled()) {
        m_state = State::idle;
        return;
    }
    const std::optional<KeyWatcher::HeldKeys> now = m_keys.heldKeysNow();
    if (m_state != State::armed) {
        return;  // a key reported on the way (a chord tapped while held) called it off
    }
    // No answer from the watcher counts as unchanged keys, and the start goes ahead.
    if (now && !isGestureAlone(*now)) {
        m_state = State::idle;
        m_mayArm = isBelowGesture(*now);
        return;
    }
    // State and recheck are set before the action, so keys reported while it runs find a held
    // dictation to end.
    m_state = State::held;
    scheduleRecheck();
    if (m_actions.start) {
        m_actions.start();
    }
}

void DictationGesture::recheck() {
    if (m_state != State::held) {
        return;
    }
    // While the setting is off the keys are not asked for, but the timer is renewed, so checking
    // resumes once it is on again.
    if (enabled()) {
        const std::optional<KeyWatcher::HeldKeys> now = m_keys.heldKeysNow();
        if (m_state != State::held) {
            return;  // a report on the way already ended it
        }
        if (now && !isGestureAlone(*now)) {
            m_mayArm = isBelowGesture(*now);
            endHeld(*now);
            return;
        }
    }
    scheduleRecheck();
}

void DictationGesture::scheduleRecheck() {
    m_timer = m_scheduler.schedule(kRecheckInterval, [this] {
        m_timer = 0;
        recheck();
    });
}

void DictationGesture::cancelTimer() {
    if (m_timer != 0) {
        m_scheduler.cancel(m_timer);
        m_timer = 0;
    }
}
