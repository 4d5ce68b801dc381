#pragma once

#include <Qt>
#include <functional>
#include <optional>

// Key presses anywhere on the desktop, watched without taking them from the application that
// receives them: the watcher only looks, it never delays, consumes or changes a key.
//
// Main thread only: start() and stop() are called there and the handler runs there, from the
// main event loop. The handler may call stop() (or start() again) while it runs. The same holds
// for watchHeldKeys() and its handler, which run alongside start() and stop().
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

    // The keys held at one moment: the modifier keys among Control, Alt, Meta (Super) and Shift,
    // and whether any other key is down. Lock keys (Caps Lock, Num Lock) count as neither.
    struct HeldKeys {
        Qt::KeyboardModifiers modifiers;
        bool otherKey = false;

        bool operator==(const HeldKeys& other) const = default;
    };
    using HeldKeysHandler = std::function<void(const HeldKeys&)>;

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

    // Reports the held keys after every press and every release of a key, in the order they
    // happened, until stopped: a key tapped between two reports of the modifiers still shows as
    // held in one report. Replaces an earlier handler. False when keys cannot be watched here
    // (the handler is then never called).
    virtual bool watchHeldKeys(HeldKeysHandler handler) = 0;
    virtual void stopWatchingHeldKeys() = 0;
    // Asks the desktop which keys are held right now; none when it cannot tell. Reports of keys
    // pressed or let go before the answer that have not been handed out yet are handed to the
    // held-keys handler first, within this call.
    virtual std::optional<HeldKeys> heldKeysNow() = 0;
};
