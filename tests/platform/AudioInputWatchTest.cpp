// Whether a running microphone still records, told from its wake-ups. The rows replay what Qt's
// PulseAudio input does on a real sound server (a FIFO microphone at 16 kHz wakes the reader
// every 125 ms): when the input dies its state stays active with no error, and every read of
// the dead stream brings nothing and writes one warning line on stderr.

#include <linux/AudioInputWatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct WakeUp {
    qint64 atMs = 0;
    bool listed = true;  // the input is still among the desktop's inputs
    qsizetype bytes = 0;
};

constexpr qint64 kPeriodMs = 125;
constexpr qsizetype kPeriodBytes = 4000;
constexpr qint64 kBytesPerSecond = kPeriodBytes * 1000 / kPeriodMs;

// `count` wake-ups one period apart after the last one, each as `pattern`.
void append(std::vector<WakeUp>& wakeUps, int count, WakeUp pattern) {
    const qint64 from = wakeUps.empty() ? 0 : wakeUps.back().atMs;
    for (int i = 1; i <= count; ++i) {
        pattern.atMs = from + i * kPeriodMs;
        wakeUps.push_back(pattern);
    }
}

std::vector<WakeUp> recordingFor(int periods) {
    std::vector<WakeUp> wakeUps;
    append(wakeUps, periods, {0, true, kPeriodBytes});
    return wakeUps;
}

struct Outcome {
    std::optional<int> failedAt;  // index of the wake-up that ended the recording
    int deadReads = 0;            // reads of the input from the wake-up `diesAt` on
};

// Drives the watch as the reader does: the device is looked for before each read.
Outcome replay(const std::vector<WakeUp>& wakeUps, int diesAt) {
    AudioInputWatch watch;
    watch.start(0, kBytesPerSecond);
    Outcome outcome;
    for (int i = 0; i < int(wakeUps.size()); ++i) {
        const WakeUp& wakeUp = wakeUps[std::size_t(i)];
        if (const auto cause = watch.beforeRead(wakeUp.listed)) {
            EXPECT_FALSE(cause->isEmpty());
            outcome.failedAt = i;
            return outcome;
        }
        if (i >= diesAt) ++outcome.deadReads;
        if (const auto cause = watch.afterRead(wakeUp.atMs, wakeUp.bytes)) {
            EXPECT_FALSE(cause->isEmpty());
            outcome.failedAt = i;
            return outcome;
        }
    }
    return outcome;
}

TEST(AudioInputWatchTest, aDeadInputEndsTheRecordingAndALiveOneNever) {
    struct Row {
        const char* name;
        std::vector<WakeUp> wakeUps;
        int diesAt;  // the first wake-up after the input died; past the end when it lives
        std::optional<int> failedAt;
        int deadReads;
    };
    std::vector<Row> rows;
    {
        // `pactl unload-module` of the only microphone: the device leaves the list at once.
        std::vector<WakeUp> wakeUps = recordingFor(24);
        append(wakeUps, 24, {0, false, 0});
        rows.push_back({"the microphone is removed", wakeUps, 24, 24, 0});
    }
    {
        // The stream's end can reach the reader before the device's removal does.
        std::vector<WakeUp> wakeUps = recordingFor(24);
        append(wakeUps, 1, {0, true, 0});
        append(wakeUps, 24, {0, false, 0});
        rows.push_back({"the removal is seen one wake-up late", wakeUps, 24, 25, 1});
    }
    {
        // The sound server drops the stream; the device stays: a second of empty reads after
        // the time the last piece covered.
        std::vector<WakeUp> wakeUps = recordingFor(24);
        append(wakeUps, 24, {0, true, 0});
        rows.push_back({"the stream dies, the device stays", wakeUps, 24, 33, 10});
    }
    {
        // The reader was held up for 1.5 s: one read takes the backlog, then the input wakes
        // the reader for each missed period at once, and every such read is empty.
        std::vector<WakeUp> wakeUps{{1500, true, 1500 * 32}};
        for (int i = 0; i < 115; ++i) wakeUps.push_back({1500, true, 0});
        append(wakeUps, 24, {0, true, kPeriodBytes});
        rows.push_back({"the backlog after a hold-up", wakeUps, int(wakeUps.size()), {}, 0});
    }
    {
        // Data comes every other period, now and then two periods' worth at once.
        std::vector<WakeUp> wakeUps;
        for (int i = 0; i < 12; ++i) {
            append(wakeUps, 1, {0, true, 0});
            append(wakeUps, 1, {0, true, 2 * kPeriodBytes});
        }
        rows.push_back({"uneven delivery", wakeUps, int(wakeUps.size()), {}, 0});
    }
    // A virtual source, an echo canceller or a filter chain brings its first data late; until
    // then the input may wake the reader with nothing.
    for (const qint64 firstDataMs : {1500, 2500}) {
        std::vector<WakeUp> wakeUps;
        append(wakeUps, int(firstDataMs / kPeriodMs) - 1, {0, true, 0});
        append(wakeUps, 24, {0, true, kPeriodBytes});
        rows.push_back({firstDataMs == 1500 ? "the first data after 1.5 s"
                                            : "the first data after 2.5 s",
                        wakeUps, int(wakeUps.size()), {}, 0});
    }
    {
        // Listed, woken, yet nothing ever comes: lost once the start-up grace is over.
        std::vector<WakeUp> wakeUps;
        append(wakeUps, 60, {0, true, 0});
        rows.push_back({"no data ever", wakeUps, int(wakeUps.size()),
                        int(AudioInputWatch::kStartUpGraceMs / kPeriodMs), 0});
    }
    {
        // Once it has delivered, a late starter is held to the silence of any other input.
        std::vector<WakeUp> wakeUps;
        append(wakeUps, 15, {0, true, 0});
        append(wakeUps, 9, {0, true, kPeriodBytes});
        append(wakeUps, 24, {0, true, 0});
        rows.push_back({"a late start, then the stream dies", wakeUps, 24, 33, 10});
    }
    // A source that fills whole fragments first hands over 2 s at once about every 1.93 s; the
    // reader is woken every period, with nothing in between.
    // On a busy machine a piece may come in two parts: the first 1664 ms of it, and the last
    // 336 ms `restAfterMs` later (none: whole).
    const auto fragments = [](int pieces, int emptyAfter, qint64 everyMs = 1930,
                              std::optional<qint64> restAfterMs = std::nullopt) {
        constexpr qsizetype kPieceBytes = 2 * kBytesPerSecond;
        constexpr qsizetype kRestBytes = 336 * kBytesPerSecond / 1000;
        std::vector<WakeUp> wakeUps;
        int given = 0;
        std::optional<qint64> restAt;
        for (qint64 at = kPeriodMs; given < pieces || restAt || emptyAfter-- > 0;
             at += kPeriodMs) {
            const bool due = given < pieces && at >= 300 + given * everyMs;
            if (due) ++given;
            qsizetype bytes = due ? kPieceBytes : 0;
            if (restAt && at >= *restAt) {
                bytes = kRestBytes;
                restAt.reset();
            } else if (due && restAfterMs) {
                bytes = kPieceBytes - kRestBytes;
                restAt = at + *restAfterMs;
            }
            wakeUps.push_back({at, true, bytes});
        }
        return wakeUps;
    };
    {
        const std::vector<WakeUp> wakeUps = fragments(8, 0);
        rows.push_back({"2 s pieces every 1.93 s", wakeUps, int(wakeUps.size()), {}, 0});
    }
    for (const qint64 restAfterMs : {kPeriodMs, 4 * kPeriodMs}) {
        const std::vector<WakeUp> wakeUps = fragments(8, 0, 1930, restAfterMs);
        rows.push_back({restAfterMs == kPeriodMs ? "2 s pieces in two parts, one period apart"
                                                 : "2 s pieces in two parts, half a second apart",
                        wakeUps, int(wakeUps.size()), {}, 0});
    }
    for (const std::optional<qint64> restAfterMs : {std::optional<qint64>(), std::optional(
                                                        4 * kPeriodMs)}) {
        // A source at the clock's pace: lost a second after the next piece was due, 3 s after
        // the last one began to come.
        const std::vector<WakeUp> wakeUps = fragments(4, 40, 2000, restAfterMs);
        const auto last = std::find_if(wakeUps.rbegin(), wakeUps.rend(),
                                       [](const WakeUp& w) { return w.bytes > 0; });
        const int diesAt = int(wakeUps.rend() - last);
        const int lostAt = diesAt + int((3000 - restAfterMs.value_or(0)) / kPeriodMs);
        rows.push_back({restAfterMs ? "2 s pieces in two parts, then the stream stops"
                                    : "2 s pieces, then the stream stops",
                        wakeUps, diesAt, lostAt, lostAt - diesAt + 1});
    }
    {
        // A reader held up again and again: each backlog covers the time the reader missed, the
        // backlogs do not add up. Lost a second after the time the last one covered.
        std::vector<WakeUp> wakeUps;
        for (int i = 0; i < 6; ++i) {
            const qint64 at = (wakeUps.empty() ? 0 : wakeUps.back().atMs) + 1500;
            wakeUps.push_back({at, true, 1500 * kBytesPerSecond / 1000});
            append(wakeUps, 4, {0, true, kPeriodBytes});
        }
        const int diesAt = int(wakeUps.size());
        append(wakeUps, 60, {0, true, 0});
        const int lostAt = diesAt + int((1500 + AudioInputWatch::kLongestSilenceMs) / kPeriodMs);
        rows.push_back({"held up again and again, then the stream stops", wakeUps, diesAt,
                        lostAt, lostAt - diesAt + 1});
    }
    {
        // A source a little faster than the clock (2 s every 1.93 s) for two minutes: what its
        // data covers beyond the read stays within kLongestPieceMs.
        const std::vector<WakeUp> wakeUps = fragments(60, 60);
        const auto last = std::find_if(wakeUps.rbegin(), wakeUps.rend(),
                                       [](const WakeUp& w) { return w.bytes > 0; });
        const int diesAt = int(wakeUps.rend() - last);
        const int lostAt =
            diesAt + int((AudioInputWatch::kLongestPieceMs + AudioInputWatch::kLongestSilenceMs) /
                         kPeriodMs);
        rows.push_back({"a fast source for two minutes, then the stream stops", wakeUps, diesAt,
                        lostAt, lostAt - diesAt + 1});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = replay(row.wakeUps, row.diesAt);
        EXPECT_EQ(outcome.failedAt, row.failedAt);
        EXPECT_EQ(outcome.deadReads, row.deadReads) << "each read of a dead input is a warning";
    }
}

}  // namespace
