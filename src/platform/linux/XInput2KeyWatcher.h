#pragma once

#include "KeyWatcher.h"

#include <QByteArray>
#include <array>
#include <memory>

class QSocketNotifier;
struct _XDisplay;

// Watches key presses on an X11 display through XInput2 raw key events on the root window,
// which every client may select and which reach the watcher whatever window has the focus.
// Raw events are only copies: the focused application still gets every key.
//
// Raw events carry no modifier state, so the watcher keeps its own: it notes which modifier
// keys are down from the raw presses and releases it sees, starting from the keyboard state at
// start(). Keys are named by their meaning in the first keyboard layout.
//
// Its own Xlib connection is opened at the first start() and kept until destruction; its
// events are read on the main event loop (a socket notifier). Needs a QCoreApplication.
// Main thread only. Must not be destroyed from inside its handler.
class XInput2KeyWatcher : public KeyWatcher {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit XInput2KeyWatcher(QByteArray displayName = {});
    ~XInput2KeyWatcher() override;

    XInput2KeyWatcher(const XInput2KeyWatcher&) = delete;
    XInput2KeyWatcher& operator=(const XInput2KeyWatcher&) = delete;

    StartResult start(Handler handler) override;
    void stop() override;
    bool isWatching() const override { return static_cast<bool>(m_handler); }

private:
    StartResult connect();
    void selectRawKeyEvents(bool on);
    void readEvents();
    void handleRawKey(bool isPress, int keycode);
    Qt::KeyboardModifiers heldModifiers() const;
    Qt::Key keyOf(int keycode) const;
    Qt::KeyboardModifiers modifierOf(int keycode) const;

    QByteArray m_displayName;
    _XDisplay* m_display = nullptr;
    int m_xiOpcode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Handler m_handler;
    std::array<bool, 256> m_keyDown{};  // by X key code
};
