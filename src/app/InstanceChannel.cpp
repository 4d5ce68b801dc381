#include "InstanceChannel.h"

#include <AppLanguage.h>
#include <BundleInfo.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(InstanceChannel::Error::Case errorCase) {
    using Case = InstanceChannel::Error::Case;
    switch (errorCase) {
    case Case::noSafeFolder:
        return localized(
            QStringLiteral("Für die Verbindung zu Tavrin gibt es keinen sicheren Ordner."));
    case Case::cannotListen:
        return localized(QStringLiteral("Tavrin kann keine Verbindung für Aufrufe öffnen."));
    case Case::notRunning:
        return localized(QStringLiteral("Tavrin läuft nicht."));
    case Case::noAnswer:
        return localized(QStringLiteral("Tavrin antwortet nicht."));
    case Case::requestTooLarge:
        return localized(QStringLiteral("Die Anfrage ist zu groß."));
    case Case::badAnswer:
        return localized(QStringLiteral("Tavrin hat ungültig geantwortet."));
    }
    return {};
}

QString describe(InstanceChannel::Error::Case errorCase, const QString& detail) {
    const QString text = errorText(errorCase);
    return detail.isEmpty() ? text : text + QLatin1Char(' ') + detail;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes `path` a folder that only `uid` can enter, or finds it so. Refuses a symbolic link,
// anything not a folder and a folder of another user.
void ensurePrivateFolder(const QString& path, uid_t uid) {
    using Case = InstanceChannel::Error::Case;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT || ::mkdir(native.constData(), 0700) != 0) {
            throw InstanceChannel::Error(Case::noSafeFolder, path + QStringLiteral(": ") +
                                                                 systemError());
        }
        if (::lstat(native.constData(), &info) != 0) {
            throw InstanceChannel::Error(Case::noSafeFolder, path);
        }
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid) {
        throw InstanceChannel::Error(Case::noSafeFolder, path);
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        throw InstanceChannel::Error(Case::noSafeFolder, path + QStringLiteral(": ") +
                                                             systemError());
    }
}

bool isOwnedFolder(const QString& path, uid_t uid) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == uid;
}

QByteArray lineOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

constexpr qsizetype kReadChunk = 64 * 1024;

}  // namespace

InstanceChannel::Error::Error(Case errorCase, const QString& detail)
    : TavrinError(describe(errorCase, detail)), m_case(errorCase) {}

QString InstanceChannel::socketPath() {
    Location location;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        location.runtimeDirectory = QFile::decodeName(runtime);
    }
    location.uid = ::getuid();
    location.bundleIdentifier = BundleInfo::bundleIdentifier();
    return socketPath(location);
}

QString InstanceChannel::socketPath(const Location& location) {
    if (!BundleInfo::isValidBundleIdentifier(location.bundleIdentifier)) {
        throw Error(Error::Case::noSafeFolder, location.bundleIdentifier);
    }
    QString folder;
    if (location.runtimeDirectory && QDir::isAbsolutePath(*location.runtimeDirectory) &&
        isOwnedFolder(*location.runtimeDirectory, location.uid)) {
        folder = QDir::cleanPath(*location.runtimeDirectory) + QLatin1Char('/') +
                 location.bundleIdentifier;
    } else {
        folder = QDir::cleanPath(location.temporaryDirectory) + QLatin1Char('/') +
                 location.bundleIdentifier + QLatin1Char('-') + QString::number(location.uid);
    }
    ensurePrivateFolder(folder, location.uid);
    return folder + QLatin1Char('/') + kSocketFileName;
}

InstanceChannel::InstanceChannel(QString path, QObject* parent)
    : InstanceChannel(std::move(path), ::getuid(), parent) {}

InstanceChannel::InstanceChannel(QString path, uid_t peerUid, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_peerUid(peerUid) {}

InstanceChannel::~InstanceChannel() = default;

void InstanceChannel::setRequestHandler(RequestHandler handler) {
    m_handler = std::move(handler);
}

InstanceChannel::ListenResult InstanceChannel::listen() {
    if (isListening()) {
        return ListenResult::listening;
    }
    delete m_server;
    m_server = new QLocalServer(this);
    bool listening = m_server->listen(m_path);
    if (!listening && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(static_cast<int>(kDefaultTimeout.count()))) {
            probe.abort();
            return ListenResult::otherInstanceRunning;
        }
        // Nobody answers: the file is left from a program that ended without removing it.
        QLocalServer::removeServer(m_path);
        listening = m_server->listen(m_path);
    }
    if (!listening) {
        const QString detail = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        throw Error(Error::Case::cannotListen, detail);
    }
    ::chmod(QFile::encodeName(m_path).constData(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    return ListenResult::listening;
}

bool InstanceChannel::isListening() const {
    return m_server != nullptr && m_server->isListening();
}

void InstanceChannel::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        struct ucred peer {};
        socklen_t length = sizeof(peer);
        if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                         &peer, &length) != 0 ||
            peer.uid != m_peerUid) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void InstanceChannel::readFrom(QLocalSocket* socket) {
    if (!m_buffers.contains(socket)) {
        return;
    }
    while (socket->bytesAvailable() > 0) {
        QByteArray& buffer = m_buffers[socket];
        const qsizetype searchFrom = buffer.size();
        buffer += socket->read(kReadChunk);
        qsizetype end = buffer.indexOf('\n', searchFrom);
        while (end >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            // The handler may run the event loop; the answer goes out only while the peer is
            // still there.
            const QByteArray answerLine = lineOf(answer(line));
            if (!m_buffers.contains(socket)) {
                return;
            }
            socket->write(answerLine);
            end = m_buffers[socket].indexOf('\n');
        }
        if (m_buffers[socket].size() > kMaxRequestBytes) {
            m_buffers.remove(socket);
            socket->write(lineOf(errorAnswer(errorText(Error::Case::requestTooLarge))));
            socket->disconnectFromServer();
            return;
        }
    }
}

QJsonObject InstanceChannel::answer(const QByteArray& line) const {
    if (line.size() > kMaxRequestBytes) {
        return errorAnswer(errorText(Error::Case::requestTooLarge));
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

QJsonObject InstanceChannel::request(const QString& path, const QJsonObject& request,
                                     std::chrono::milliseconds timeout) {
    const QByteArray line = lineOf(request);
    if (line.size() - 1 > kMaxRequestBytes) {
        throw Error(Error::Case::requestTooLarge);
    }
    const int waitMs = static_cast<int>(timeout.count());
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(waitMs)) {
        throw Error(Error::Case::notRunning);
    }
    socket.write(line);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(waitMs)) {
            throw Error(Error::Case::noAnswer);
        }
    }
    QByteArray answer;
    qsizetype end = -1;
    while (end < 0) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(waitMs)) {
            throw Error(Error::Case::noAnswer);
        }
        const qsizetype searchFrom = answer.size();
        answer += socket.readAll();
        end = answer.indexOf('\n', searchFrom);
        if (end < 0 && answer.size() > kMaxAnswerBytes) {
            throw Error(Error::Case::badAnswer);
        }
    }
    socket.disconnectFromServer();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.left(end), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw Error(Error::Case::badAnswer);
    }
    return document.object();
}

QJsonObject InstanceChannel::okAnswer() {
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject InstanceChannel::errorAnswer(const QString& description) {
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), description}};
}
