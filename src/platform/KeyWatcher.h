#pragma once

#include <Qt>
#include <functional>

// Key presses anywhere on the desktop, watched without taking them from the application that
// receives them: the watcher only looks, it never delays, consumes or changes a key.
//
// Main thread only: start() and stop() are called there and the handler runs there, from the
// main event loop. The handler may call stop() (or start() again) while it runs.
class KeyWatcher {
public:
    // One key going down. Auto-repeated presses are reported like separate presses where the
    // desktop reports them at all.
    struct KeyPress {
        // The key by its position's meaning in the first keyboard layout, unshifted: the V key
        // gives Qt::Key_V whatever modifiers are held. Letters, digits and Insert are named;
        // other keys give Qt::Key_unknown.
        Qt::Key key = Qt::Key_unknown;
        // The modifier keys held at the press: Control, Alt, Meta (the Super key) and Shift.
        Qt::KeyboardModifiers modifiers;

        bool operator==(const KeyPress& other) const = default;
    };
    using Handler = std::function<void(const KeyPress&)>;

    enum class StartResult {
        watching,            // the handler now receives key presses
        noDisplay,           // no desktop session to watch (no X display reachable)
        notSupported,        // the desktop does not let a program watch keys (e.g. no XInput2)
    };

    virtual ~KeyWatcher();

    // Begins watching, replacing the handler of a watch already running. On any result other
    // than `watching` nothing is watched and the handler is never called.
    virtual StartResult start(Handler handler) = 0;
    // Ends watching; the handler is dropped and never called again. Nothing happens when not
    // watching.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;
};
