#pragma once

// Another X client asking a selection's owner for one target, as a program that pastes does:
// over an xcb connection and into a window of its own. Runs the Qt event loop while it waits,
// so the owner may be this very process. Needs a display (tests/support/X11TestSupport.h).
// Link PkgConfig::XCB.

#include "X11TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

class XcbSelectionRequester {
public:
    // The owner's answer to one request.
    struct Answer {
        // Whether a SelectionNotify came within the time asked for.
        bool answered = false;
        // Whether it named no property: the owner cannot give the target.
        bool refused = false;
        // The bytes of the property it named; none when that property was never written.
        std::optional<QByteArray> data;
        // From the request to the SelectionNotify (or to the time limit).
        qint64 milliseconds = 0;
    };

    // `selection`: "CLIPBOARD" or "PRIMARY".
    explicit XcbSelectionRequester(const QByteArray& selection = QByteArrayLiteral("CLIPBOARD"))
        : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_EVENT_MASK, &events);
        m_selection = atom(selection);
        m_property = atom(QByteArrayLiteral("TAVRIN_TEST_ANSWER"));
        xcb_flush(m_connection);
    }
    ~XcbSelectionRequester() { xcb_disconnect(m_connection); }

    XcbSelectionRequester(const XcbSelectionRequester&) = delete;
    XcbSelectionRequester& operator=(const XcbSelectionRequester&) = delete;

    bool isConnected() const { return m_window != 0 && m_selection != 0; }

    // Asks for `target` and waits up to `timeoutMs` for the owner's answer.
    Answer ask(const QByteArray& target, int timeoutMs = 6000) {
        Answer answer;
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_convert_selection(m_connection, m_window, m_selection, atom(target), m_property,
                              XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        QElapsedTimer clock;
        clock.start();
        std::optional<xcb_atom_t> property;
        runEventsUntil(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                    if ((event->response_type & ~0x80) == XCB_SELECTION_NOTIFY) {
                        property =
                            reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
                    }
                    std::free(event);
                }
                return property.has_value();
            },
            timeoutMs);
        answer.milliseconds = clock.elapsed();
        answer.answered = property.has_value();
        answer.refused = property == xcb_atom_t(XCB_NONE);
        if (answer.answered && !answer.refused) {
            answer.data = propertyData(*property);
        }
        return answer;
    }

    // The targets the owner lists under TARGETS, by name; empty when it gives none.
    QList<QByteArray> targets() {
        QList<QByteArray> names;
        const Answer answer = ask(QByteArrayLiteral("TARGETS"));
        if (!answer.data) {
            return names;
        }
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(answer.data->constData());
        for (qsizetype i = 0; i < answer.data->size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
            names.append(atomName(atoms[i]));
        }
        return names;
    }

private:
    template <typename Reply>
    using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

    xcb_atom_t atom(const QByteArray& name) {
        const ReplyPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, name.size(), name.constData()),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    QByteArray atomName(xcb_atom_t atom) {
        const ReplyPtr<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr),
            &std::free);
        if (!reply) {
            return {};
        }
        return QByteArray(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    }

    // The property's whole content (no INCR: the tests' data is small); none when absent.
    std::optional<QByteArray> propertyData(xcb_atom_t property) {
        const ReplyPtr<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 1, m_window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
                                   nullptr),
            &std::free);
        if (!reply || reply->type == XCB_NONE) {
            return std::nullopt;
        }
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return QByteArray(bytes, xcb_get_property_value_length(reply.get()));  // in bytes
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_property = 0;
};
