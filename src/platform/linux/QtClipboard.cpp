/*
 * Puts a clipboard interface on top of QClipboard and adds XCB helpers when Qt runs on the xcb
 * platform. Changes arrive through the QClipboard::changed signal, which moves the count and then
 * calls the handlers. Content leaves through write() as ClipboardMimeData, a type read()
 * recognizes when the same object comes back. readBounded() queues a numbered entry, gets the
 * content from the reader or from read(), and lets finishRead() hand the answers out in the order
 * they were asked for.
 */
#include "QtClipboard.h"

#include "ClipboardMimeData.h"
#include "XcbApplicationConnection.h"
#include "XcbIncrementalSender.h"
#include "XcbSelectionOwnerWatch.h"
#include "XcbSelectionReader.h"
#include "XcbTargetRefusal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Formats Qt derives from others on its own; they carry nothing the owner offered.
// Formats that are not content: Qt's own image conversion, and the X11 selection protocol's
// meta targets, which some owners (xclip) list beside their data.
bool isDerivedFormat(const QString& format) {
    static const QStringList kNotContent = {
        QStringLiteral("application/x-qt-image"), QStringLiteral("TARGETS"),
        QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    return kNotContent.contains(format);
}

}  // namespace

QtClipboard::QtClipboard(QClipboard* clipboard, QClipboard::Mode mode)
    : m_clipboard(clipboard != nullptr ? clipboard : QGuiApplication::clipboard()), m_mode(mode) {
    QObject::connect(m_clipboard, &QClipboard::changed, &m_receiver,
                     [this](QClipboard::Mode changed) {
                         // The signal is shared by all modes, so the CLIPBOARD object and its
                         // nested PRIMARY object each pick out their own changes here.
                         if (changed == m_mode) {
                             ++m_changeCount;
                             notifyChanged();
                         }
                     });
    // The nested object is built in Selection mode, where this test fails, so the nesting ends
    // after one level.
    if (m_mode == QClipboard::Clipboard && m_clipboard->supportsSelection()) {
        m_primary = std::make_unique<QtClipboard>(m_clipboard, QClipboard::Selection);
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        (m_mode == QClipboard::Clipboard || m_mode == QClipboard::Selection)) {
        m_reader = std::make_unique<XcbSelectionReader>(
            QByteArray(), XcbSelectionReader::kAnswerTimeout,
            m_mode == QClipboard::Clipboard ? QByteArrayLiteral("CLIPBOARD")
                                            : QByteArrayLiteral("PRIMARY"));
        // With the reader gone, readBounded() falls back to read() for other programs' content as
        // well.
        if (!m_reader->isConnected()) {
            m_reader.reset();
        }
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        m_mode == QClipboard::Clipboard) {
        m_refusal = std::make_unique<XcbTargetRefusal>(m_clipboard);
        m_incrementalSender = std::make_unique<XcbIncrementalSender>(m_clipboard);
        using Reason = XcbSelectionOwnerWatch::Reason;
        m_ownerWatch = std::make_unique<XcbSelectionOwnerWatch>(
            QByteArray(), [](int) { return QByteArrayLiteral("CLIPBOARD"); },
            [this](Reason reason, quint32 owner, quint32 ownedSince) {
                // The ownership this change ends, as the notices before it named it. A window or
                // client that went names the time its ownership began, which tells whether it
                // is the one heard of.
                std::optional<Ownership> ended = m_ownership;
                // Example: m_ownership holds a takenAt of 500 and the notice of a closed window
                // says 900. The owner that went is then not the recorded one, so the handlers are
                // told of no known ownership.
                if (reason != Reason::ownerSet && ended && ended->takenAt != ownedSince) {
                    ended.reset();
                }
                // A selection set to owner 0 was given up, which counts the same as an owner whose
                // window or client went.
                const bool left = reason != Reason::ownerSet || owner == 0;
                // Brought up to date before any handler runs; the old value lives on in the copy
                // above.
                m_ownership = std::nullopt;
                if (!left) {
                    m_ownership = Ownership{owner, ownedSince};
                }
                // A notice comes late: another program may have copied since.
                if (left && !m_ownerWatch->owner()) {
                    notifyAbandoned(ended);
                }
            });
        // Without the watch m_ownership stays empty and no abandon notice is sent from here.
        if (!m_ownerWatch->isWatching()) {
            m_ownerWatch.reset();
        }
    }
}

// Defined here, where the XCB helper types are complete; the header only declares them, and the
// unique_ptr members need the full types to delete them.
QtClipboard::~QtClipboard() = default;

qint64 QtClipboard::changeCount() const {
    return m_changeCount;
}

Clipboard::Content QtClipboard::read() const {
    Content content;
    const QMimeData* mime = m_clipboard->mimeData(m_mode);
    if (mime == nullptr) {
        return content;
    }
    // This program's own content, with its data on demand still unmade.
    if (const auto* own = dynamic_cast<const ClipboardMimeData*>(mime)) {
        return own->content();
    }
    const QStringList formats = mime->formats();
    for (const QString& format : formats) {
        // A format the owner lists twice is fetched only once.
        if (isDerivedFormat(format) || content.types.contains(format)) {
            continue;
        }
        // Listed before its data is fetched, so a format that turns out unreadable still shows in
        // types but has no entry in data.
        content.types.append(format);
        // X11 gives no way to tell a format the owner failed to deliver from an empty one; both
        // count as unreadable.
        const QByteArray bytes = mime->data(format);
        if (!bytes.isEmpty()) {
            content.data.insert(format, bytes);
        }
    }
    return content;
}

std::optional<QString> QtClipboard::readPlainText() const {
    const QMimeData* mime = m_clipboard->mimeData(m_mode);
    if (mime == nullptr) {
        return std::nullopt;
    }
    const QStringList formats = mime->formats();
    // The order is the preference: the UTF-8 type is tried first, and an empty answer moves on to
    // the next type instead of ending the search.
    for (const char* type : {kPlainTextUtf8Type, kPlainTextType}) {
        const QString format = QString::fromLatin1(type);
        if (!formats.contains(format)) {
            continue;
        }
        const QByteArray bytes = mime->data(format);
        if (!bytes.isEmpty()) {
            return QString::fromUtf8(bytes);
        }
    }
    return std::nullopt;
}

void QtClipboard::readBounded(const FormatLimits& limits, ReadHandler onRead) {
    const quint64 id = m_nextReadId++;
    // Queued before the read begins, so that finishRead() finds the entry by its id and the place
    // in line is fixed by the order of the calls.
    m_pendingReads.push_back(PendingRead{id, std::nullopt, std::move(onRead)});
    const bool ownContent = m_mode == QClipboard::Clipboard ? m_clipboard->ownsClipboard()
                                                            : m_clipboard->ownsSelection();
    if (m_reader && !ownContent) {
        m_reader->read(limits, [this, id](Content content) {
            // On the reader's thread; the reader ends before m_receiver does.
            QMetaObject::invokeMethod(
                &m_receiver,
                [this, id, content = std::move(content)]() mutable {
                    finishRead(id, std::move(content));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    // The content is read and cut to the limits now, while the capture is built; only the delivery
    // waits for the event loop. A write() made right after this call does not change the answer.
    QMetaObject::invokeMethod(
        &m_receiver,
        [this, id, content = boundedCopy(read(), limits)]() mutable {
            finishRead(id, std::move(content));
        },
        Qt::QueuedConnection);
}

void QtClipboard::finishRead(quint64 id, Content content) {
    for (PendingRead& pending : m_pendingReads) {
        if (pending.id == id) {
            pending.content = std::move(content);
            break;
        }
    }
    // Example: reads 0 and 1 are pending and 1 is answered first. The front entry, 0, has no
    // content yet, so nothing goes out; once 0 is answered, the loop delivers 0 and then 1.
    while (!m_pendingReads.empty() && m_pendingReads.front().content) {
        // Taken out of the queue before its handler runs, so that a nested finishRead(), should
        // the handler spin the event loop, does not deliver it twice.
        PendingRead ready = std::move(m_pendingReads.front());
        m_pendingReads.pop_front();
        ready.onRead(std::move(*ready.content));  // may ask for another read
    }
}

void QtClipboard::write(const Content& content) {
    auto* mime = new ClipboardMimeData(content);
    // Content without formats empties the selection. The clipboard never receives this object, so
    // it is deleted here.
    if (mime->formats().isEmpty()) {
        delete mime;
        m_clipboard->clear(m_mode);
        return;
    }
    m_clipboard->setMimeData(mime, m_mode);  // takes ownership
}

bool QtClipboard::handOverDueAtExit() {
    if (qGuiApp == nullptr || !QGuiApplication::clipboard()->ownsClipboard()) {
        return false;
    }
    xcb_connection_t* const connection = xcbApplicationConnection();
    if (connection == nullptr) {
        return false;
    }
    static constexpr char kManager[] = "CLIPBOARD_MANAGER";
    // xcb replies are allocated with malloc and belong to the caller, hence std::free as the
    // deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, std::strlen(kManager), kManager),
                              nullptr),
        &std::free);
    // The request asks only for an atom that already exists (the 1 above). None means no client
    // has used the name on this server, so no manager can hold the selection.
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    // The atom outlasts the program that made it, so its existence proves no running manager; only
    // a current owner does.
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection,
                                      xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}
