/*
 * Asks the X server for atoms by name and for names by atom, waiting for each reply; names learned
 * once are answered from a table without a round trip.
 */
#include "XcbAtoms.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Replies from xcb are allocated with malloc, so free has to release them.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

quint32 XcbAtoms::intern(const char* name) const {
    // The 0 (only_if_exists) lets the server create an atom that does not exist yet.
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection,
                              xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : quint32(XCB_ATOM_NONE);
}

QByteArray XcbAtoms::name(quint32 atom) {
    const auto known = m_names.constFind(atom);
    if (known != m_names.cend()) {
        return *known;
    }
    const ReplyPtr<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr),
        &std::free);
    if (!reply) {
        return {};
    }
    // The name in the reply has no closing null, so its length must be passed.
    const QByteArray name(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    m_names.insert(atom, name);
    return name;
}
