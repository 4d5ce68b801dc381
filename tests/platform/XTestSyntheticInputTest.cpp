// The trust check against a real X server (run through tests/scripts/with-xvfb.sh), through a
// proxy display that counts the connections opened and the round trips made: the program asks
// every two seconds, so a check costs neither once it has its connection, and still says when
// the display went away.
#include <linux/XTestSyntheticInput.h>

#include <XCountingProxy.h>

#include <gtest/gtest.h>

namespace {

class XTestSyntheticInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
        ASSERT_TRUE(m_display.isListening());
    }

    XCountingProxy m_display;
};

TEST_F(XTestSyntheticInputTest, RepeatedChecksKeepOneConnectionAndAskNothing) {
    const XTestSyntheticInput input(m_display.displayName());
    ASSERT_TRUE(input.isTrusted());
    const int replies = m_display.replies();

    for (int check = 0; check < 10; ++check) {
        EXPECT_TRUE(input.isTrusted());
    }
    EXPECT_EQ(m_display.connectionsOpened(), 1);
    EXPECT_EQ(m_display.replies() - replies, 0);
}

TEST_F(XTestSyntheticInputTest, DisplayThatWentAwayIsNoLongerTrusted) {
    const XTestSyntheticInput input(m_display.displayName());
    ASSERT_TRUE(input.isTrusted());

    m_display.goAway();
    EXPECT_FALSE(input.isTrusted());
    EXPECT_FALSE(input.isTrusted());  // tries again, fails again, no crash
}

TEST(XTestSyntheticInputNoDisplayTest, UnreachableDisplayIsNotTrusted) {
    const XTestSyntheticInput input(QByteArrayLiteral(":4711"));
    EXPECT_FALSE(input.isTrusted());
    EXPECT_FALSE(input.isTrusted());
}

}  // namespace
