#include "FakeHotKeys.h"

FakeHotKeys::~FakeHotKeys() {
    releaseAllGrabs();
}

bool FakeHotKeys::press(const QString& name) {
    return deliverFor(name, Event::keyDown);
}

bool FakeHotKeys::release(const QString& name) {
    return deliverFor(name, Event::keyUp);
}

bool FakeHotKeys::pressEscapeWhileHeld(const QString& name) {
    return deliverFor(name, Event::escape);
}

void FakeHotKeys::pressCombination(const KeyCombination& combination) {
    if (m_grabbed.contains(combination)) {
        deliver(combination, Event::keyDown);
    }
}

void FakeHotKeys::releaseCombination(const KeyCombination& combination) {
    if (m_grabbed.contains(combination)) {
        deliver(combination, Event::keyUp);
    }
}

void FakeHotKeys::changeModifiers(Qt::KeyboardModifiers modifiers) {
    if (m_modifierHandler) {
        const ModifierHandler handler = m_modifierHandler;
        handler(modifiers & KeyCombination::kModifierMask);
    }
}

void FakeHotKeys::setTakenByOtherProgram(const KeyCombination& combination, bool taken) {
    m_takenByOthers.removeAll(combination);
    if (taken) {
        m_takenByOthers.append(combination);
    }
}

bool FakeHotKeys::watchModifiers(ModifierHandler handler) {
    if (!m_canWatchModifiers) {
        m_modifierHandler = nullptr;
        return false;
    }
    m_modifierHandler = std::move(handler);
    return true;
}

void FakeHotKeys::stopWatchingModifiers() {
    m_modifierHandler = nullptr;
}

HotKeys::GrabResult FakeHotKeys::grab(const KeyCombination& combination) {
    if (m_grabFailure) {
        return *m_grabFailure;
    }
    if (m_takenByOthers.contains(combination)) {
        return GrabResult::taken;
    }
    m_grabbed.append(combination);
    return GrabResult::grabbed;
}

void FakeHotKeys::ungrab(const KeyCombination& combination) {
    m_grabbed.removeOne(combination);
}

bool FakeHotKeys::deliverFor(const QString& name, Event event) {
    const std::optional<KeyCombination> combination = shortcut(name);
    if (!combination || !isActive(name)) {
        return false;
    }
    deliver(*combination, event);
    return true;
}
