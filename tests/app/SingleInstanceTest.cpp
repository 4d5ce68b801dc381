// One tray program per user and history: the instance lock decides who is first, also when
// the socket folder is refused; a restarted program waits for its predecessor's lock.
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
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Role = SingleInstance::Claim::Role;

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;

    QString lockPath() const { return folder.path() + "/" + InstanceLock::kFileName; }
    QString socketPath() const { return folder.path() + "/tavrin.sock"; }
    std::function<QString()> usableSocket() const {
        return [path = socketPath()] { return path; };
    }
    static std::function<QString()> refusedSocket() {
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
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_FALSE(InstanceLock::acquire(lockPath()).has_value()) << "held by the first";
    first.reset();
    EXPECT_TRUE(InstanceLock::acquire(lockPath()).has_value()) << "freed with its holder";
}

TEST_F(SingleInstanceTest, aWaitingStartGetsTheLockWhenTheHolderLetsGo) {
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
        auto release = std::async(std::launch::async, [&holder, holdFor = c.holdFor] {
            std::this_thread::sleep_for(holdFor);
            holder.reset();
        });
        const auto started = std::chrono::steady_clock::now();
        const bool locked = InstanceLock::acquire(lockPath(), c.wait).has_value();
        EXPECT_EQ(locked, c.expectLock);
        if (!c.expectLock) {
            EXPECT_GE(std::chrono::steady_clock::now() - started, c.wait) << "waited its time";
        }
        release.get();
    }
}

TEST_F(SingleInstanceTest, aLinkInPlaceOfTheLockFileIsRefused) {
    const QString elsewhere = folder.path() + "/elsewhere";
    ASSERT_TRUE(QFile(elsewhere).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(elsewhere, lockPath()));
    try {
        InstanceLock::acquire(lockPath());
        FAIL() << "a symbolic link was followed";
    } catch (const InstanceLock::Error& error) {
        EXPECT_EQ(error.errorCase(), InstanceLock::Error::Case::cannotOpen);
    }
}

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
    EXPECT_EQ(second.socketPath, socketPath());
    EXPECT_TRUE(first.channel->isListening()) << "the first keeps its socket";
}

// A refused socket folder no longer lets a second program run beside the first.
TEST_F(SingleInstanceTest, withoutASocketTheLockStillGuards) {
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

TEST_F(SingleInstanceTest, aRestartedProgramTakesOverWhenItsPredecessorEnds) {
    std::optional<InstanceLock> predecessor = InstanceLock::acquire(lockPath());
    ASSERT_TRUE(predecessor.has_value());
    auto ending = std::async(std::launch::async, [&predecessor] {
        std::this_thread::sleep_for(500ms);
        predecessor.reset();
    });
    const SingleInstance::Claim successor =
        SingleInstance::claim(lockPath(), usableSocket(), SingleInstance::kSuccessorWait);
    ending.get();
    EXPECT_EQ(successor.role, Role::first);
    ASSERT_TRUE(successor.channel);
    EXPECT_TRUE(successor.channel->isListening());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
