#pragma once

#include "KeyWatcher.h"

#include <vector>

// A key watcher whose presses the test makes. It can be told to refuse starting, as a desktop
// without key watching does. The held keys are what the test says: reported ones through
// holdKeys(), and the desktop's answer to heldKeysNow() through setHeldKeysNow() (by default
// the last reported ones).
class FakeKeyWatcher : public KeyWatcher {
public:
    StartResult start(Handler handler) override;
    void stop() override;
    bool isWatching() const override { return static_cast<bool>(m_handler); }

    // What the next start() answers; `watching` unless set.
    void setStartResult(StartResult result) { m_startResult = result; }
    // Delivers a press to the handler when watching; does nothing otherwise.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    bool watchHeldKeys(HeldKeysHandler handler) override;
    void stopWatchingHeldKeys() override { m_heldKeysHandler = nullptr; }
    std::optional<HeldKeys> heldKeysNow() override;
    bool isWatchingHeldKeys() const { return static_cast<bool>(m_heldKeysHandler); }

    // Reports `keys` as held to the held-keys handler when watching, and keeps them as held.
    void holdKeys(Qt::KeyboardModifiers modifiers, bool otherKey = false);
    // What heldKeysNow() answers from now on, whatever is reported; none: it cannot tell.
    void setHeldKeysNow(std::optional<HeldKeys> keys);
    // A report still on its way, as a desktop's queue holds it: handed out (and then held) by
    // the next heldKeysNow(), before it answers.
    void queueHeldKeys(Qt::KeyboardModifiers modifiers, bool otherKey = false);

    int startCount() const { return m_startCount; }
    int stopCount() const { return m_stopCount; }

private:
    Handler m_handler;
    HeldKeysHandler m_heldKeysHandler;
    HeldKeys m_held;
    // Set by setHeldKeysNow(); until then heldKeysNow() answers m_held.
    std::optional<std::optional<HeldKeys>> m_heldNow;
    std::vector<HeldKeys> m_onTheWay;
    StartResult m_startResult = StartResult::watching;
    int m_startCount = 0;
    int m_stopCount = 0;
};
