#include "XInput2KeyWatcher.h"

#include <QScopeGuard>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

// Xlib names event types with macros that clash with ordinary names.
#undef KeyPress
#undef KeyRelease

XInput2KeyWatcher::XInput2KeyWatcher(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

void XInput2KeyWatcher::openConnectionAhead() {
    if (m_display || m_opening.valid()) {
        return;
    }
    if (!m_displayName.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")) {
        m_opening = std::async(std::launch::async, [name = m_displayName] { return open(name); });
    }
}

XInput2KeyWatcher::~XInput2KeyWatcher() {
    stop();
    stopWatchingHeldKeys();
    m_notifier.reset();
    if (m_opening.valid()) {
        if (const Opened unused = m_opening.get(); unused.display) {
            XCloseDisplay(unused.display);
        }
    }
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

XInput2KeyWatcher::Opened XInput2KeyWatcher::open(const QByteArray& displayName) {
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display) {
        return {};
    }
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)) {
        XCloseDisplay(display);
        return {nullptr, 0, StartResult::notSupported};
    }
    // Raw events exist since 2.0; from 2.1 on they are delivered even while another client
    // holds a grab, so ask for 2.2 and accept what the server offers from 2.0.
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        return {nullptr, 0, StartResult::notSupported};
    }
    return {display, opcode, StartResult::watching};
}

KeyWatcher::StartResult XInput2KeyWatcher::connect() {
    if (m_display) {
        return StartResult::watching;
    }
    Opened opened;
    if (m_opening.valid()) {
        opened = m_opening.get();
    }
    if (!opened.display) {
        opened = open(m_displayName);
    }
    if (!opened.display) {
        return opened.result;
    }
    m_display = opened.display;
    m_xiOpcode = opened.xiOpcode;
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display),
                                                   QSocketNotifier::Read);
    m_notifier->setEnabled(false);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readEvents(); });
    return StartResult::watching;
}

KeyWatcher::StartResult XInput2KeyWatcher::start(Handler handler) {
    if (const StartResult result = connect(); result != StartResult::watching) {
        m_handler = nullptr;
        return result;
    }
    if (!m_handler) {
        beginWatch();
    }
    m_handler = std::move(handler);
    return StartResult::watching;
}

void XInput2KeyWatcher::stop() {
    if (!m_handler) {
        return;
    }
    m_handler = nullptr;
    endWatchIfIdle();
}

bool XInput2KeyWatcher::watchHeldKeys(HeldKeysHandler handler) {
    if (connect() != StartResult::watching) {
        m_heldKeysHandler = nullptr;
        return false;
    }
    if (!m_heldKeysHandler) {
        beginWatch();
    }
    m_heldKeysHandler = std::move(handler);
    return true;
}

void XInput2KeyWatcher::stopWatchingHeldKeys() {
    if (!m_heldKeysHandler) {
        return;
    }
    m_heldKeysHandler = nullptr;
    endWatchIfIdle();
}

std::optional<KeyWatcher::HeldKeys> XInput2KeyWatcher::heldKeysNow() {
    if (connect() != StartResult::watching) {
        return std::nullopt;
    }
    const std::array<bool, 256> down = queryKeymap();
    // The query is a round trip: every key event the server sent before its answer now waits
    // in Xlib's queue, where the socket notifier no longer sees it. Those reports go out first,
    // so a key pressed and let go again while the caller waited is not missed.
    if (!m_reading && m_notifier && m_notifier->isEnabled()) {
        readEvents();
    }
    return heldKeys(down);
}

std::array<bool, 256> XInput2KeyWatcher::queryKeymap() const {
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    std::array<bool, 256> down{};
    for (int code = 0; code < 256; ++code) {
        down[code] = (keys[code / 8] >> (code % 8)) & 1;
    }
    return down;
}

void XInput2KeyWatcher::beginWatch() {
    if (m_handler || m_heldKeysHandler) {
        return;  // already reading for the other watch
    }
    // A fresh watch: forget events still queued from an earlier one and take the keys that are
    // down right now, so a modifier held since before the start counts.
    XSync(m_display, True);
    m_keyDown = queryKeymap();
    selectRawKeyEvents(true);
    m_notifier->setEnabled(true);
}

void XInput2KeyWatcher::endWatchIfIdle() {
    if (m_handler || m_heldKeysHandler) {
        return;
    }
    m_notifier->setEnabled(false);
    selectRawKeyEvents(false);
}

void XInput2KeyWatcher::selectRawKeyEvents(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask;
    // Master devices only: each key then arrives once, whichever keyboard (or XTest) sent it.
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    XFlush(m_display);
}

void XInput2KeyWatcher::readEvents() {
    // Xlib may already hold events it read during an earlier request, so drain its queue, not
    // just what the socket announced.
    m_reading = true;
    const auto done = qScopeGuard([this] { m_reading = false; });
    while (m_display && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode) {
            continue;
        }
        if (!XGetEventData(m_display, &event.xcookie)) {
            continue;
        }
        const int type = event.xcookie.evtype;
        int keycode = -1;
        if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
            keycode = static_cast<const XIRawEvent*>(event.xcookie.data)->detail;
        }
        XFreeEventData(m_display, &event.xcookie);
        if (keycode >= 0 && keycode < 256 && (m_handler || m_heldKeysHandler)) {
            handleRawKey(type == XI_RawKeyPress, keycode);
        }
    }
}

void XInput2KeyWatcher::handleRawKey(bool isPress, int keycode) {
    if (!isPress) {
        m_keyDown[keycode] = false;
    } else if (m_handler) {
        // The modifiers held before this key went down, as X itself reports them with a press.
        const KeyPress press{keyOf(keycode), heldKeys(m_keyDown).modifiers};
        m_keyDown[keycode] = true;
        // A copy: the handler may stop this watch or start another, replacing m_handler.
        const Handler handler = m_handler;
        handler(press);
    } else {
        m_keyDown[keycode] = true;
    }
    if (m_heldKeysHandler) {
        const HeldKeysHandler handler = m_heldKeysHandler;
        handler(heldKeys(m_keyDown));
    }
}

KeyWatcher::HeldKeys XInput2KeyWatcher::heldKeys(const std::array<bool, 256>& down) const {
    HeldKeys held;
    for (int code = 0; code < 256; ++code) {
        if (!down[code]) {
            continue;
        }
        if (const Qt::KeyboardModifiers modifier = modifierOf(code); modifier != Qt::NoModifier) {
            held.modifiers |= modifier;
            continue;
        }
        const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(code), 0, 0);
        if (sym != XK_Caps_Lock && sym != XK_Num_Lock && sym != XK_Shift_Lock) {
            held.otherKey = true;
        }
    }
    return held;
}

Qt::Key XInput2KeyWatcher::keyOf(int keycode) const {
    const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(keycode), 0, 0);
    if (sym >= XK_a && sym <= XK_z) {
        return static_cast<Qt::Key>(Qt::Key_A + (sym - XK_a));
    }
    if (sym >= XK_A && sym <= XK_Z) {
        return static_cast<Qt::Key>(Qt::Key_A + (sym - XK_A));
    }
    if (sym >= XK_0 && sym <= XK_9) {
        return static_cast<Qt::Key>(Qt::Key_0 + (sym - XK_0));
    }
    if (sym == XK_Insert) {
        return Qt::Key_Insert;  // Shift+Insert pastes
    }
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers XInput2KeyWatcher::modifierOf(int keycode) const {
    switch (XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(keycode), 0, 0)) {
    case XK_Shift_L:
    case XK_Shift_R:
        return Qt::ShiftModifier;
    case XK_Control_L:
    case XK_Control_R:
        return Qt::ControlModifier;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return Qt::AltModifier;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}
