#include "SingleInstance.h"

#include <AppLanguage.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum class Ending { ended, running, unknown };

// Waits at most `most` for the process `pid` to end. A pidfd reads as ready once its process
// has ended, also while that waits to be reaped, and once open stays with it whatever later
// process reuses the id; a process that is gone already cannot be opened.
Ending waitForEnd(pid_t pid, std::chrono::milliseconds most) {
    // By its system call: glibc 2.36's declaration lacks C linkage for C++.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return errno == ESRCH ? Ending::ended : Ending::unknown;
    }
    const auto deadline = std::chrono::steady_clock::now() + most;
    int ready = -1;
    do {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd entry{fd, POLLIN, 0};
        ready = ::poll(&entry, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0 ? Ending::ended : ready == 0 ? Ending::running : Ending::unknown;
}

QString withoutChannel(const InstanceChannel::Error& error) {
    return error.description() + QLatin1Char(' ') +
           localized(QStringLiteral("Befehle wie „tavrin latest“ erreichen Tavrin so nicht."));
}

}  // namespace

SingleInstance::Predecessor SingleInstance::predecessorFrom(const QByteArray& value) {
    bool isNumber = false;
    const qint64 pid = value.trimmed().toLongLong(&isNumber);
    Predecessor predecessor;
    // Process 1 is no program's predecessor; an older version set the variable to "1".
    if (isNumber && pid > 1 && pid == static_cast<pid_t>(pid)) {
        predecessor.pid = static_cast<pid_t>(pid);
    }
    return predecessor;
}

SingleInstance::Claim SingleInstance::claim(const QString& lockPath,
                                            const std::function<QString()>& socketPath,
                                            const std::optional<Predecessor>& predecessor) {
    using Role = Claim::Role;
    Claim claim;
    // Without a process to wait for, the lock's release stands in for its end.
    std::chrono::milliseconds lockWait{0};
    if (predecessor &&
        (!predecessor->pid ||
         waitForEnd(*predecessor->pid, predecessor->mostWait) == Ending::unknown)) {
        lockWait = predecessor->mostWait;
    }
    try {
        claim.lock = InstanceLock::acquire(lockPath, lockWait);
        if (!claim.lock) {
            claim.role = Role::second;
        }
    } catch (const InstanceLock::Error& error) {
        // Without a lock the socket below is all that tells a second start.
        claim.warnings << error.description();
    }

    QString path;
    try {
        path = socketPath();
    } catch (const InstanceChannel::Error& error) {
        claim.warnings << withoutChannel(error);
        return claim;
    }
    if (claim.role == Role::second) {
        claim.socketPath = path;
        return claim;
    }
    auto channel = std::make_unique<InstanceChannel>(path);
    try {
        if (channel->listen() == InstanceChannel::ListenResult::otherInstanceRunning) {
            // A program that does not share this lock (one on another data folder) answers
            // on the same socket: hand over to it rather than run beside it.
            claim.role = Role::second;
            claim.lock.reset();
            claim.socketPath = path;
            return claim;
        }
        claim.channel = std::move(channel);
    } catch (const InstanceChannel::Error& error) {
        claim.warnings << withoutChannel(error);
    }
    return claim;
}
