#pragma once

// Key presses for the benchmarks, sent through XTest as a keyboard would.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

// Key presses through XTest on the benchmark's own connection; each returns once the server
// has them.
class XTestKeys {
public:
    explicit XTestKeys(Display* display) : m_display(display) {}

    void press(std::initializer_list<KeySym> keys) {
        for (KeySym key : keys) {
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        }
        XSync(m_display, False);
    }
    void release(std::initializer_list<KeySym> keys) {
        std::vector<KeySym> reversed(keys);
        std::reverse(reversed.begin(), reversed.end());
        for (KeySym key : reversed) {
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        }
        XSync(m_display, False);
    }

private:
    Display* m_display;
};
