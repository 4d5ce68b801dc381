/*
 * Opens the lock file, checks what was opened and then tries a non-blocking flock() until it
 * succeeds or the deadline passes. The open descriptor is the lock: moving an InstanceLock hands
 * it on, and closing it lets go.
 */
#include "InstanceLock.h"

#include <AppLanguage.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString describe(InstanceLock::Error::Case errorCase, const QString& detail) {
    QString text;
    switch (errorCase) {
    case InstanceLock::Error::Case::cannotOpen:
        text = localized(QStringLiteral("Die Sperrdatei von Tavrin lässt sich nicht öffnen."));
        break;
    case InstanceLock::Error::Case::cannotLock:
        text = localized(QStringLiteral("Die Sperrdatei von Tavrin lässt sich nicht sperren."));
        break;
    }
    return detail.isEmpty() ? text : text + QLatin1Char(' ') + detail;
}

QString systemError(const QString& path, int error) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

constexpr std::chrono::milliseconds kRetryInterval{50};

}  // namespace

InstanceLock::Error::Error(Case errorCase, const QString& detail)
    : TavrinError(describe(errorCase, detail)), m_case(errorCase) {}

std::optional<InstanceLock> InstanceLock::acquire(const QString& path,
                                                  std::chrono::milliseconds wait) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw Error(Error::Case::cannotOpen, systemError(path, errno));
    }
    // Owns the descriptor from here on, so each throw and the empty return below close it.
    InstanceLock lock(fd);
    struct stat info {};
    // Looks at the open descriptor and not at the path, so the file checked is the very one that
    // gets locked, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        throw Error(Error::Case::cannotOpen, path);
    }
    // The mode given to open() counts only for a file it creates; one that already existed may
    // have other permissions.
    if ((info.st_mode & 0777) != 0600) {
        ::fchmod(fd, 0600);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            throw Error(Error::Case::cannotLock, systemError(path, errno));
        }
        // Tested after a failed try, so a wait of zero still tries once. With a wait of 100 ms the
        // tries come at about 0, 50 and 100 ms, and the last gives up.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    return lock;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_fd(other.m_fd) {
    // The source must forget the descriptor, or its destructor would close it and drop the lock
    // the new object relies on.
    other.m_fd = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}
