#pragma once

#include "KeyWatcher.h"

#include <QByteArray>
#include <array>
#include <future>
#include <memory>

class QSocketNotifier;
struct _XDisplay;

// Watches key presses on an X11 display through XInput2 raw key events on the root window,
// which every client may select and which reach the watcher whatever window has the focus.
// Raw events are only copies: the focused application still gets every key.
//
// Raw events carry no modifier state, so the watcher keeps its own: it notes which keys are down
// from the raw presses and releases it sees, starting from the keyboard state when the first of
// the two watches (start(), watchHeldKeys()) began. Both watches share one connection and one
// selection of raw events. Keys are named by their meaning in the first keyboard layout.
// heldKeysNow() asks the server (XQueryKeymap), which knows the keys whatever grab another
// client holds.
//
// Its own Xlib connection is opened at the first watch, or ahead on a worker
// (openConnectionAhead), and kept until destruction (opened again at a later watch when an open
// failed); its events are read on the main event loop (a socket notifier). Needs a
// QCoreApplication.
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

    bool watchHeldKeys(HeldKeysHandler handler) override;
    void stopWatchingHeldKeys() override;
    std::optional<HeldKeys> heldKeysNow() override;

    // Begins opening the connection on a worker, so that the first watch (the dictation
    // gesture's, at the launch) does not wait for its set-up. Nothing once it is open.
    void openConnectionAhead();

private:
    // An Xlib connection with XInput2 agreed on, or why there is none.
    struct Opened {
        _XDisplay* display = nullptr;
        int xiOpcode = 0;
        StartResult result = StartResult::noDisplay;
    };
    static Opened open(const QByteArray& displayName);
    StartResult connect();
    // Begins or ends reading raw events as the first watch starts or the last one stops.
    void beginWatch();
    void endWatchIfIdle();
    void selectRawKeyEvents(bool on);
    // The keys the server holds as down now, by X key code.
    std::array<bool, 256> queryKeymap() const;
    void readEvents();
    void handleRawKey(bool isPress, int keycode);
    HeldKeys heldKeys(const std::array<bool, 256>& down) const;
    Qt::Key keyOf(int keycode) const;
    Qt::KeyboardModifiers modifierOf(int keycode) const;

    QByteArray m_displayName;
    std::future<Opened> m_opening;  // the open ahead, until connect() takes it
    _XDisplay* m_display = nullptr;
    int m_xiOpcode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Handler m_handler;
    HeldKeysHandler m_heldKeysHandler;
    std::array<bool, 256> m_keyDown{};  // by X key code
    bool m_reading = false;             // within readEvents()
};
