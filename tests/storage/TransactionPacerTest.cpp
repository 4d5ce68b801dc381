// The size of each transaction of a long clean-up follows the time the last one took, so that
// a main-thread call waiting behind it waits about the target, and it never swings wildly.
#include <TransactionPacer.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(TransactionPacerTest, NextSizeFollowsTheCostPerRow) {
    struct Case {
        const char* name;
        int size;
        int rows;
        std::chrono::nanoseconds elapsed;
        int expected;
    };
    // Target 4 ms, limits 16 .. 500.
    const Case cases[] = {
        {"on target", 100, 100, 4ms, 100},
        {"twice as slow halves", 100, 100, 8ms, 50},
        {"twice as fast doubles", 100, 100, 2ms, 200},
        {"much slower shrinks by four at most", 400, 400, 400ms, 100},
        {"much faster grows by four at most", 50, 50, 1us, 200},
        {"no measurable time grows by four", 50, 50, 0ns, 200},
        {"never above the maximum", 400, 400, 1ms, 500},
        {"never below the minimum", 20, 20, 40ms, 16},
        {"a short batch is measured per row", 100, 10, 1ms, 40},
        {"an empty batch changes nothing", 100, 0, 50ms, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransactionPacer pacer(c.size, 16, 500, 4ms);
        ASSERT_EQ(pacer.size(), c.size);
        pacer.record(c.rows, c.elapsed);
        EXPECT_EQ(pacer.size(), c.expected);
    }
}

TEST(TransactionPacerTest, FirstSizeIsKeptWithinTheLimits) {
    EXPECT_EQ(TransactionPacer(1000, 16, 500, 4ms).size(), 500);
    EXPECT_EQ(TransactionPacer(2, 16, 500, 4ms).size(), 16);
    EXPECT_EQ(TransactionPacer(0, 0, 0, 4ms).size(), 1) << "a series always moves on";
}
