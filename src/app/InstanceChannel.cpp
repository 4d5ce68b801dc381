#include "InstanceChannel.h"

#include <AppLanguage.h>
#include <BundleInfo.h>

#include <QFile>
#include <QJsonParseError>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString systemError(int error = errno) {
    return QString::fromLocal8Bit(std::strerror(error));
}

constexpr qsizetype kReadChunk = 256 * 1024;
// Connections taken per wake-up of the listening socket, so a flood does not hold up the
// event loop; the rest wait for the next turn.
constexpr int kAcceptsPerTurn = 256;
// After an accept() failure that refusing cannot clear, the next try.
constexpr std::chrono::milliseconds kAcceptRetry{100};

// A socket bound to `address`, not yet listening; -1 with `error` set on failure.
int boundSocket(const sockaddr_un& address, int& error) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool someoneAnswers(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(static_cast<int>(InstanceChannel::kDefaultTimeout.count()))) {
        probe.abort();
        return true;
    }
    return false;
}

// Sends a short line on a descriptor that is about to be closed; never blocks, never raises
// SIGPIPE.
void sendLine(int fd, const QByteArray& line) {
    while (::send(fd, line.constData(), static_cast<size_t>(line.size()),
                  MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
           errno == EINTR) {
    }
}

int openSpareDescriptor() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

InstanceChannel::InstanceChannel(QString path, QObject* parent)
    : InstanceChannel(std::move(path), ::getuid(), parent) {}

InstanceChannel::InstanceChannel(QString path, uid_t peerUid, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_peerUid(peerUid) {}

InstanceChannel::~InstanceChannel() {
    // The connections go first, without their signals reaching a half-destroyed channel.
    const QList<QLocalSocket*> sockets = m_connections.keys();
    m_connections.clear();
    for (QLocalSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
    delete m_notifier;
    if (m_listenFd >= 0) {
        // Only the file this server made: a later program may have replaced it.
        struct stat info {};
        const QByteArray native = QFile::encodeName(m_path);
        if (::lstat(native.constData(), &info) == 0 && info.st_dev == m_socketDevice &&
            info.st_ino == m_socketInode) {
            ::unlink(native.constData());
        }
        ::close(m_listenFd);
    }
    if (m_spareFd >= 0) {
        ::close(m_spareFd);
    }
}

void InstanceChannel::setRequestHandler(RequestHandler handler) {
    m_handler = std::move(handler);
}

InstanceChannel::ListenResult InstanceChannel::listen() {
    if (isListening()) {
        return ListenResult::listening;
    }
    const QByteArray native = QFile::encodeName(m_path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || static_cast<size_t>(native.size()) >= sizeof(address.sun_path)) {
        throw Error(Error::Case::cannotListen, m_path);
    }
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));

    int error = 0;
    int fd = boundSocket(address, error);
    if (fd < 0 && error == EADDRINUSE) {
        if (someoneAnswers(m_path)) {
            return ListenResult::otherInstanceRunning;
        }
        // Nobody answers: the file is left from a program that ended without removing it.
        ::unlink(native.constData());
        fd = boundSocket(address, error);
    }
    if (fd < 0) {
        throw Error(Error::Case::cannotListen, m_path + QStringLiteral(": ") + systemError(error));
    }
    struct stat info {};
    if (::chmod(native.constData(), 0600) != 0 || ::lstat(native.constData(), &info) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        error = errno;
        ::close(fd);
        ::unlink(native.constData());
        throw Error(Error::Case::cannotListen, m_path + QStringLiteral(": ") + systemError(error));
    }
    m_listenFd = fd;
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_spareFd = openSpareDescriptor();
    m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceChannel::acceptConnections);
    return ListenResult::listening;
}

bool InstanceChannel::isListening() const {
    return m_listenFd >= 0;
}

void InstanceChannel::acceptConnections() {
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        }
        // Out of descriptors (or any other failure): the waiting connection cannot be taken
        // as it is. Refuse it with the spare descriptor so the client hears at once, or try
        // again a little later; the socket stays listening either way.
        if ((errno == EMFILE || errno == ENFILE) && refuseWithSpareDescriptor()) {
            continue;
        }
        pauseAccepting();
        return;
    }
}

bool InstanceChannel::refuseWithSpareDescriptor() {
    if (m_spareFd < 0) {
        m_spareFd = openSpareDescriptor();
        return false;
    }
    ::close(m_spareFd);
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
        sendLine(fd, InstanceChannel::lineOf(errorAnswer(InstanceChannel::Error::text(Error::Case::busy))));
        ::close(fd);
    }
    m_spareFd = openSpareDescriptor();
    return fd >= 0;
}

void InstanceChannel::pauseAccepting() {
    m_notifier->setEnabled(false);
    QTimer::singleShot(kAcceptRetry, this, [this] {
        m_notifier->setEnabled(true);
        acceptConnections();
    });
}

void InstanceChannel::admit(int fd) {
    struct ucred peer {};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != m_peerUid) {
        ::close(fd);
        return;
    }
    if (m_connections.size() >= kMaxConnections) {
        sendLine(fd, InstanceChannel::lineOf(errorAnswer(InstanceChannel::Error::text(Error::Case::busy))));
        ::close(fd);
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        delete socket;
        ::close(fd);
        return;
    }
    // Qt stops reading from the descriptor while this much waits unread, so a connection
    // holds its request buffer and at most one chunk besides.
    socket->setReadBufferSize(kReadChunk);
    m_connections.insert(socket, Connection{});
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
    readFrom(socket);
}

void InstanceChannel::forget(QLocalSocket* socket) {
    const auto it = m_connections.constFind(socket);
    if (it == m_connections.cend()) {
        return;
    }
    m_bufferedBytes -= it->buffer.size();
    m_connections.erase(it);
    socket->deleteLater();
}

void InstanceChannel::refuse(QLocalSocket* socket, Error::Case reason) {
    Connection& connection = m_connections[socket];
    m_bufferedBytes -= connection.buffer.size();
    connection.buffer = QByteArray();
    connection.closing = true;
    socket->write(InstanceChannel::lineOf(errorAnswer(InstanceChannel::Error::text(reason))));
    socket->disconnectFromServer();
}

void InstanceChannel::readFrom(QLocalSocket* socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->reading || it->closing) {
        return;
    }
    it->reading = true;
    while (socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(kReadChunk);
        it = m_connections.find(socket);
        QByteArray& buffer = it->buffer;
        const qsizetype searchFrom = buffer.size();
        buffer += chunk;
        m_bufferedBytes += chunk.size();
        qsizetype end = buffer.indexOf('\n', searchFrom);
        while (end >= 0) {
            const QByteArray line = it->buffer.left(end);
            it->buffer.remove(0, end + 1);
            m_bufferedBytes -= end + 1;
            // The handler may run the event loop; the answer goes out only while the peer is
            // still there.
            const QByteArray answerLine = InstanceChannel::lineOf(answer(line));
            it = m_connections.find(socket);
            if (it == m_connections.end()) {
                return;
            }
            socket->write(answerLine);
            end = it->buffer.indexOf('\n');
        }
        if (it->buffer.size() > kMaxRequestBytes) {
            it->reading = false;
            refuse(socket, Error::Case::requestTooLarge);
            return;
        }
        if (m_bufferedBytes > kMaxBufferedBytes) {
            it->reading = false;
            refuse(socket, Error::Case::busy);
            return;
        }
    }
    it->reading = false;
}

QJsonObject InstanceChannel::answer(const QByteArray& line) const {
    if (line.size() > kMaxRequestBytes) {
        return errorAnswer(InstanceChannel::Error::text(Error::Case::requestTooLarge));
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return errorAnswer(localized(QStringLiteral("Ungültige Anfrage.")));
    }
    if (!m_handler) {
        return errorAnswer(localized(QStringLiteral("Tavrin ist noch nicht bereit.")));
    }
    return m_handler(document.object());
}

