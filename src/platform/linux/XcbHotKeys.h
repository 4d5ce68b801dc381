#pragma once

#include "HotKeys.h"

#include <QByteArray>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

// Global shortcuts on an X11 display: each combination is grabbed on the root window
// (xcb_grab_key) once for every state of NumLock and CapsLock, since the server compares the
// lock modifiers too and a key would die while NumLock is on. A grab another client already
// holds is refused by the server (BadAccess), which is reported as taken.
//
// Key-up comes from the key-release events of the grabbed key; auto-repeat is filtered out
// (XKB detectable auto-repeat where the server has it, else the release/press pair with one
// time stamp), so one press gives exactly one key-down and one key-up. While a grabbed key is
// held the server sends this client every key; an Escape among them is delivered as
// Event::escape of the held shortcut.
//
// Keys are found by their meaning in the current keyboard layout (the V key is the key that
// types "v"); when the layout or key map changes (XKB new-keyboard and map events, or the core
// mapping event without XKB, and the maps read then differ from the last ones), the key table
// and modifier map are read again and every shortcut is grabbed anew. Its own xcb connection
// is opened at first use and kept until destruction; events are read on the main event loop (a
// socket notifier). Needs a QCoreApplication.
// Main thread only.
class XcbHotKeys : public HotKeys {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit XcbHotKeys(SettingsBackend* settings, QByteArray displayName = {});
    ~XcbHotKeys() override;

    // Acts on the key events the server has sent and the event loop has not read yet, as the
    // loop would: for a caller about to queue longer work, which then comes after what a key
    // pressed meanwhile asked for.
    void readPendingEvents();

protected:
    GrabResult grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;

private:
    struct Grab {
        KeyCombination combination;
        quint8 keycode = 0;
        quint16 modifiers = 0;  // X modifier mask without lock bits
        // The masks grabbed (modifiers with each state of the lock keys at grab time): the
        // lock keys' bits may differ once the key map changed.
        std::vector<quint16> masks;
    };

    bool connect();
    void readModifierMapping();
    // The key map and modifier map as the server has them now; empty when unreadable.
    QByteArray keyboardMaps() const;
    // The server announced a new keyboard or key map: where the maps differ from the last ones,
    // reads keys and modifiers anew and grabs every shortcut again.
    void keyboardMappingChanged();
    quint16 xModifiers(Qt::KeyboardModifiers modifiers) const;
    std::vector<quint16> lockVariants() const;
    void scheduleRead();
    // Both are xcb events; `next` is the one after `event` in the same read, or null.
    void handleEvent(const void* event, const void* next);

    QByteArray m_displayName;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    _XCBKeySymbols* m_keySymbols = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;

    quint16 m_numLockMask = 0;
    quint16 m_altMask = 0;
    quint16 m_superMask = 0;

    // The maps the grabs were made for (keyboardMaps()).
    QByteArray m_keyboardMaps;

    bool m_hasXkb = false;
    quint8 m_xkbFirstEvent = 0;

    std::vector<Grab> m_grabs;
    // The grabbed key now held down, by key code; 0 when none.
    quint8 m_heldKeycode = 0;
    KeyCombination m_heldCombination;
    bool m_skipNextPress = false;
};
