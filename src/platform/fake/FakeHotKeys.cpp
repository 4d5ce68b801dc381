/*
 * Simulates key presses by two routes: by name, through the shortcut that is assigned and active,
 * and by combination, through m_grabbed, which grab() and ungrab() maintain. Both end in
 * deliver().
 */
#include "FakeHotKeys.h"

FakeHotKeys::~FakeHotKeys() {
    // Done while this class still exists: from the base destructor, a virtual call would no longer
    // reach this ungrab().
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

void FakeHotKeys::setTakenByOtherProgram(const KeyCombination& combination, bool taken) {
    // Removing first keeps at most one entry, so marking twice and clearing once leaves the
    // combination free.
    m_takenByOthers.removeAll(combination);
    if (taken) {
        m_takenByOthers.append(combination);
    }
}

HotKeys::GrabResult FakeHotKeys::grab(const KeyCombination& combination) {
    // The injected failure wins over a taken combination, and neither adds to m_grabbed.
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
