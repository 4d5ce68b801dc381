#include "XTestSyntheticInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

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

// Key codes of the modifier keys held down now, Control's own keys excepted.
std::vector<KeyCode> heldModifierKeys(Display* display) {
    std::vector<KeyCode> held;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) {
        return held;
    }
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (modifier == ControlMapIndex || modifier == LockMapIndex) {
            continue;  // Control is wanted; Caps Lock is a latch, not a held key
        }
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) {
                held.push_back(code);
            }
        }
    }
    XFreeModifiermap(map);
    return held;
}

}  // namespace

XTestSyntheticInput::XTestSyntheticInput(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

bool XTestSyntheticInput::isTrusted() const {
    const DisplayPtr display = openDisplay(m_displayName);
    return display && hasXTest(display.get());
}

bool XTestSyntheticInput::postCommandV() {
    const DisplayPtr display = openDisplay(m_displayName);
    if (!display || !hasXTest(display.get())) {
        return false;
    }
    Display* d = display.get();
    const KeyCode v = XKeysymToKeycode(d, XK_v);
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    if (v == 0 || control == 0) {
        return false;  // a keyboard mapping without V or Control: nothing sensible to send
    }
    for (const KeyCode held : heldModifierKeys(d)) {
        XTestFakeKeyEvent(d, held, False, CurrentTime);
    }
    XTestFakeKeyEvent(d, control, True, CurrentTime);
    XTestFakeKeyEvent(d, v, True, CurrentTime);
    XTestFakeKeyEvent(d, v, False, CurrentTime);
    XTestFakeKeyEvent(d, control, False, CurrentTime);
    // Wait until the server has the events: the connection closes right after.
    XSync(d, False);
    return true;
}
