#pragma once

#include "KeyWatcher.h"

// A key watcher whose presses the test makes. It can be told to refuse starting, as a desktop
// without key watching does.
class FakeKeyWatcher : public KeyWatcher {
public:
    StartResult start(Handler handler) override;
    void stop() override;
    bool isWatching() const override { return static_cast<bool>(m_handler); }

    // What the next start() answers; `watching` unless set.
    void setStartResult(StartResult result) { m_startResult = result; }
    // Delivers a press to the handler when watching; does nothing otherwise.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    int startCount() const { return m_startCount; }
    int stopCount() const { return m_stopCount; }

private:
    Handler m_handler;
    StartResult m_startResult = StartResult::watching;
    int m_startCount = 0;
    int m_stopCount = 0;
};
