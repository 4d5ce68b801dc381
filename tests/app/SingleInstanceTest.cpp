// One tray program per user and history: the instance lock decides who is first, also when
// the socket folder is refused; a restarted program waits for its predecessor to end.
#include <InstanceChannel.h>
#include <InstanceLock.h>
#include <SingleInstance.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Role = SingleInstance::Claim::Role;

// Gives each test a temporary folder of its own for the lock and the socket, so tests do not meet
// each other's instances or a program that is really running.
class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;

    QString lockPath() const { return folder.path() + "/" + InstanceLock::kFileName; }
    QString socketPath() const { return folder.path() + "/tavrin.sock"; }
    // The path is handed over as a function because finding it can fail, as refusedSocket() shows.
    // The lambda holds its own copy of the path and does not depend on the fixture.
    std::function<QString()> usableSocket() const {
        return [path = socketPath()] { return path; };
    }
    static std::function<QString()> refusedSocket() {
        // The return type is spelled out because a body that only throws would be deduced as
        // returning void.
        return []() -> QString {
            throw InstanceChannel::Error(InstanceChannel::Error::Case::noSafeFolder,
                                         QStringLiteral("/run/user/x/app.tavrin.Tavrin"));
        };
    }
};

TEST_F(SingleInstanceTest, theLockIsTakenOnceAndFreedWithItsHolder) {
    std::optional<InstanceLock> first = InstanceLock::acquire(lockPath());
    ASSERT_TRUE(first.has_value());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(lockPath()).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits: 0100600 & 0777 is 0600, read and
    // write for the owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The second attempt comes from the same process. A lock owned by the process, such as a
    // classic POSIX record lock, would be granted again here, so the lock has to belong to the
    // open file.
    EXPECT_FALSE(InstanceLock::acquire(lockPath()).has_value()) << "held by the first";
    first.reset();
    EXPECT_TRUE(InstanceLock::acquire(lockPath()).has_value()) << "freed with its holder";
}

TEST_F(SingleInstanceTest, aWaitingStartGetsTheLockWhenTheHolderLetsGo) {
    // Sets the time the lock is held against the time the second start is ready to wait: 300 ms
    // against 5000 ms succeeds, 2000 ms against 300 ms does not.
    struct Case {
        const char* name;
        std::chrono::milliseconds holdFor;
        std::chrono::milliseconds wait;
        bool expectLock;
    };
    const Case cases[] = {
        {"holder ends within the wait", 300ms, 5000ms, true},
        {"holder outlasts the wait", 2000ms, 300ms, false},
        {"no wait, holder still there", 300ms, 0ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<InstanceLock> holder = InstanceLock::acquire(lockPath());
        ASSERT_TRUE(holder.has_value());
        // The thread gets the duration by value but the holder by reference, so the holder must
        // stay in scope until the thread is done.
        auto release = std::async(std::launch::async, [&holder, holdFor = c.holdFor] {
            std::this_thread::sleep_for(holdFor);
            holder.reset();
        });
        const auto started = std::chrono::steady_clock::now();
        // The result is a temporary, so a lock won here is released again at the end of this
        // statement.
        const bool locked = InstanceLock::acquire(lockPath(), c.wait).has_value();
        EXPECT_EQ(locked, c.expectLock);
        if (!c.expectLock) {
            // Only the lower bound is checked, since a busy machine may take longer than the wait
            // asked for.
            EXPECT_GE(std::chrono::steady_clock::now() - started, c.wait) << "waited its time";
        }
        // Waits until the holder has let go; otherwise the next case would find the same lock file
        // still taken.
        release.get();
    }
}

TEST_F(SingleInstanceTest, aLinkInPlaceOfTheLockFileIsRefused) {
    const QString elsewhere = folder.path() + "/elsewhere";
    ASSERT_TRUE(QFile(elsewhere).open(QIODevice::WriteOnly));
    // The link points to a file that exists, so an open that followed it would succeed and the
    // test would notice.
    ASSERT_TRUE(QFile::link(elsewhere, lockPath()));
    try {
        // Expected to throw rather than return an empty optional, which means that another holder
        // has the lock.
        InstanceLock::acquire(lockPath());
        FAIL() << "a symbolic link was followed";
    } catch (const InstanceLock::Error& error) {
        EXPECT_EQ(error.errorCase(), InstanceLock::Error::Case::cannotOpen);
    }
}

// The first claim stays in scope throughout, because it owns the lock and the listening channel
// that the second one runs into.
TEST_F(SingleInstanceTest, theFirstStartListensAndASecondHandsOver) {
    SingleInstance::Claim first = SingleInstance::claim(lockPath(), usableSocket());
    EXPECT_EQ(first.role, Role::first);
    EXPECT_TRUE(first.lock.has_value());
    ASSERT_TRUE(first.channel);
    EXPECT_TRUE(first.channel->isListening());
    EXPECT_EQ(first.warnings, QStringList());

    const SingleInstance::Claim second = SingleInstance::claim(lockPath(), usableSocket());
    EXPECT_EQ(second.role, Role::second);
    EXPECT_FALSE(second.channel);
    // The second start still learns the path, which it needs to reach the first one.
    EXPECT_EQ(second.socketPath, socketPath());
    EXPECT_TRUE(first.channel->isListening()) << "the first keeps its socket";
}

// A refused socket folder no longer lets a second program run beside the first.
TEST_F(SingleInstanceTest, withoutASocketTheLockStillGuards) {
    // The socket path cannot be had, yet the role is still decided: the lock alone makes this
    // claim the first, without a channel and with one warning.
    const SingleInstance::Claim first = SingleInstance::claim(lockPath(), refusedSocket());
    EXPECT_EQ(first.role, Role::first);
    EXPECT_TRUE(first.lock.has_value());
    EXPECT_FALSE(first.channel);
    ASSERT_EQ(first.warnings.size(), 1) << "said once";
    EXPECT_TRUE(first.warnings.first().startsWith(
        QStringLiteral("Für die Verbindung zu Tavrin gibt es keinen sicheren Ordner.")))
        << first.warnings.first().toStdString();

    const SingleInstance::Claim second = SingleInstance::claim(lockPath(), refusedSocket());
    EXPECT_EQ(second.role, Role::second);
    EXPECT_TRUE(second.socketPath.isEmpty());
}

// A predecessor stands in a child process that shares the lock taken here: it lets go of the
// lock (closes its copy) after `releaseAfter` and ends after `endAfter`.
pid_t startPredecessor(InstanceLock&& lock, std::chrono::milliseconds releaseAfter,
                       std::chrono::milliseconds endAfter) {
    // If fork() fails, the parent's path below runs too: it gives up the lock and returns -1,
    // which the caller's check for a positive id catches.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls in the child of a process that may have threads.
        const auto pause = [](std::chrono::milliseconds span) {
            // Splits the span into seconds and nanoseconds, as tv_nsec must stay below one
            // billion: 1200 ms becomes 1 s and 200,000,000 ns.
            timespec time{static_cast<time_t>(span.count() / 1000),
                          static_cast<long>(span.count() % 1000) * 1000000};
            // When a signal interrupts the sleep, nanosleep() writes the remaining time back, so
            // the loop sleeps only for the rest.
            while (::nanosleep(&time, &time) != 0) {
            }
        };
        pause(releaseAfter);
        { InstanceLock release = std::move(lock); }
        // Both times count from the start: 300 ms and 1200 ms leave 900 ms here. endAfter must not
        // be below releaseAfter, because nanosleep() rejects a negative time and the loop above
        // would not end.
        pause(endAfter - releaseAfter);
        ::_exit(0);
    }
    // The child holds the lock alone from here.
    { InstanceLock mine = std::move(lock); }
    return pid;
}

// The successor of "Tavrin neu starten" goes by its predecessor's end: not by a fixed time,
// which a slow ending on a busy machine outlasted (the restart then ended with no program),
// nor by the lock alone, which goes before the predecessor's hot keys and tray icon do.
TEST_F(SingleInstanceTest, aRestartedProgramTakesOverOnceItsPredecessorHasEnded) {
    struct Case {
        const char* name;
        std::chrono::milliseconds releaseAfter;
        std::chrono::milliseconds endAfter;
        std::chrono::milliseconds mostWait;
        Role role;
        std::chrono::milliseconds atLeast;  // how long the claim waits at the least
        std::chrono::milliseconds atMost;   // ... and at the most
    };
    // In the first case the lock is free after 300 ms, but the claim has to last 1200 ms, so
    // waiting for the lock alone fails. The limit of 9 s lies below the 10 s wait and shows that
    // the end was noticed, not timed out. In the last case 20 s lies below the child's 30 s.
    const Case cases[] = {
        {"ends after letting go of the lock", 300ms, 1200ms, 10s, Role::first, 1200ms, 9s},
        {"ends with the lock", 700ms, 700ms, 10s, Role::first, 700ms, 9s},
        {"hangs: the wait is bounded", 30s, 30s, 500ms, Role::second, 500ms, 20s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<InstanceLock> lock = InstanceLock::acquire(lockPath());
        ASSERT_TRUE(lock.has_value());
        // Taken before the fork, so the measured time includes the child's pauses in full and the
        // lower bounds hold.
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = startPredecessor(std::move(*lock), c.releaseAfter, c.endAfter);
        ASSERT_GT(pid, 0);
        // A child that ends during this call stays a zombie until the test reaps it below, and
        // kill(pid, 0) still succeeds for a zombie; the claim has to count it as ended all the
        // same.
        const SingleInstance::Claim successor = SingleInstance::claim(
            lockPath(), usableSocket(), SingleInstance::Predecessor{pid, c.mostWait});
        const auto waited = std::chrono::steady_clock::now() - started;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        EXPECT_EQ(successor.role, c.role);
        EXPECT_GE(waited, c.atLeast);
        EXPECT_LE(waited, c.atMost);
        EXPECT_EQ(successor.channel != nullptr, c.role == Role::first);
    }
}

TEST_F(SingleInstanceTest, aRestartedProgramWhosePredecessorIsGoneStartsAtOnce) {
    std::optional<InstanceLock> lock = InstanceLock::acquire(lockPath());
    ASSERT_TRUE(lock.has_value());
    const pid_t pid = startPredecessor(std::move(*lock), 0ms, 0ms);
    // Reaped before the claim, so the process id no longer exists when the successor looks for it.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    const auto started = std::chrono::steady_clock::now();
    const SingleInstance::Claim successor =
        SingleInstance::claim(lockPath(), usableSocket(), SingleInstance::Predecessor{pid});
    EXPECT_EQ(successor.role, Role::first);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// An older version names no process ("1"): the lock's release is waited for instead.
TEST_F(SingleInstanceTest, aRestartedProgramWithoutItsPredecessorsIdWaitsForTheLock) {
    struct Case {
        const char* value;
        std::optional<pid_t> pid;
    };
    // Surrounding white space is accepted. Zero and negative numbers are refused, as kill() and
    // waitpid() take them for groups of processes, and 99999999999 exceeds the 2147483647 that a
    // 32-bit pid_t can hold.
    const Case cases[] = {{"4242", 4242}, {" 4242\n", 4242}, {"1", std::nullopt},
                          {"0", std::nullopt}, {"-7", std::nullopt}, {"", std::nullopt},
                          {"ja", std::nullopt}, {"99999999999", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SingleInstance::predecessorFrom(QByteArray(c.value)).pid, c.pid);
    }

    std::optional<InstanceLock> holder = InstanceLock::acquire(lockPath());
    ASSERT_TRUE(holder.has_value());
    auto release = std::async(std::launch::async, [&holder] {
        std::this_thread::sleep_for(500ms);
        holder.reset();
    });
    // The lock is still held for about 500 ms when this starts, so the successor can become first
    // only by waiting for it.
    const SingleInstance::Claim successor = SingleInstance::claim(
        lockPath(), usableSocket(), SingleInstance::predecessorFrom("1"));
    release.get();
    EXPECT_EQ(successor.role, Role::first);
}

}  // namespace

// An own main() creates the application object before the tests run and keeps it until they have
// finished.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
