// The clipboard's background reads against a real X server (run through
// tests/scripts/with-xvfb.sh): answers come on the event loop in the order asked, also when the
// program's own content is answered without asking the X server.
#include <linux/QtClipboard.h>

#include <QtApplicationEnvironment.h>
#include <X11TestSupport.h>
#include <XclipOwner.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("QtClipboardX11Test", QtTestPlatform::x11));

const QString kUtf8 = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);

class QtClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
    }
};

TEST_F(QtClipboardX11Test, BoundedReadsAnswerInTheOrderAsked) {
    QtClipboard clipboard;
    // Large enough to come in chunks, so that the other program's read takes a while.
    XclipOwner other(QByteArray(4 << 20, 'x'));
    ASSERT_TRUE(other.isReady());
    ASSERT_TRUE(runEventsUntil([&] { return clipboard.changeCount() > 0; }, 5000));
    std::vector<std::string> answers;

    clipboard.readBounded({{kUtf8, 8 << 20}}, [&](const Clipboard::Content& content) {
        answers.push_back("fremd");
        EXPECT_FALSE(content.isEmpty());
    });
    Clipboard::Content own;
    own.setData(kUtf8, "eigen");
    clipboard.write(own);
    clipboard.readBounded({{kUtf8, 8 << 20}}, [&](const Clipboard::Content& content) {
        answers.push_back(content.dataFor(kUtf8).value_or("?").toStdString());
    });
    EXPECT_TRUE(answers.empty());  // never within the call

    ASSERT_TRUE(runEventsUntil([&] { return answers.size() == 2; }, 20000));
    EXPECT_EQ(answers, (std::vector<std::string>{"fremd", "eigen"}));
}

}  // namespace
