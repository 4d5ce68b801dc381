/*
 * Sends a paste keystroke to the X server through XTEST and reports whether that server offers the
 * extension. The two tasks use separate connections. postPasteKeystroke() opens an Xlib connection
 * for one call and closes it on return, while isTrusted() keeps an xcb connection open and reuses
 * the answer it got there for as long as that connection lives. openConnectionAhead() prepares
 * only the second one.
 */
#include "XTestSyntheticInput.h"

#include "PendingXcbScreen.h"
#include "XcbScreen.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Returns null without trying to connect when neither a name nor $DISPLAY is set. The caller owns
// the connection, which closes with the pointer.
DisplayPtr openDisplay(const QByteArray& name) {
    if (name.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return nullptr;
    }
    return DisplayPtr(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()));
}

bool hasXTest(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == True;
}

// Key codes of the modifier keys held down now, those in `wanted` (X modifier map indices)
// excepted.
std::vector<KeyCode> heldModifierKeys(Display* display, const std::vector<int>& wanted) {
    std::vector<KeyCode> held;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) {
        return held;
    }
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (modifier == LockMapIndex ||
            std::find(wanted.cbegin(), wanted.cend(), modifier) != wanted.cend()) {
            continue;  // Caps Lock is a latch, not a held key
        }
        // The map is one flat array with max_keypermod slots per modifier: with 4 slots, Control
        // (index 2) has entries 8 to 11.
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            // A zero code marks an unused slot. The key state has one bit per key code: code 50 is
            // bit 2 of byte 6.
            if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) {
                held.push_back(code);
            }
        }
    }
    XFreeModifiermap(map);
    return held;
}

// A keystroke as X names it: the key's keysym and the modifiers with their map index and the
// keysym of the key that gives them.
struct XKeystroke {
    KeySym key;
    std::vector<std::pair<int, KeySym>> modifiers;
};

XKeystroke xKeystroke(SyntheticInput::PasteKeystroke keystroke) {
    switch (keystroke) {
    case SyntheticInput::PasteKeystroke::controlShiftV:
        return {XK_v, {{ControlMapIndex, XK_Control_L}, {ShiftMapIndex, XK_Shift_L}}};
    case SyntheticInput::PasteKeystroke::shiftInsert:
        return {XK_Insert, {{ShiftMapIndex, XK_Shift_L}}};
    // Leaves the switch for the return below, which thus also gives a value outside the
    // enumeration a result.
    case SyntheticInput::PasteKeystroke::controlV:
        break;
    }
    return {XK_v, {{ControlMapIndex, XK_Control_L}}};
}

}  // namespace

XTestSyntheticInput::XTestSyntheticInput(QByteArray displayName)
    : m_displayName(std::move(displayName)),
      m_pendingTrustConnection(std::make_unique<PendingXcbScreen>(m_displayName)) {}

void XTestSyntheticInput::openConnectionAhead() {
    m_pendingTrustConnection->openAhead();
}

XTestSyntheticInput::~XTestSyntheticInput() {
    disconnectTrustCheck();
}

void XTestSyntheticInput::disconnectTrustCheck() const {
    if (m_trustConnection != nullptr) {
        xcb_disconnect(m_trustConnection);
        m_trustConnection = nullptr;
    }
}

bool XTestSyntheticInput::isTrusted() const {
    if (m_displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        disconnectTrustCheck();
        return false;
    }
    if (m_trustConnection != nullptr) {
        // Nothing is asked on this connection, so nothing but its end can arrive.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_trustConnection)) {
            std::free(event);
        }
        // Checked after the polling, because reading the socket is what reveals that the server
        // has closed it.
        if (xcb_connection_has_error(m_trustConnection) == 0) {
            return m_serverHasXTest;
        }
        disconnectTrustCheck();
    }
    // From here the connection belongs to this function: each path below either disconnects it or
    // stores it in m_trustConnection.
    const std::optional<XcbScreen> screen = m_pendingTrustConnection->take();
    if (!screen) {
        return false;
    }
    static constexpr char kXTest[] = "XTEST";
    xcb_query_extension_reply_t* extension = xcb_query_extension_reply(
        screen->connection, xcb_query_extension(screen->connection, std::strlen(kXTest), kXTest),
        nullptr);
    if (extension == nullptr) {
        xcb_disconnect(screen->connection);
        return false;
    }
    // The connection is kept even when the extension is absent, so later calls return the stored
    // false without asking the server again.
    m_serverHasXTest = extension->present != 0;
    std::free(extension);
    m_trustConnection = screen->connection;
    return m_serverHasXTest;
}

bool XTestSyntheticInput::postPasteKeystroke(PasteKeystroke keystroke) {
    const DisplayPtr display = openDisplay(m_displayName);
    if (!display || !hasXTest(display.get())) {
        return false;
    }
    Display* d = display.get();
    const XKeystroke wanted = xKeystroke(keystroke);
    const KeyCode key = XKeysymToKeycode(d, wanted.key);
    std::vector<KeyCode> modifierKeys;
    std::vector<int> modifierIndices;
    for (const auto& [index, sym] : wanted.modifiers) {
        modifierKeys.push_back(XKeysymToKeycode(d, sym));
        modifierIndices.push_back(index);
    }
    // XKeysymToKeycode gives 0 for a keysym that no key produces. This check comes before the
    // first fake event, so a false result leaves the keyboard state untouched.
    if (key == 0 ||
        std::find(modifierKeys.cbegin(), modifierKeys.cend(), 0) != modifierKeys.cend()) {
        return false;  // a mapping without the key or a modifier: nothing sensible to send
    }
    // Modifiers still held from the user's own shortcut would join the keystroke: a held Alt would
    // turn Ctrl+V into Ctrl+Alt+V.
    for (const KeyCode held : heldModifierKeys(d, modifierIndices)) {
        XTestFakeKeyEvent(d, held, False, CurrentTime);
    }
    for (const KeyCode modifier : modifierKeys) {
        XTestFakeKeyEvent(d, modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    // Released in reverse order, as nested presses: Control down, Shift down, V down, V up, Shift
    // up, Control up.
    for (auto modifier = modifierKeys.crbegin(); modifier != modifierKeys.crend(); ++modifier) {
        XTestFakeKeyEvent(d, *modifier, False, CurrentTime);
    }
    // Wait until the server has the events: the connection closes right after.
    XSync(d, False);
    // True means the server has processed the events, not that an application has pasted anything.
    return true;
}
