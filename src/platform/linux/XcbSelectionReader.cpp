#include "XcbSelectionReader.h"

#include "XcbScreen.h"

#include <QHash>
#include <QSet>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;
using XcbEvent = XcbReply<xcb_generic_event_t>;

// Largest list of targets taken from an owner: 16,384 atoms.
constexpr qint64 kMaxTargetsBytes = 64 * 1024;

// Most room set aside at the start of a chunked transfer; beyond it the buffer grows as needed.
constexpr qint64 kMaxReservedBytes = 64 * 1024 * 1024;

// Reads of one request when new owners keep taking the selection during them.
constexpr int kMostReadsPerRequest = 3;
// How often one read asks who owns the selection while the owner changes under the question.
constexpr int kMostOwnerQuestions = 3;

// The property of the reader's window that owners write the converted data into.
constexpr char kPropertyName[] = "TAVRIN_SELECTION";

void diagnose(const QString& line) {
    std::fprintf(stderr, "Tavrin: %s\n", line.toUtf8().constData());
}

}  // namespace

class XcbSelectionReader::Worker {
public:
    Worker(const QByteArray& displayName, const QByteArray& selection,
           std::chrono::milliseconds answerTimeout, Clock clock);
    ~Worker();

    bool isConnected() const { return m_connection != nullptr; }
    void enqueue(const Clipboard::FormatLimits& limits, Clipboard::ReadHandler onRead);

private:
    struct Request {
        Clipboard::FormatLimits limits;
        Clipboard::ReadHandler onRead;
    };
    // How the conversion of one target ended.
    enum class Outcome { read, unreadable, overLimit, timedOut, stopped };
    struct Transfer {
        Outcome outcome = Outcome::unreadable;
        QByteArray bytes;
    };
    struct PropertyInfo {
        xcb_atom_t type = XCB_ATOM_NONE;
        qint64 size = 0;  // bytes
    };

    void run();
    Clipboard::Content readContent(const Clipboard::FormatLimits& limits);
    // The formats of the owner's copy; readContent() without the owner and the copy's number.
    // Stops before the next request once an owner other than the one read when
    // `ownersSetAtStart` owners had been set took the selection.
    Clipboard::Content readFormats(const Clipboard::FormatLimits& limits, quint64 ownersSetAtStart);
    // Counts the owner changes the server has sent so far; says whether an owner was set since
    // `ownersSetAtStart`. Other events are stale between transfers.
    bool newOwnerSince(quint64 ownersSetAtStart);
    // Whether the owner this read asks left the selection (its window or its connection went,
    // or it gave the selection up) with no other owner between: its answers will not come.
    bool askedOwnerLeft() const {
        return m_ownersSet == m_askedOwnersSet && m_ownersLeft != m_askedOwnersLeft;
    }
    // Counts `event` when it is the server's notice of a change of the selection's owner (a
    // new owner, or the owner leaving); says whether it was such a notice.
    bool countOwnerChange(const xcb_generic_event_t& event);
    Transfer convert(xcb_atom_t target, qint64 limit);
    // The chunks of an INCR transfer, each within the answer time limit, all before `end`.
    Transfer receiveIncremental(qint64 announced, qint64 limit, TimePoint end);
    // The next event for this connection; none when `deadline` passed, the owner asked left,
    // the reader is stopping or the connection broke.
    XcbEvent nextEvent(TimePoint deadline);
    std::optional<PropertyInfo> propertyInfo();
    // Appends the first `size` bytes of the property to `into` and deletes the property.
    void takeProperty(qint64 size, QByteArray& into);
    void deleteProperty();
    QList<QByteArray> atomNames(const std::vector<xcb_atom_t>& atoms);
    xcb_atom_t intern(const char* name);
    void makeWindow();
    // After a transfer given up midway: whatever the owner still sends goes to a window no
    // later read looks at.
    void replaceWindow();
    bool stopping() const { return m_stopping.load(); }
    void wake();
    void clearWake();

    const std::chrono::milliseconds m_answerTimeout;
    const Clock m_clock;  // counts the answer limits
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_selectionAtom = XCB_ATOM_NONE;
    QString m_selectionLabel;  // the selection as diagnostics name it
    xcb_atom_t m_targetsAtom = XCB_ATOM_NONE;
    xcb_atom_t m_incrAtom = XCB_ATOM_NONE;
    xcb_atom_t m_propertyAtom = XCB_ATOM_NONE;
    QHash<xcb_atom_t, QByteArray> m_atomNames;  // atoms never change their name on a server
    // The response type of XFixes' selection notices; 0 without the extension: copies stay
    // unnumbered.
    std::uint8_t m_ownerChangeEvent = 0;
    // Owner changes counted since the reader started, in the order the server made them (the
    // number of the copy the latest counted event belongs to), and how many of them set a new
    // owner. Reader's thread only, once it runs.
    quint64 m_ownerChanges = 0;
    quint64 m_ownersSet = 0;
    quint64 m_ownersLeft = 0;  // of the changes, those that left the selection without an owner
    // The counts when the owner a read asks was found.
    quint64 m_askedOwnersSet = 0;
    quint64 m_askedOwnersLeft = 0;
    // The ownership the latest counted event began; none after one that left no owner.
    std::optional<Clipboard::Ownership> m_ownership;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::deque<Request> m_queue;  // guarded by m_mutex
    std::thread m_thread;
};

XcbSelectionReader::Worker::Worker(const QByteArray& displayName, const QByteArray& selection,
                                   std::chrono::milliseconds answerTimeout, Clock clock)
    : m_answerTimeout(answerTimeout),
      m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)),
      m_selectionLabel(selection == "CLIPBOARD" ? QStringLiteral("Zwischenablage")
                                                : QStringLiteral("Auswahl ") +
                                                      QString::fromLatin1(selection)) {
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return;
    }
    const std::optional<XcbScreen> screen = XcbScreen::connect(displayName);
    if (!screen) {
        return;
    }
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        xcb_disconnect(screen->connection);
        return;
    }
    m_connection = screen->connection;
    m_root = screen->root;
    m_selectionAtom = intern(selection.constData());
    m_targetsAtom = intern("TARGETS");
    m_incrAtom = intern("INCR");
    m_propertyAtom = intern(kPropertyName);
    m_ownerChangeEvent = screen->watchSelectionOwner(m_selectionAtom).value_or(0);
    makeWindow();
    xcb_flush(m_connection);
    m_thread = std::thread([this] { run(); });
}

XcbSelectionReader::Worker::~Worker() {
    if (m_thread.joinable()) {
        m_stopping = true;
        wake();
        m_thread.join();
    }
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);  // takes the window with it
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void XcbSelectionReader::Worker::enqueue(const Clipboard::FormatLimits& limits,
                                         Clipboard::ReadHandler onRead) {
    if (m_connection == nullptr) {
        onRead(Clipboard::Content());
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(Request{limits, std::move(onRead)});
    }
    wake();
}

void XcbSelectionReader::Worker::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void XcbSelectionReader::Worker::clearWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_wakeFd, &count, sizeof count);
}

void XcbSelectionReader::Worker::run() {
    for (;;) {
        std::optional<Request> request;
        {
            const std::lock_guard lock(m_mutex);
            if (stopping()) {
                return;
            }
            if (!m_queue.empty()) {
                request = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        if (!request) {
            // Events left over from earlier transfers mean nothing any more; owner changes
            // number the copies.
            while (XcbEvent stale{xcb_poll_for_event(m_connection)}) {
                countOwnerChange(*stale);
            }
            // A broken connection stays readable; then only a new request or the end wakes.
            const bool broken = xcb_connection_has_error(m_connection) != 0;
            pollfd fds[2] = {{m_wakeFd, POLLIN, 0},
                             {xcb_get_file_descriptor(m_connection), POLLIN, 0}};
            ::poll(fds, broken ? 1 : 2, -1);
            clearWake();
            continue;
        }
        Clipboard::Content content = readContent(request->limits);
        if (stopping()) {
            return;
        }
        request->onRead(std::move(content));
    }
}

bool XcbSelectionReader::Worker::countOwnerChange(const xcb_generic_event_t& event) {
    if (m_ownerChangeEvent == 0 || (event.response_type & 0x7f) != m_ownerChangeEvent) {
        return false;
    }
    const auto& notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notice.selection == m_selectionAtom) {
        ++m_ownerChanges;
        m_ownership.reset();
        if (notice.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
            notice.owner != XCB_WINDOW_NONE) {
            ++m_ownersSet;
            m_ownership = Clipboard::Ownership{notice.owner, notice.selection_timestamp};
        } else {
            ++m_ownersLeft;
        }
    }
    return true;
}

Clipboard::Content XcbSelectionReader::Worker::readContent(const Clipboard::FormatLimits& limits) {
    for (int attempt = 1;; ++attempt) {
        XcbReply<xcb_get_selection_owner_reply_t> owner;
        // The server sent its notices of the changes it made before the answer ahead of it, so
        // they are all in the queue now. The connection may have read notices of later changes
        // together with the answer, though: when the newest notice names another owner than
        // the answer, the answer is older than what the notices say, and it is asked for again.
        // No transfer is under way: other events are stale.
        for (int question = 1; question <= kMostOwnerQuestions; ++question) {
            owner.reset(xcb_get_selection_owner_reply(
                m_connection, xcb_get_selection_owner(m_connection, m_selectionAtom), nullptr));
            while (XcbEvent event{xcb_poll_for_queued_event(m_connection)}) {
                countOwnerChange(*event);
            }
            if (!owner || !m_ownership || m_ownership->owner == owner->owner) {
                break;
            }
        }
        const quint64 copyNumber = m_ownerChanges;
        const quint64 ownersSetBefore = m_ownersSet;
        m_askedOwnersSet = m_ownersSet;
        m_askedOwnersLeft = m_ownersLeft;
        std::optional<Clipboard::Ownership> ownership;
        if (owner && m_ownership && m_ownership->owner == owner->owner) {
            ownership = m_ownership;
        }
        Clipboard::Content content;
        if (owner && owner->owner != XCB_WINDOW_NONE) {
            content = readFormats(limits, ownersSetBefore);
        }
        if (stopping()) {
            return content;
        }
        // An owner that leaves once it has answered (or half way, when the rest of its formats
        // fail) leaves what it answered: its copy. A new owner before the last answer may have
        // answered some of the formats, so the new copy is read from the start; a clipboard
        // that changes faster than it can be read gets an unnumbered content after a few reads
        // rather than holding the reader for ever.
        if (m_ownersSet == ownersSetBefore) {
            if (m_ownerChangeEvent != 0) {
                content.copyNumber = copyNumber;
                content.ownership = ownership;
            }
            return content;
        }
        if (attempt == kMostReadsPerRequest) {
            return content;
        }
    }
}

bool XcbSelectionReader::Worker::newOwnerSince(quint64 ownersSetAtStart) {
    while (XcbEvent event{xcb_poll_for_event(m_connection)}) {
        countOwnerChange(*event);
    }
    return m_ownersSet != ownersSetAtStart;
}

Clipboard::Content XcbSelectionReader::Worker::readFormats(const Clipboard::FormatLimits& limits,
                                                           quint64 ownersSetAtStart) {
    Clipboard::Content content;
    // A request reaches whoever owns the selection when the server gets to it. Once another
    // owner has taken it, the formats the first one offered are asked for no more: a program
    // that serves its copy once (and leaves) would spend it on a request the read throws away
    // when it starts again on the new copy.
    if (newOwnerSince(ownersSetAtStart)) {
        return content;
    }
    const Transfer targets = convert(m_targetsAtom, kMaxTargetsBytes);
    if (targets.outcome == Outcome::timedOut) {
        diagnose((m_selectionLabel + QStringLiteral(": keine Formatliste innerhalb von %1 ms"))
                     .arg(m_answerTimeout.count()));
    }
    if (targets.outcome != Outcome::read) {
        return content;
    }
    std::vector<xcb_atom_t> atoms(static_cast<std::size_t>(targets.bytes.size()) /
                                  sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), targets.bytes.constData(), atoms.size() * sizeof(xcb_atom_t));
    const QList<QByteArray> names = atomNames(atoms);

    // The target each format is read from: the first that stands for it, unless the owner also
    // offers the format under its own name.
    QHash<QString, xcb_atom_t> sources;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const QByteArray& name = names.at(static_cast<qsizetype>(i));
        const QString format = XcbSelectionReader::formatForTarget(name);
        if (format.isEmpty()) {
            continue;
        }
        if (!content.types.contains(format)) {
            content.types.append(format);
            sources.insert(format, atoms[i]);
        } else if (format.toUtf8() == name) {
            sources.insert(format, atoms[i]);
        }
    }

    for (const QString& format : std::as_const(content.types)) {
        const std::optional<qint64> limit = Clipboard::limitFor(limits, format);
        if (!limit) {
            continue;
        }
        if (newOwnerSince(ownersSetAtStart) || askedOwnerLeft()) {
            return content;
        }
        const xcb_atom_t target = sources.value(format);
        const Transfer transfer = convert(target, *limit);
        switch (transfer.outcome) {
        case Outcome::read: {
            // STRING is Latin-1; the program's texts are UTF-8.
            const QByteArray bytes = target == XCB_ATOM_STRING
                                         ? QString::fromLatin1(transfer.bytes).toUtf8()
                                         : transfer.bytes;
            // An empty answer cannot be told from a failed one.
            if (!bytes.isEmpty()) {
                content.data.insert(format, bytes);
            }
            break;
        }
        case Outcome::overLimit:
            content.overLimitTypes.append(format);
            diagnose((m_selectionLabel +
                      QStringLiteral(": %1 ist größer als %2 Bytes, nicht übernommen"))
                         .arg(format)
                         .arg(*limit));
            break;
        case Outcome::timedOut:
            diagnose((m_selectionLabel +
                      QStringLiteral(": %1 kam nicht, keine Antwort innerhalb von %2 ms oder "
                                     "länger als %3 s in allem"))
                         .arg(format)
                         .arg(m_answerTimeout.count())
                         .arg(kMostTransferTime.count()));
            break;
        case Outcome::stopped:
            return content;
        case Outcome::unreadable:
            break;
        }
    }
    return content;
}

XcbSelectionReader::Worker::Transfer XcbSelectionReader::Worker::convert(xcb_atom_t target,
                                                                         qint64 limit) {
    const TimePoint start = m_clock();
    const TimePoint deadline = start + m_answerTimeout;
    xcb_convert_selection(m_connection, m_window, m_selectionAtom, target, m_propertyAtom,
                          XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    for (;;) {
        const XcbEvent event = nextEvent(deadline);
        if (!event) {
            if (stopping()) {
                return {Outcome::stopped, {}};
            }
            replaceWindow();
            return {askedOwnerLeft() ? Outcome::unreadable : Outcome::timedOut, {}};
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
            continue;
        }
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->requestor != m_window || notify->selection != m_selectionAtom ||
            notify->target != target) {
            continue;
        }
        if (notify->property == XCB_ATOM_NONE) {
            return {Outcome::unreadable, {}};  // the owner refused this target
        }
        break;
    }

    const std::optional<PropertyInfo> info = propertyInfo();
    if (!info || info->type == XCB_ATOM_NONE) {
        return {Outcome::unreadable, {}};
    }
    if (info->type == m_incrAtom) {
        // The value is a lower bound of the size; deleting it starts the transfer.
        QByteArray value;
        takeProperty(info->size, value);
        quint32 announced = 0;
        if (value.size() >= static_cast<qsizetype>(sizeof announced)) {
            std::memcpy(&announced, value.constData(), sizeof announced);
        }
        return receiveIncremental(announced, limit, start + kMostTransferTime);
    }
    if (info->size > limit) {
        deleteProperty();
        return {Outcome::overLimit, {}};
    }
    Transfer transfer{Outcome::read, {}};
    takeProperty(info->size, transfer.bytes);
    return transfer;
}

XcbSelectionReader::Worker::Transfer XcbSelectionReader::Worker::receiveIncremental(
    qint64 announced, qint64 limit, TimePoint end) {
    bool overLimit = announced > limit;
    QByteArray bytes;
    if (!overLimit) {
        // Owners often announce nothing. Room for the whole limit at once spares the copies of
        // a growing buffer, which would double the peak; untouched room costs no memory.
        bytes.reserve(static_cast<qsizetype>(std::min(limit, kMaxReservedBytes)));
    }
    TimePoint deadline = std::min(m_clock() + m_answerTimeout, end);
    for (;;) {
        const XcbEvent event = nextEvent(deadline);
        if (!event) {
            if (stopping()) {
                return {Outcome::stopped, {}};
            }
            replaceWindow();
            if (overLimit) {
                return {Outcome::overLimit, {}};
            }
            return {askedOwnerLeft() ? Outcome::unreadable : Outcome::timedOut, {}};
        }
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            continue;
        }
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (change->window != m_window || change->atom != m_propertyAtom ||
            change->state != XCB_PROPERTY_NEW_VALUE) {
            continue;
        }
        const std::optional<PropertyInfo> chunk = propertyInfo();
        if (!chunk) {
            replaceWindow();
            return {Outcome::unreadable, {}};
        }
        if (chunk->size == 0) {  // the end
            deleteProperty();
            if (overLimit) {
                return {Outcome::overLimit, {}};
            }
            bytes.squeeze();
            return {Outcome::read, bytes};
        }
        if (!overLimit && bytes.size() + chunk->size > limit) {
            overLimit = true;
            bytes = QByteArray();
        }
        if (overLimit) {
            // Unread; deleting asks the owner for the next chunk.
            deleteProperty();
        } else {
            takeProperty(chunk->size, bytes);
        }
        // The owner's time for the next chunk runs from the request for it.
        deadline = std::min(m_clock() + m_answerTimeout, end);
    }
}

XcbEvent XcbSelectionReader::Worker::nextEvent(TimePoint deadline) {
    for (;;) {
        if (stopping()) {
            return {};
        }
        if (XcbEvent event{xcb_poll_for_event(m_connection)}) {
            if (!countOwnerChange(*event)) {
                return event;
            }
            // An owner that left answers no more; the wait for it ends here, not at its limit.
            if (askedOwnerLeft()) {
                return {};
            }
            continue;
        }
        if (xcb_connection_has_error(m_connection) != 0) {
            return {};
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock()).count();
        if (left <= 0) {
            return {};
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                         {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if ((fds[1].revents & POLLIN) != 0) {
            clearWake();  // a new request waits in the queue; only the end matters here
        }
    }
}

std::optional<XcbSelectionReader::Worker::PropertyInfo>
XcbSelectionReader::Worker::propertyInfo() {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_window, m_propertyAtom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         0),
        nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return PropertyInfo{reply->type, reply->bytes_after};
}

void XcbSelectionReader::Worker::takeProperty(qint64 size, QByteArray& into) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 1, m_window, m_propertyAtom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         static_cast<std::uint32_t>((size + 3) / 4)),
        nullptr));
    if (!reply) {
        return;
    }
    if (reply->bytes_after != 0) {
        deleteProperty();  // the server deletes only a property read to its end
    }
    into.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                std::min<qint64>(size, xcb_get_property_value_length(reply.get())));
}

void XcbSelectionReader::Worker::deleteProperty() {
    xcb_delete_property(m_connection, m_window, m_propertyAtom);
    xcb_flush(m_connection);
}

QList<QByteArray> XcbSelectionReader::Worker::atomNames(const std::vector<xcb_atom_t>& atoms) {
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (const xcb_atom_t atom : atoms) {
        if (!m_atomNames.contains(atom) &&
            std::none_of(asked.cbegin(), asked.cend(),
                         [atom](const auto& entry) { return entry.first == atom; })) {
            asked.emplace_back(atom, xcb_get_atom_name(m_connection, atom));
        }
    }
    for (const auto& [atom, cookie] : asked) {
        const XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        m_atomNames.insert(atom, reply ? QByteArray(xcb_get_atom_name_name(reply.get()),
                                                    xcb_get_atom_name_name_length(reply.get()))
                                       : QByteArray());
    }
    QList<QByteArray> names;
    names.reserve(static_cast<qsizetype>(atoms.size()));
    for (const xcb_atom_t atom : atoms) {
        names.append(m_atomNames.value(atom));
    }
    return names;
}

xcb_atom_t XcbSelectionReader::Worker::intern(const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

void XcbSelectionReader::Worker::makeWindow() {
    m_window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
}

void XcbSelectionReader::Worker::replaceWindow() {
    xcb_destroy_window(m_connection, m_window);
    makeWindow();
    xcb_flush(m_connection);
}

XcbSelectionReader::XcbSelectionReader(const QByteArray& displayName,
                                       std::chrono::milliseconds answerTimeout,
                                       const QByteArray& selection, Clock clock)
    : m_worker(
          std::make_unique<Worker>(displayName, selection, answerTimeout, std::move(clock))) {}

XcbSelectionReader::~XcbSelectionReader() = default;

bool XcbSelectionReader::isConnected() const {
    return m_worker->isConnected();
}

void XcbSelectionReader::read(const Clipboard::FormatLimits& limits,
                              Clipboard::ReadHandler onRead) {
    m_worker->enqueue(limits, std::move(onRead));
}

QString XcbSelectionReader::formatForTarget(const QByteArray& target) {
    // The protocol's own targets, Qt's internal image name, and older encodings of a text that
    // owners offer beside UTF8_STRING.
    static const QSet<QByteArray> kNoContent = {
        "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION",
        "INSERT_PROPERTY", "TEXT", "COMPOUND_TEXT", "application/x-qt-image",
    };
    if (target.isEmpty() || kNoContent.contains(target)) {
        return {};
    }
    if (target == "UTF8_STRING") {
        return QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
    }
    if (target == "STRING") {
        return QString::fromLatin1(Clipboard::kPlainTextType);
    }
    return QString::fromUtf8(target);
}
