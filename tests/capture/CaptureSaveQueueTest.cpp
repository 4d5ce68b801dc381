/*
 * Drives CaptureSaveQueue against a store that can refuse clips, and checks the storing order, the
 * retry pauses, the failure warning, the bounds on what is held and the last save at program end.
 * The fixture hands the queue an insert function and callbacks that write into its lists; a test
 * sets `failure`, adds clips, moves the manual clock and reads the lists. A derived fixture sends
 * the inserts through a hand-run writer, where a write and the taking of its outcome are separate
 * steps, and tests act between the two. A table at the end sets out which errors keep a clip and
 * which drop it.
 */
#include <CaptureSaveQueue.h>

#include <CipherError.h>
#include <DatabaseError.h>
#include <ManualScheduler.h>
#include <ManualTaskRunner.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <stdexcept>

namespace {

using std::chrono::milliseconds;

ClipItem textClip(const QString& text) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = text;
    item.byteSize = text.toUtf8().size();
    return item;
}

// A store whose database refuses every write with `failure` while one is set, and notes the
// texts it stored, in order.
class QueueTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    std::optional<int> failure;  // an SQLite result code
    // Texts refused once each for a reason of the clip itself.
    QStringList badTexts;
    QStringList storedTexts;
    QStringList followUps;
    // Scheduler time of each insert call, refused ones included, so the pauses between tries can
    // be read off.
    QList<milliseconds> tries;
    QStringList diagnostics;
    // Counts calls of the callback, not failed writes: a warning that comes and goes adds two.
    int failingChanges = 0;

    // The returned function reads the fixture's members when it is called, which lets a test
    // change the store's behaviour after the queue was built. It captures `this`, so the fixture
    // must outlive the queue that uses it.
    CaptureSaveQueue::Insert insert() {
        return [this](const ClipItem& item) {
            tries.append(scheduler.now());
            if (failure) throw DatabaseError(*failure, QStringLiteral("nope"));
            // removeOne takes the text off the list while refusing it, so a second try would
            // succeed. A clip that was wrongly retried would turn up in storedTexts.
            if (badTexts.removeOne(*item.plainText))
                throw DatabaseError(SQLITE_CONSTRAINT_CHECK,
                                    QStringLiteral("CHECK constraint failed"));
            storedTexts.append(*item.plainText);
            ClipItem stored = item;
            // Ids follow the order of storing because the text is appended first: the first clip
            // gets 1, the second 2, which gives follow-ups such as "a#1" and "b#2".
            stored.id = storedTexts.size();
            return stored;
        };
    }
    CaptureSaveQueue::Callbacks callbacks() {
        return {[this] { ++failingChanges; },
                [this](const QString& line) { diagnostics.append(line); }};
    }

    // Declared last because it is built from the scheduler and from functions that write into the
    // lists above. Members are destroyed in reverse order, so the queue also goes before they do.
    CaptureSaveQueue queue{scheduler, insert(), callbacks()};

    void add(const QString& text) { add(queue, text); }
    void add(CaptureSaveQueue& to, const QString& text) {
        // The follow-up names the clip it was added for, and the id of what was stored.
        to.add(textClip(text), [this, text](const ClipItem& stored) {
            followUps.append(QStringLiteral("%1#%2").arg(text).arg(*stored.id));
        });
    }
};

TEST_F(QueueTest, StoresAtOnceWhenTheDatabaseTakesIt) {
    add(QStringLiteral("a"));
    EXPECT_EQ(storedTexts, QStringList({QStringLiteral("a")}));
    EXPECT_EQ(followUps, QStringList({QStringLiteral("a#1")}));
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_TRUE(diagnostics.isEmpty());
}

TEST_F(QueueTest, LockedDatabaseGetsTheClipsLaterInCaptureOrder) {
    failure = SQLITE_BUSY;
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    add(QStringLiteral("c"));
    EXPECT_EQ(tries.size(), 1);  // the later ones wait behind the first
    EXPECT_EQ(queue.pendingCount(), 3);
    EXPECT_TRUE(followUps.isEmpty());

    failure.reset();
    // One timer serves three clips: once "a" goes through, "b" and "c" are stored in the same run
    // without pauses of their own.
    scheduler.advance(CaptureSaveQueue::kRetryDelays.front());
    EXPECT_EQ(storedTexts, QStringList({"a", "b", "c"}));
    EXPECT_EQ(followUps, QStringList({"a#1", "b#2", "c#3"}));
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_FALSE(queue.isFailing());
    EXPECT_EQ(failingChanges, 0);  // a short lock is no reason to alarm anyone
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith(QStringLiteral("Tavrin: Insert fehlgeschlagen: ")));
}

TEST_F(QueueTest, TriesAgainAfterGrowingPausesForAsLongAsItTakes) {
    failure = SQLITE_READONLY;
    add(QStringLiteral("a"));
    scheduler.advance(milliseconds(5 * 60 * 1000));
    // Running sums of the pauses 500, 1000, 2000, 4000, 8000, 15000 and then 30000 ms repeated:
    // 500 + 1000 gives the try at 1500, and 30500 + 30000 the one at 60500.
    const QList<milliseconds> expected = {
        milliseconds(0),      milliseconds(500),    milliseconds(1'500),  milliseconds(3'500),
        milliseconds(7'500),  milliseconds(15'500), milliseconds(30'500), milliseconds(60'500),
        milliseconds(90'500), milliseconds(120'500)};
    // Five minutes leave room for more tries than the ten listed, so only the start of the list is
    // compared.
    ASSERT_GE(tries.size(), expected.size());
    EXPECT_EQ(tries.mid(0, expected.size()), expected);
    EXPECT_EQ(queue.pendingCount(), 1);  // still held, not given up
    // The same failure is written once, however many tries repeat it.
    EXPECT_EQ(diagnostics.filter(QStringLiteral("Insert fehlgeschlagen")).size(), 1);
}

TEST_F(QueueTest, HistoryCountsAsUnsavableAfterRepeatedFailuresUntilAClipIsStored) {
    failure = SQLITE_READONLY;
    add(QStringLiteral("a"));
    // add made the first failed try, so the loop starts at 1. Each round checks that the warning
    // is still off and then causes one more failure; after the last round kFailuresBeforeWarning
    // tries have failed.
    for (int i = 1; i < CaptureSaveQueue::kFailuresBeforeWarning; ++i) {
        EXPECT_FALSE(queue.isFailing()) << i;
        scheduler.advance(scheduler.nextDue() - scheduler.now());
    }
    EXPECT_TRUE(queue.isFailing());
    EXPECT_EQ(failingChanges, 1);
    EXPECT_TRUE(queue.failureDescription().contains(QStringLiteral("schreibgeschützt")))
        << queue.failureDescription().toStdString();
    scheduler.advance(milliseconds(60'000));  // failing on does not announce it again
    EXPECT_EQ(failingChanges, 1);

    add(QStringLiteral("b"));
    failure.reset();
    scheduler.advance(CaptureSaveQueue::kRetryDelays.front());  // brought forward by "b"
    EXPECT_FALSE(queue.isFailing());
    EXPECT_TRUE(queue.failureDescription().isEmpty());
    // The callback fires on both changes, once when the warning came up and once when it went.
    EXPECT_EQ(failingChanges, 2);
    EXPECT_EQ(storedTexts, QStringList({"a", "b"}));
}

TEST_F(QueueTest, NewCopyBringsALongPauseForwardButNotAShortOne) {
    failure = SQLITE_BUSY;
    add(QStringLiteral("a"));
    // add failed at 0, and the four retries use up the pauses of 500, 1000, 2000 and 4000 ms. The
    // clock then stands at 7500 and the next pause is 8000.
    for (int i = 0; i < 4; ++i) scheduler.advance(scheduler.nextDue() - scheduler.now());
    ASSERT_EQ(scheduler.nextDue() - scheduler.now(), milliseconds(8'000));

    const milliseconds before = scheduler.now();
    add(QStringLiteral("b"));
    EXPECT_EQ(scheduler.nextDue() - before, CaptureSaveQueue::kRetryDelays.front());
    scheduler.advance(milliseconds(100));
    add(QStringLiteral("c"));  // the retry is already close: copies do not put it off
    // Restarting the pause for "c" would put the retry 600 ms after `before`; it stays at 500.
    EXPECT_EQ(scheduler.nextDue() - before, CaptureSaveQueue::kRetryDelays.front());
    // Bringing the retry forward replaces the old timer. A second one left behind would cause an
    // extra try.
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(QueueTest, ClipRefusedForItsOwnSakeIsDroppedAndTheNextOneStored) {
    badTexts = {QStringLiteral("a")};
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    EXPECT_EQ(storedTexts, QStringList({"b"}));
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_FALSE(queue.isFailing());
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith(QStringLiteral("Tavrin: Insert fehlgeschlagen: ")));
    EXPECT_TRUE(diagnostics[0].contains(QStringLiteral("CHECK constraint failed")));
}

TEST_F(QueueTest, FullQueueDropsTheOldestClipAndCountsAsUnsavable) {
    failure = SQLITE_FULL;
    // The loop includes kMaxPendingClips itself, so it adds one clip more than fits and "0", the
    // oldest, has to go.
    for (int i = 0; i <= CaptureSaveQueue::kMaxPendingClips; ++i) add(QString::number(i));
    EXPECT_EQ(queue.pendingCount(), CaptureSaveQueue::kMaxPendingClips);
    EXPECT_TRUE(queue.isFailing());  // a clip was lost before the usual number of tries

    failure.reset();
    scheduler.runAll();
    ASSERT_EQ(storedTexts.size(), CaptureSaveQueue::kMaxPendingClips);
    EXPECT_EQ(storedTexts.first(), QStringLiteral("1"));
    EXPECT_EQ(storedTexts.last(), QString::number(CaptureSaveQueue::kMaxPendingClips));
}

TEST_F(QueueTest, HeldMemoryIsBoundedToo) {
    // failure has to stay set in this test: insert() reads the clip's text once that check is
    // passed, and this image has none.
    failure = SQLITE_BUSY;
    ClipItem image;
    image.kind = ClipItemKind::image;
    // Two of these make 100 MiB and are held; a third would make 150 MiB, so one clip is dropped.
    image.imageData = QByteArray(50 * 1024 * 1024, 'x');
    for (int i = 0; i < 3; ++i) queue.add(image);
    EXPECT_EQ(queue.pendingCount(), 2);
}

TEST_F(QueueTest, EndOfProgramStoresWhatItCanWithoutFollowUps) {
    failure = SQLITE_BUSY;
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    failure.reset();
    // Tries the waiting clips at once, without regard to the running pause, and returns how many
    // could not be stored.
    EXPECT_EQ(queue.saveRemainingNow(), 0);
    EXPECT_EQ(storedTexts, QStringList({"a", "b"}));
    EXPECT_TRUE(followUps.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);

    failure = SQLITE_READONLY;
    // The queue still takes clips after a final save. This one is refused in add and again in the
    // next final save, so the count returned is 1.
    add(QStringLiteral("c"));
    EXPECT_EQ(queue.saveRemainingNow(), 1);
    EXPECT_TRUE(diagnostics.last().contains(QStringLiteral("1 Kopie(n) nicht gespeichert")))
        << diagnostics.last().toStdString();
}

TEST_F(QueueTest, DiscardForgetsTheWaitingClipsAndTheWarning) {
    failure = SQLITE_READONLY;
    add(QStringLiteral("a"));
    // A minute covers the tries at 0, 500, 1500, 3500, 7500, 15500 and 30500 ms, and these seven
    // failures are enough to raise the warning.
    scheduler.advance(std::chrono::minutes(1));
    ASSERT_TRUE(queue.isFailing());
    queue.discard();
    EXPECT_FALSE(queue.isFailing());
    // Raising the warning was the first change; discarding the clips lowers it and reports that as
    // the second.
    EXPECT_EQ(failingChanges, 2);
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    failure.reset();
    // "b" is stored within add itself, so neither a leftover pause nor the discarded "a" stands
    // before it.
    add(QStringLiteral("b"));
    EXPECT_EQ(storedTexts, QStringList({"b"}));
}

// The same queue with its tries on a writer, whose background and main-thread tasks the test
// runs by hand.
class WriterQueueTest : public QueueTest {
protected:
    // Has to be declared before the queue that is given its address, so that it is destroyed after
    // it.
    ManualTaskRunner writer;
    CaptureSaveQueue written{scheduler, insert(), callbacks(), &writer};

    // Hides both add overloads of the base class, so a plain add goes to `written`, and a test
    // that wants another queue has to write QueueTest::add.
    void add(const QString& text) { QueueTest::add(written, text); }
};

TEST_F(WriterQueueTest, AddReturnsBeforeTheClipIsStoredAndFollowsUpOnTheMainThread) {
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    EXPECT_TRUE(storedTexts.isEmpty());
    EXPECT_EQ(written.pendingCount(), 2);
    EXPECT_EQ(writer.backgroundCount(), 1);  // one write at a time

    // Runs the write alone. Its outcome waits as a main-thread task, so the clip is stored while
    // its follow-up is still due.
    writer.runBackground();
    EXPECT_EQ(storedTexts, QStringList({"a"}));
    EXPECT_TRUE(followUps.isEmpty());
    writer.runMain();
    EXPECT_EQ(followUps, QStringList({"a#1"}));

    writer.runAll();
    EXPECT_EQ(storedTexts, QStringList({"a", "b"}));
    EXPECT_EQ(followUps, QStringList({"a#1", "b#2"}));
    EXPECT_EQ(written.pendingCount(), 0);
}

TEST_F(WriterQueueTest, LockedDatabaseGetsTheClipsLaterInCaptureOrder) {
    failure = SQLITE_BUSY;
    add(QStringLiteral("a"));
    writer.runAll();
    add(QStringLiteral("b"));
    writer.runAll();
    // The first runAll took the failure of "a" and started the pause, so "b" lines up behind it
    // without a try.
    EXPECT_EQ(tries.size(), 1);
    EXPECT_EQ(written.pendingCount(), 2);

    failure.reset();
    // The due retry only puts a write on the writer, so the tasks still have to be run after the
    // clock has moved. The second runAll gives "b" its turn.
    scheduler.advance(CaptureSaveQueue::kRetryDelays.front());
    writer.runAll();
    writer.runAll();
    EXPECT_EQ(storedTexts, QStringList({"a", "b"}));
    EXPECT_EQ(followUps, QStringList({"a#1", "b#2"}));
}

// Dropping clips beyond the bound must not drop the one being written: its outcome is taken as
// the front clip's.
TEST_F(WriterQueueTest, FullQueueKeepsTheClipBeingWritten) {
    add(QStringLiteral("0"));
    // "0" is with the writer while the loop goes one over the bound, so the drop falls on "1", the
    // oldest clip that is not being written.
    for (int i = 1; i <= CaptureSaveQueue::kMaxPendingClips; ++i) add(QString::number(i));
    EXPECT_EQ(written.pendingCount(), CaptureSaveQueue::kMaxPendingClips);
    while (writer.backgroundCount() + writer.mainCount() > 0) writer.runAll();
    ASSERT_EQ(storedTexts.size(), CaptureSaveQueue::kMaxPendingClips);
    EXPECT_EQ(storedTexts.first(), QStringLiteral("0"));
    EXPECT_EQ(storedTexts[1], QStringLiteral("2"));
    EXPECT_EQ(followUps.first(), QStringLiteral("0#1"));
    EXPECT_EQ(followUps.size(), storedTexts.size());
}

// The end of the program stores every clip exactly once: a write not started yet is taken over
// (the writer then leaves it alone), one that ran counts, and neither follows up.
TEST_F(WriterQueueTest, EndOfProgramStoresEachClipOnceWhateverTheWriterDid) {
    add(QStringLiteral("a"));
    writer.runBackground();  // "a" stored, its outcome not yet taken
    add(QStringLiteral("b"));
    // The two clips are in different states: "a" is already in the store and must count without a
    // second insert, while "b" has to be written here.
    EXPECT_EQ(written.saveRemainingNow(), 0);
    writer.runAll();
    EXPECT_EQ(storedTexts, QStringList({"a", "b"}));

    add(QStringLiteral("c"));  // its write waits on the writer
    EXPECT_EQ(written.saveRemainingNow(), 0);
    // Runs the write of "c" that was queued before the final save took it over. A second "c" in
    // the list would mean it had been stored twice.
    writer.runAll();
    EXPECT_EQ(storedTexts, QStringList({"a", "b", "c"}));
    EXPECT_TRUE(followUps.isEmpty());
}

TEST_F(WriterQueueTest, DiscardDropsTheOutcomeOfAWriteInProgress) {
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    writer.runBackground();
    // Falls between the write of "a" and the taking of its outcome. "b" is forgotten unwritten,
    // and the outcome that arrives in runAll must not lead to a follow-up.
    written.discard();
    writer.runAll();
    EXPECT_EQ(storedTexts, QStringList({"a"}));  // written before the erase, so erased by it
    EXPECT_TRUE(followUps.isEmpty());
    EXPECT_EQ(written.pendingCount(), 0);
}

TEST_F(WriterQueueTest, OutcomeArrivingAfterTheQueueIsGoneIsIgnored) {
    // Held by pointer so that the test can destroy the queue while an outcome still waits on the
    // main thread.
    auto gone = std::make_unique<CaptureSaveQueue>(scheduler, insert(), callbacks(), &writer);
    QueueTest::add(*gone, QStringLiteral("a"));
    writer.runBackground();
    gone.reset();
    writer.runMain();
    EXPECT_EQ(storedTexts, QStringList({"a"}));
    EXPECT_TRUE(followUps.isEmpty());
}

struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and keep to
    // letters, digits and underscores.
    const char* name;
    int code;  // an SQLite result code; 0 for a failure that is not the database's
    bool retried;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureKinds : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureKinds, DecideBetweenKeepingAndDroppingTheClip) {
    const FailureCase& c = GetParam();
    // SQLite's own 0 means success, so it is free to mark the row without a database error. That
    // row returns early because there is no database message to look for.
    if (c.code == 0) {
        EXPECT_EQ(CaptureSaveQueue::isWorthRetrying(
                      CipherError(CipherError::Code::sealFailed)),
                  c.retried);
        EXPECT_FALSE(CaptureSaveQueue::isWorthRetrying(std::runtime_error("x")));
        return;
    }
    const DatabaseError error(c.code, QStringLiteral("message"));
    EXPECT_EQ(CaptureSaveQueue::isWorthRetrying(error), c.retried);
    // The user reads a sentence and the database's own words.
    EXPECT_TRUE(CaptureSaveQueue::describe(error).contains(QStringLiteral("message")));
}

// Rows with true are conditions outside the clip, such as a lock or a full disk; rows with false
// would fail the same way again. Some codes are extended ones with the primary code in their low
// byte: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff is 8, SQLITE_READONLY. Comparing the
// whole number with the primary codes would miss them.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureKinds,
    ::testing::Values(FailureCase{"busy", SQLITE_BUSY, true},
                      FailureCase{"locked", SQLITE_LOCKED, true},
                      FailureCase{"readOnly", SQLITE_READONLY, true},
                      FailureCase{"readOnlyFileMoved", SQLITE_READONLY_DBMOVED, true},
                      FailureCase{"diskFull", SQLITE_FULL, true},
                      FailureCase{"ioError", SQLITE_IOERR_WRITE, true},
                      FailureCase{"cannotOpen", SQLITE_CANTOPEN, true},
                      FailureCase{"corrupt", SQLITE_CORRUPT, true},
                      FailureCase{"notADatabase", SQLITE_NOTADB, true},
                      FailureCase{"constraint", SQLITE_CONSTRAINT_TRIGGER, false},
                      FailureCase{"typeMismatch", SQLITE_MISMATCH, false},
                      FailureCase{"tooBig", SQLITE_TOOBIG, false},
                      FailureCase{"misuse", SQLITE_MISUSE, false},
                      FailureCase{"sealing", 0, false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
