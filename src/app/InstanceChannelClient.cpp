#include "InstanceChannel.h"

#include <AppLanguage.h>
#include <BundleInfo.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The parts of the channel a command-line client needs: the socket's place, the request and
// the answer objects. Plain POSIX sockets and QtCore, so the client loads no network library.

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
    case Case::busy:
        return localized(
            QStringLiteral("Tavrin ist gerade ausgelastet. Bitte gleich noch einmal versuchen."));
    }
    return {};
}

QString describe(InstanceChannel::Error::Case errorCase, const QString& detail) {
    const QString text = errorText(errorCase);
    return detail.isEmpty() ? text : text + QLatin1Char(' ') + detail;
}

QString systemError(int error = errno) {
    return QString::fromLocal8Bit(std::strerror(error));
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

// Closes its descriptor when it goes.
struct Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// Waits until `fd` is ready for `events`; false on time-out or failure.
bool waitFor(int fd, short events, int waitMs) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, waitMs);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// A non-blocking socket connected to `path`. A full backlog (EAGAIN) is tried again until
// `timeout` has passed; a path nobody listens on is Error(notRunning) at once.
int connectTo(const QString& path, std::chrono::milliseconds timeout) {
    using Case = InstanceChannel::Error::Case;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        throw InstanceChannel::Error(Case::notRunning);
    }
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) throw InstanceChannel::Error(Case::notRunning, systemError());
        int result;
        do {
            result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (result != 0 && errno == EINTR);
        if (result == 0) return fd;
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN || std::chrono::steady_clock::now() >= deadline) {
            throw InstanceChannel::Error(Case::notRunning);
        }
        ::usleep(5'000);
    }
}

bool isOwnedFolder(const QString& path, uid_t uid) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == uid;
}

}  // namespace

QString InstanceChannel::Error::text(Case errorCase) {
    return errorText(errorCase);
}

QByteArray InstanceChannel::lineOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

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

QJsonObject InstanceChannel::request(const QString& path, const QJsonObject& request,
                                     std::chrono::milliseconds timeout) {
    const QByteArray line = lineOf(request);
    if (line.size() - 1 > kMaxRequestBytes) {
        throw Error(Error::Case::requestTooLarge);
    }
    const int waitMs = static_cast<int>(timeout.count());
    const Descriptor socket(connectTo(path, timeout));
    qsizetype sent = 0;
    while (sent < line.size()) {
        const ssize_t written = ::send(socket.fd, line.constData() + sent,
                                       static_cast<size_t>(line.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(socket.fd, POLLOUT, waitMs)) throw Error(Error::Case::noAnswer);
        } else {
            throw Error(Error::Case::noAnswer);
        }
    }
    QByteArray answer;
    qsizetype end = -1;
    char chunk[64 * 1024];
    while (end < 0) {
        const ssize_t got = ::recv(socket.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            const qsizetype searchFrom = answer.size();
            answer.append(chunk, got);
            end = answer.indexOf('\n', searchFrom);
            if (end < 0 && answer.size() > kMaxAnswerBytes) {
                throw Error(Error::Case::badAnswer);
            }
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(socket.fd, POLLIN, waitMs)) throw Error(Error::Case::noAnswer);
        } else {
            // Closed before the line ended, or failed.
            throw Error(Error::Case::noAnswer);
        }
    }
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
