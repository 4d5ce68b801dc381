#include "FakeKeyWatcher.h"

KeyWatcher::StartResult FakeKeyWatcher::start(Handler handler) {
    ++m_startCount;
    if (m_startResult != StartResult::watching) {
        m_handler = nullptr;
        return m_startResult;
    }
    m_handler = std::move(handler);
    return StartResult::watching;
}

void FakeKeyWatcher::stop() {
    if (m_handler) {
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
