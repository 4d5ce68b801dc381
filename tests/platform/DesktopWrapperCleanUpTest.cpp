// The test wrappers' clean-up (tests/scripts/lib-desktop.sh) against what a desktop service of
// the machine leaves: a document portal that, stalled on a busy machine, still holds its FUSE
// folder in the test's runtime folder when the test ends. The wrapper ends at once with the
// test's own status and leaves no folder behind.
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr char kDocumentPortal[] = "/usr/libexec/xdg-document-portal";

// Run inside the wrapper with the test's status as $1: starts the document portal, waits for its
// folder, holds the portal still and prints "<runtime folder> <portal's pid>", or "none" where
// the portal cannot mount its folder.
constexpr char kLeavePortalBehind[] = R"(
"$0" >/dev/null 2>&1 </dev/null &
portal=$!
mounted() { grep -q " $XDG_RUNTIME_DIR/doc " /proc/self/mountinfo; }
for _ in $(seq 200); do mounted && break; sleep 0.05; done
if ! mounted; then kill "$portal"; echo none; exit "$1"; fi
kill -STOP "$portal"
echo "$XDG_RUNTIME_DIR $portal"
exit "$1"
)";

TEST(DesktopWrapperCleanUpTest, AServicesFuseFolderNeitherStallsNorFailsTheWrapper) {
    if (!QFileInfo::exists(QString::fromLatin1(kDocumentPortal)) ||
        !QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        GTEST_SKIP() << "needs the document portal and FUSE";
    }
    for (const int status : {0, 3}) {
        SCOPED_TRACE(status);
        QProcess wrapper;
        wrapper.start(QStringLiteral(TAVRIN_TEST_SCRIPTS_DIR "/with-keyring.sh"),
                      {QStringLiteral("bash"), QStringLiteral("-c"),
                       QString::fromLatin1(kLeavePortalBehind),
                       QString::fromLatin1(kDocumentPortal), QString::number(status)});
        const bool finished = wrapper.waitForFinished(60000);
        const QStringList left =
            QString::fromUtf8(wrapper.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (left.size() == 2) {
            // Lets the portal go, which also frees a clean-up stuck on its folder.
            const pid_t portal = left.at(1).toInt();
            ::kill(portal, SIGCONT);
            ::kill(portal, SIGTERM);
        }
        ASSERT_TRUE(finished) << "the wrapper's clean-up stalled";
        if (left.size() != 2) {
            GTEST_SKIP() << "the document portal mounted no folder here";
        }
        EXPECT_EQ(wrapper.exitCode(), status) << wrapper.readAllStandardError().toStdString();
        EXPECT_FALSE(QFileInfo::exists(left.at(0))) << left.at(0).toStdString();
    }
}

}  // namespace
