#pragma once

#include <TavrinError.h>

#include <QString>
#include <chrono>
#include <optional>

// The lock that makes one tray program per user and data folder: an exclusive flock(2) on a
// file in the program's private folder. The process that holds it is the first instance; the
// instance channel is only how later starts talk to it. The kernel drops the lock when the
// process ends however it ends, so a crash leaves nothing to clean up. The file descriptor is
// closed on exec: a program started from the holder does not inherit the lock.
//
// The lock file is made with mode 0600 and is never followed when it is a symbolic link. Not
// thread-safe; one object per lock taken.
class InstanceLock {
public:
    class Error : public TavrinError {
    public:
        enum class Case {
            cannotOpen,   // the lock file cannot be made or opened
            cannotLock,   // the file system refuses locks
        };
        Error(Case errorCase, const QString& detail);
        Case errorCase() const noexcept { return m_case; }

    private:
        Case m_case;
    };

    static inline const QString kFileName = QStringLiteral("tavrin.lock");

    // Takes the lock on `path`, waiting at most `wait` for another holder to let go (checked
    // every 50 ms; zero tries once). Gives nothing when another process still holds it. Throws
    // Error.
    static std::optional<InstanceLock> acquire(const QString& path,
                                               std::chrono::milliseconds wait = {});

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Lets go of the lock.
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}

    int m_fd = -1;
};
