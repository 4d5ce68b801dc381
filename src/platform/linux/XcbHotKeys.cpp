/*
 * Turns key combinations into grabs on the root window, and X key events back into key-down,
 * key-up and escape deliveries. The first grab opens the connection, reads the key and modifier
 * maps and ties the socket to the event loop; events then come through readPendingEvents, which
 * hands each one with its successor to handleEvent. The list of grabs and the one held key are the
 * state shared by grabbing and event handling. When the key map changes, the tables are rebuilt
 * before the grabs are renewed, because key codes and masks are looked up in them.
 */
#include "XcbHotKeys.h"

#include "XcbScreen.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a member `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <X11/keysym.h>

#include <cstdlib>

namespace {

// The X key symbol for a Qt key; 0 for keys without one here.
xcb_keysym_t keysymOf(Qt::Key key) {
    // Letters give the lower-case symbol, which an unshifted key carries: Key_C is Key_A + 2 and
    // becomes XK_a + 2, XK_c. This test has to come before the ASCII range below, which contains A
    // to Z as well and would give the upper-case symbols.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return XK_a + (key - Qt::Key_A);
    }
    // Both sets of codes run without gaps: Key_F5 is Key_F1 + 4 and becomes XK_F1 + 4, XK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return XK_F1 + (key - Qt::Key_F1);
    }
    // Digits and printable ASCII punctuation share their codes with Latin-1 key symbols.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        return static_cast<xcb_keysym_t>(key);
    }
    switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    // Qt's Key_Enter is the one on the keypad, Key_Return the main one.
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    default: return 0;
    }
}

// CapsLock has a fixed modifier bit, unlike NumLock, whose bit has to be read from the modifier
// map.
constexpr quint16 kLockMask = XCB_MOD_MASK_LOCK;

}  // namespace

XcbHotKeys::XcbHotKeys(SettingsBackend* settings, QByteArray displayName)
    : HotKeys(settings), m_displayName(std::move(displayName)) {}

// The order matters: grabs are given back while the connection still stands, and the notifier goes
// before the socket it watches is closed. The release is done here because this class's ungrab can
// no longer be reached from the base class's destructor.
XcbHotKeys::~XcbHotKeys() {
    releaseAllGrabs();
    m_notifier.reset();
    if (m_keySymbols) {
        xcb_key_symbols_free(m_keySymbols);
    }
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
}

// Does its work once; later calls return at once. A failed attempt leaves m_connection null, so
// the next grab tries again.
bool XcbHotKeys::connect() {
    if (m_connection) {
        return true;
    }
    const std::optional<XcbScreen> screen = XcbScreen::connect(m_displayName);
    if (!screen) {
        return false;
    }
    xcb_connection_t* connection = screen->connection;
    m_connection = connection;
    m_root = screen->root;
    m_keySymbols = xcb_key_symbols_alloc(connection);
    readModifierMapping();
    // The state to compare with when the server announces a new keyboard, see
    // keyboardMappingChanged.
    m_keyboardMaps = keyboardMaps();

    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (xkb && xkb->present) {
        // XKB wants its version agreed on before any other of its requests, so the selection of
        // events and the client flags wait for this reply.
        xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
            connection,
            xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
            nullptr);
        if (use && use->supported) {
            m_hasXkb = true;
            m_xkbFirstEvent = xkb->first_event;
            // An XKB client gets no core mapping events: a layout switch comes as these.
            const auto mapEvents = static_cast<uint16_t>(XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                                         XCB_XKB_EVENT_TYPE_MAP_NOTIFY);
            // Both kinds of event are selected whole by the select-all argument, so the details
            // stay empty.
            xcb_xkb_select_events_details_t details{};
            xcb_xkb_select_events_aux(connection, XCB_XKB_ID_USE_CORE_KBD, mapEvents, 0,
                                      mapEvents, 0, 0, &details);
            // Held keys then repeat as presses only, without a release between them.
            std::free(xcb_xkb_per_client_flags_reply(
                connection,
                xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0,
                                         0),
                nullptr));
        }
        std::free(use);
    }

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                   QSocketNotifier::Read);
    // The notifier is also the context of the connection: once it is destroyed, the lambda with
    // its `this` is not called any more.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readPendingEvents(); });
    return true;
}

// Finds which modifier bits stand for NumLock, Alt and Super, as X leaves the meaning of Mod1 to
// Mod5 to the key map. The reply is a table of eight rows with perModifier key codes each: with
// two per row, Mod2 (row 4) is entries 8 and 9 and gives the bit 1 << 4, 0x10. Key codes are
// translated through m_keySymbols, so that table must be allocated for the current map before this
// is called.
void XcbHotKeys::readModifierMapping() {
    // NumLock gets no fallback below: 0 means that no key has it, and lockVariants then leaves it
    // out.
    m_numLockMask = 0;
    m_altMask = 0;
    m_superMask = 0;
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (reply) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                // Unused places of a row hold key code 0.
                if (keycode == 0) {
                    continue;
                }
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(m_keySymbols, keycode, 0);
                const auto bit = static_cast<quint16>(1u << modifier);
                if (keysym == XK_Num_Lock) {
                    m_numLockMask |= bit;
                } else if (keysym == XK_Alt_L || keysym == XK_Alt_R) {
                    m_altMask |= bit;
                } else if (keysym == XK_Super_L || keysym == XK_Super_R) {
                    m_superMask |= bit;
                }
            }
        }
        std::free(reply);
    }
    // The usual assignment where the map does not say.
    if (m_altMask == 0) {
        m_altMask = XCB_MOD_MASK_1;
    }
    if (m_superMask == 0) {
        m_superMask = XCB_MOD_MASK_4;
    }
}

// Packs both maps into one string of bytes that serves for comparison. Each table follows its row
// width, so the same bytes arranged in rows of another width compare as different. If either reply
// fails, the result is empty.
QByteArray XcbHotKeys::keyboardMaps() const {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // Both ends of the range count: key codes 8 to 255 make 248.
    const auto keycodeCount = static_cast<quint8>(setup->max_keycode - setup->min_keycode + 1);
    // Both requests go out before the first reply is awaited, which saves a round trip.
    const xcb_get_keyboard_mapping_cookie_t keysCookie =
        xcb_get_keyboard_mapping(m_connection, setup->min_keycode, keycodeCount);
    const xcb_get_modifier_mapping_cookie_t modifiersCookie =
        xcb_get_modifier_mapping(m_connection);
    xcb_get_keyboard_mapping_reply_t* keys =
        xcb_get_keyboard_mapping_reply(m_connection, keysCookie, nullptr);
    xcb_get_modifier_mapping_reply_t* modifiers =
        xcb_get_modifier_mapping_reply(m_connection, modifiersCookie, nullptr);
    QByteArray maps;
    if (keys && modifiers) {
        maps.append(static_cast<char>(keys->keysyms_per_keycode));
        // The length counts key symbols, not bytes, hence the factor.
        maps.append(reinterpret_cast<const char*>(xcb_get_keyboard_mapping_keysyms(keys)),
                    xcb_get_keyboard_mapping_keysyms_length(keys) *
                        static_cast<int>(sizeof(xcb_keysym_t)));
        maps.append(static_cast<char>(modifiers->keycodes_per_modifier));
        maps.append(reinterpret_cast<const char*>(xcb_get_modifier_mapping_keycodes(modifiers)),
                    xcb_get_modifier_mapping_keycodes_length(modifiers));
    }
    std::free(keys);
    std::free(modifiers);
    return maps;
}

void XcbHotKeys::keyboardMappingChanged() {
    // The server announces a new keyboard whenever keys come from another device than the last
    // ones (a second keyboard, or XTest after the real one, as after every paste), mostly with
    // the same map. Grabs are renewed only when the map itself changed: between giving a grab
    // back and taking it again, a shortcut pressed goes to the window in front and is lost.
    QByteArray maps = keyboardMaps();
    // An unreadable map comes back empty and counts as changed, so the grabs are renewed rather
    // than left on key codes that may be outdated.
    if (!maps.isEmpty() && maps == m_keyboardMaps) {
        scheduleRead();
        return;
    }
    m_keyboardMaps = std::move(maps);
    // The table caches keys by code; a new one reads the new map on first use.
    xcb_key_symbols_free(m_keySymbols);
    m_keySymbols = xcb_key_symbols_alloc(m_connection);
    readModifierMapping();
    // A key held across the change still sends its release on its old code: its key-up is
    // delivered as usual.
    const quint8 heldKeycode = m_heldKeycode;
    const KeyCombination heldCombination = m_heldCombination;
    renewGrabs();
    m_heldKeycode = heldKeycode;
    m_heldCombination = heldCombination;
    xcb_flush(m_connection);
    scheduleRead();
}

// Shift and Control have fixed bits, Alt and Super those found in the modifier map: Ctrl+Alt with
// Alt on Mod1 gives 0x04 | 0x08 = 0x0c. Used for the masks to grab and for reducing the state of a
// key press to the same bits.
quint16 XcbHotKeys::xModifiers(Qt::KeyboardModifiers modifiers) const {
    quint16 mask = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        mask |= m_altMask;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        mask |= m_superMask;
    }
    return mask;
}

// The lock bits to add to a shortcut's modifiers. With NumLock on Mod2 (0x10) and CapsLock 0x02
// these are 0, 0x02, 0x10 and 0x12, so a shortcut takes four grabs; without a NumLock key it takes
// two.
std::vector<quint16> XcbHotKeys::lockVariants() const {
    std::vector<quint16> variants{0, kLockMask};
    if (m_numLockMask != 0) {
        variants.push_back(m_numLockMask);
        variants.push_back(static_cast<quint16>(m_numLockMask | kLockMask));
    }
    return variants;
}

// All or nothing: the shortcut counts as grabbed when the server accepted each lock variant. After
// a refusal the accepted ones are given back, so that it never works in some lock states and not
// in others.
HotKeys::GrabResult XcbHotKeys::grab(const KeyCombination& combination) {
    if (!connect()) {
        return GrabResult::noDisplay;
    }
    const xcb_keysym_t keysym = keysymOf(combination.key);
    xcb_keycode_t* keycodes =
        keysym == 0 ? nullptr : xcb_key_symbols_get_keycode(m_keySymbols, keysym);
    // The list ends with XCB_NO_SYMBOL; as the first entry it means that no key of the layout
    // types the symbol. The list belongs to the caller, and free takes a null pointer too.
    if (!keycodes || keycodes[0] == XCB_NO_SYMBOL) {
        std::free(keycodes);
        return GrabResult::unsupportedKey;
    }
    // Where several keys carry the symbol, the first one is grabbed.
    const xcb_keycode_t keycode = keycodes[0];
    std::free(keycodes);
    const quint16 modifiers = xModifiers(combination.modifiers);

    std::vector<xcb_void_cookie_t> cookies;
    std::vector<quint16> masks;
    for (const quint16 variant : lockVariants()) {
        masks.push_back(static_cast<quint16>(modifiers | variant));
        // Requests are sent for all variants before any error is awaited. The asynchronous modes
        // keep keyboard and pointer events flowing while the grab is active; a synchronous one
        // would freeze them until this client allowed them again.
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root,
                                               static_cast<quint16>(modifiers | variant), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    GrabResult result = GrabResult::grabbed;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            // The first error decides the result, but the loop goes on, so that the outcome of
            // each request is collected and each error freed.
            if (result == GrabResult::grabbed) {
                result = error->error_code == XCB_ACCESS ? GrabResult::taken
                                                         : GrabResult::unsupportedKey;
            }
            std::free(error);
        }
    }
    if (result != GrabResult::grabbed) {
        // Only this client's own grabs are released, so variants held by others stay theirs.
        for (const quint16 variant : lockVariants()) {
            xcb_ungrab_key(m_connection, keycode, m_root, static_cast<quint16>(modifiers | variant));
        }
        xcb_flush(m_connection);
        scheduleRead();
        return result;
    }
    m_grabs.push_back(Grab{combination, keycode, modifiers, std::move(masks)});
    scheduleRead();
    return GrabResult::grabbed;
}

// Works with the key code and masks stored at grab time, as the server knows the grab by these and
// not by the current map. A combination without a grab is passed over.
void XcbHotKeys::ungrab(const KeyCombination& combination) {
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        if (it->combination != combination) {
            continue;
        }
        for (const quint16 mask : it->masks) {
            xcb_ungrab_key(m_connection, it->keycode, m_root, mask);
        }
        xcb_flush(m_connection);
        if (m_heldKeycode == it->keycode && m_heldCombination == combination) {
            // No key-up is delivered for a shortcut given back while held; the release of its key
            // then finds no held key and is ignored.
            m_heldKeycode = 0;
        }
        // Erasing invalidates the iterator, so the loop must not go on.
        m_grabs.erase(it);
        return;
    }
}

void XcbHotKeys::scheduleRead() {
    // Replies read synchronously may have pulled events into xcb's queue, where the socket
    // notifier does not see them.
    if (m_notifier) {
        // Queued rather than called directly, so that no shortcut is delivered while the caller is
        // still changing grabs. As the notifier is the target, a call still waiting is dropped
        // when it is destroyed.
        QMetaObject::invokeMethod(m_notifier.get(), [this] { readPendingEvents(); },
                                  Qt::QueuedConnection);
    }
}

// Empties the queue before handling anything, because handleEvent needs the following event to
// recognise auto-repeat. Before the first grab there is no connection and nothing to read.
void XcbHotKeys::readPendingEvents() {
    if (!m_connection) {
        return;
    }
    std::vector<xcb_generic_event_t*> events;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        events.push_back(event);
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        handleEvent(events[i], i + 1 < events.size() ? events[i + 1] : nullptr);
    }
    for (xcb_generic_event_t* event : events) {
        std::free(event);
    }
    // A lost connection (the X server ended) leaves the socket readable for ever; stop
    // listening instead of spinning. The grabs died with the connection.
    if (m_connection && xcb_connection_has_error(m_connection) && m_notifier) {
        m_notifier->setEnabled(false);
    }
}

// Keeps key-downs and key-ups in pairs through m_heldKeycode: a matching press sets it, the
// release of the same key clears it, and a press of a second shortcut ends the first.
void XcbHotKeys::handleEvent(const void* rawEvent, const void* rawNext) {
    const auto* event = static_cast<const xcb_generic_event_t*>(rawEvent);
    const auto* next = static_cast<const xcb_generic_event_t*>(rawNext);
    // The top bit marks an event sent through SendEvent and is not part of the type.
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // The second half of an auto-repeat pair, whose release was swallowed below.
        if (m_skipNextPress) {
            m_skipNextPress = false;
            return;
        }
        if (press->detail == m_heldKeycode) {
            return;  // auto-repeat
        }
        // The grab of the held shortcut takes every key until it is let go.
        if (m_heldKeycode != 0 &&
            xcb_key_symbols_get_keysym(m_keySymbols, press->detail, 0) == XK_Escape) {
            // The shortcut stays held, so its key-up still follows when its own key is let go.
            deliver(m_heldCombination, Event::escape);
            return;
        }
        // Drops the lock and mouse button bits: Ctrl+V pressed with NumLock on Mod2 comes with
        // state 0x14, is reduced to 0x04 and matches the grab.
        const quint16 state = press->state & xModifiers(KeyCombination::kModifierMask);
        for (const Grab& grab : m_grabs) {
            if (grab.keycode != press->detail || grab.modifiers != state) {
                continue;
            }
            // The shortcut held so far gets its key-up before the new one gets its key-down, as
            // only one can be held at a time.
            if (m_heldKeycode != 0) {
                const KeyCombination previous = m_heldCombination;
                m_heldKeycode = 0;
                deliver(previous, Event::keyUp);
            }
            m_heldKeycode = grab.keycode;
            m_heldCombination = grab.combination;
            deliver(grab.combination, Event::keyDown);
            return;
        }
    } else if (type == XCB_KEY_RELEASE) {
        const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
        // While the grab lasts, releases of other keys, such as the modifiers, arrive here as
        // well.
        if (release->detail != m_heldKeycode || m_heldKeycode == 0) {
            return;
        }
        // Without detectable auto-repeat a held key sends release and press with one time.
        if (next && (next->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* following = reinterpret_cast<const xcb_key_press_event_t*>(next);
            if (following->detail == release->detail && following->time == release->time) {
                // The key is still down: neither this release nor the press after it is delivered.
                m_skipNextPress = true;
                return;
            }
        }
        // Copied and cleared first, so that code run by the delivery already finds no key held.
        const KeyCombination released = m_heldCombination;
        m_heldKeycode = 0;
        deliver(released, Event::keyUp);
    } else if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        // A changed pointer mapping concerns mouse buttons and leaves the grabs as they are.
        if (mapping->request != XCB_MAPPING_POINTER) {
            keyboardMappingChanged();
        }
    } else if (m_hasXkb && type == m_xkbFirstEvent) {
        // All XKB events share one type number and are told apart by xkbType, which lies at the
        // same place in each; the state event's struct serves just to read it.
        const auto* xkbEvent = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        if (xkbEvent->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY ||
            xkbEvent->xkbType == XCB_XKB_MAP_NOTIFY) {
            keyboardMappingChanged();
        }
    }
}
