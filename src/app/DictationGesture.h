#pragma once

#include <Qt>
#include <functional>

// Dictation by holding Super and Shift together (and nothing else of Control, Alt, Super and
// Shift): the gesture starts one dictation when the held modifiers become exactly Super+Shift,
// and finishes it at the next change to anything else (either key let go, or Control or Alt
// added). Lock keys are not modifiers here, so Caps Lock does not get in the way.
//
// The setting is read at every change; while it is off changes are ignored entirely, a
// release included, so a gesture held when the setting goes off stays held until a change
// arrives with the setting on again.
//
// Main thread only.
class DictationGesture {
public:
    static constexpr Qt::KeyboardModifiers kGesture{Qt::MetaModifier | Qt::ShiftModifier};

    // `isEnabled` reads the setting; `start` and `finish` start and finish the dictation.
    DictationGesture(std::function<bool()> isEnabled, std::function<void()> start,
                     std::function<void()> finish);

    // Takes the modifiers held after a change.
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    // True while a dictation started by the gesture is held.
    bool isHeld() const { return m_held; }

private:
    std::function<bool()> m_isEnabled;
    std::function<void()> m_start;
    std::function<void()> m_finish;
    bool m_held = false;
};
