/*
 * Keeps two separate watches, one for presses and one for held keys, both refused while
 * m_startResult is not `watching`. Queued reports pass through holdKeys() when heldKeysNow() is
 * called, so they update m_held and reach the handler before the answer is given.
 */
#include "FakeKeyWatcher.h"

#include <utility>

KeyWatcher::StartResult FakeKeyWatcher::start(Handler handler) {
    ++m_startCount;
    if (m_startResult != StartResult::watching) {
        // A refused start also drops an earlier handler, so isWatching() turns false.
        m_handler = nullptr;
        return m_startResult;
    }
    m_handler = std::move(handler);
    return StartResult::watching;
}

void FakeKeyWatcher::stop() {
    if (m_handler) {
        // A stop without a running watch is not counted.
        ++m_stopCount;
    }
    m_handler = nullptr;
}

void FakeKeyWatcher::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (!m_handler) {
        return;
    }
    // A copy: the handler may stop the watch, which drops m_handler while it runs.
    const Handler handler = m_handler;
    handler(KeyPress{key, modifiers});
}

bool FakeKeyWatcher::watchHeldKeys(HeldKeysHandler handler) {
    if (m_startResult != StartResult::watching) {
        m_heldKeysHandler = nullptr;
        return false;
    }
    m_heldKeysHandler = std::move(handler);
    return true;
}

std::optional<KeyWatcher::HeldKeys> FakeKeyWatcher::heldKeysNow() {
    // Emptied before delivery, so a report that a handler queues meanwhile waits for the next call
    // and does not disturb the loop.
    const std::vector<HeldKeys> onTheWay = std::exchange(m_onTheWay, {});
    for (const HeldKeys& keys : onTheWay) {
        holdKeys(keys.modifiers, keys.otherKey);
    }
    // When m_heldNow is set to an inner none, that none is the answer, not m_held.
    return m_heldNow ? *m_heldNow : std::optional<HeldKeys>(m_held);
}

void FakeKeyWatcher::queueHeldKeys(Qt::KeyboardModifiers modifiers, bool otherKey) {
    m_onTheWay.push_back(HeldKeys{modifiers, otherKey});
}

void FakeKeyWatcher::holdKeys(Qt::KeyboardModifiers modifiers, bool otherKey) {
    m_held = HeldKeys{modifiers, otherKey};
    if (m_heldKeysHandler) {
        // A copy, as in press(): the handler may call stopWatchingHeldKeys().
        const HeldKeysHandler handler = m_heldKeysHandler;
        handler(m_held);
    }
}

void FakeKeyWatcher::setHeldKeysNow(std::optional<HeldKeys> keys) {
    m_heldNow = keys;
}
