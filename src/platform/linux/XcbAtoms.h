#pragma once

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

struct xcb_connection_t;

// The atoms of one X connection: interned by name, and named. Names are remembered, as a
// selection request names its target and property by atom and the same few come again.
class XcbAtoms {
public:
    explicit XcbAtoms(xcb_connection_t* connection = nullptr) : m_connection(connection) {}

    // XCB_ATOM_NONE when the server gives no answer.
    quint32 intern(const char* name) const;
    // Empty when the server gives no answer; not remembered then, as such a failure may pass.
    QByteArray name(quint32 atom);

private:
    xcb_connection_t* m_connection;
    QHash<quint32, QByteArray> m_names;
};
