// Captures reaching a database file that another program reads, or that may not be written.

#include "AppTestSupport.h"

#include <CaptureSaveQueue.h>
#include <ContentCipher.h>
#include <EventLoopWait.h>
#include <QtTaskRunner.h>
#include <SqliteFaults.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

CapturedContent textContent(const QString& text) {
    CapturedContent content;
    content.plainText = text;
    return content;
}

class CaptureSavingTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("tavrin.sqlite"));
        AppDatabase::openFile(path);  // made and migrated, as by an earlier run
    }

    // The environment goes before the writer its captures are written on.
    void TearDown() override { env.reset(); }

    // The environment over the database file; its captures are written on `writer` when one
    // is given.
    AppEnvironment& buildOnFile(TaskRunner* writer = nullptr) {
        AppEnvironmentParts p = parts();
        p.captureWriter = writer;
        p.storage.database = std::make_unique<AppDatabase>(AppDatabase::openFile(path));
        p.storage.cipher = std::make_unique<ContentCipher>(ContentCipher::ephemeral());
        return build(std::move(p));
    }

    QStringList storedTextsOldestFirst() const {
        QStringList texts;
        const QList<ClipItem> clips = env->store().recent(100);
        for (auto it = clips.crbegin(); it != clips.crend(); ++it) texts.append(*it->plainText);
        return texts;
    }

    // Runs the scheduler until the next waiting task has run.
    void runNextTask() { scheduler.advance(scheduler.nextDue() - scheduler.now()); }

    QTemporaryDir folder;
    QString path;
};

// A backup or sync tool that keeps a read open while copies arrive: nothing is lost, and the
// clips reach the history in the order they were copied once the read ends.
TEST_F(CaptureSavingTest, CaptureDuringAForeignReadIsStoredWhenTheReadEnds) {
    AppEnvironment& e = buildOnFile();
    ForeignReader reader(path);
    reader.begin();
    e.handleCapture(textContent(QStringLiteral("erste")));
    scheduler.advance(std::chrono::seconds(1));
    e.handleCapture(textContent(QStringLiteral("zweite")));
    EXPECT_EQ(e.captureBump(), 0);  // not stored yet, and not counted as stored

    reader.end();
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_EQ(storedTextsOldestFirst(), QStringList({"erste", "zweite"}));
    EXPECT_EQ(e.captureBump(), 2);
    EXPECT_FALSE(e.historySaveFailing());
}

// The same content copied again while the clips wait is de-duplicated as it would have been:
// one row, moved to the top, with the time of the last copy.
TEST_F(CaptureSavingTest, WaitingCopiesKeepTheirDeduplication) {
    AppEnvironment& e = buildOnFile();
    ForeignReader reader(path);
    reader.begin();
    e.handleCapture(textContent(QStringLiteral("a")));
    scheduler.advance(std::chrono::milliseconds(100));
    e.handleCapture(textContent(QStringLiteral("b")));
    scheduler.advance(std::chrono::milliseconds(100));
    const QDateTime lastCopy = now();
    e.handleCapture(textContent(QStringLiteral("a")));
    reader.end();
    scheduler.advance(std::chrono::seconds(2));
    ASSERT_EQ(storedTextsOldestFirst(), QStringList({"b", "a"}));
    EXPECT_EQ(e.store().recent(1)[0].createdAt, lastCopy);
    EXPECT_EQ(e.captureBump(), 3);
}

// A tool polling the file every millisecond made some captures fail with "database is locked".
TEST_F(CaptureSavingTest, ReaderPollingTheFileLosesNoCapture) {
    AppEnvironment& e = buildOnFile();
    std::atomic<bool> polling = true;
    std::thread poller([this, &polling] {
        ForeignReader reader(path);
        while (polling) {
            reader.readOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    constexpr int kCaptures = 20;
    for (int i = 0; i < kCaptures; ++i) {
        e.handleCapture(textContent(QStringLiteral("Kopie %1").arg(i)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    polling = false;
    poller.join();
    // The busy timeout lets nearly every insert wait for the reader; a machine so loaded that
    // the reader holds its lock longer still gets the clip stored by the retry.
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_EQ(rowCount(), kCaptures);
    EXPECT_EQ(e.captureBump(), kCaptures);
    EXPECT_FALSE(e.historySaveFailing());
}

// A copy made while another program holds the file waits on the writer's thread, not in the
// capture: its handling returns at once, and the clip is stored once the file is free.
TEST_F(CaptureSavingTest, CaptureReturnsBeforeALockedWriteEnds) {
    QtTaskRunner writer;
    AppEnvironment& e = buildOnFile(&writer);
    ForeignReader reader(path);
    reader.begin();
    e.handleCapture(textContent(QStringLiteral("Notiz")));
    // Written on the main thread, the insert would have waited out the busy timeout and failed
    // here already.
    EXPECT_TRUE(diagnostics.isEmpty());
    EXPECT_EQ(e.pendingCaptureCount(), 1);

    ASSERT_TRUE(waitUntil([&] { return !diagnostics.isEmpty(); }));
    EXPECT_TRUE(diagnostics[0].startsWith(QStringLiteral("Tavrin: Insert fehlgeschlagen: ")));
    reader.end();
    scheduler.advance(CaptureSaveQueue::kRetryDelays.front());
    ASSERT_TRUE(waitUntil([&] { return e.captureBump() == 1; }));
    EXPECT_EQ(storedTextsOldestFirst(), QStringList({"Notiz"}));
    EXPECT_EQ(e.pendingCaptureCount(), 0);
}

// Copies in quick succession are written one after the other on the writer's thread, in the
// order they were copied, and an equal copy refreshes the stored clip.
TEST_F(CaptureSavingTest, CopiesWrittenOnTheWriterKeepOrderAndDeduplication) {
    QtTaskRunner writer;
    AppEnvironment& e = buildOnFile(&writer);
    for (const char* text : {"a", "b", "c", "a"}) {
        e.handleCapture(textContent(text));
        scheduler.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(e.captureBump(), 0);  // followed up on the main thread, once stored

    ASSERT_TRUE(waitUntil([&] { return e.captureBump() == 4; }));
    EXPECT_EQ(storedTextsOldestFirst(), QStringList({"b", "c", "a"}));
    EXPECT_EQ(e.pendingCaptureCount(), 0);
}

// Nothing copied before a full erase may be written after it.
TEST_F(CaptureSavingTest, FullEraseDropsWaitingCaptures) {
    AppEnvironment& e = buildOnFile();
    ForeignReader reader(path);
    reader.begin();
    e.handleCapture(textContent(QStringLiteral("vor dem Löschen")));
    ASSERT_EQ(e.pendingCaptureCount(), 1);
    reader.end();
    e.eraseAllData();
    scheduler.advance(std::chrono::minutes(1));
    EXPECT_EQ(e.pendingCaptureCount(), 0);
    EXPECT_EQ(rowCount(), 0);
}

// A database that may not be written: the environment says so once the retries keep failing,
// keeps the copies, and stores them once the file is writable again.
TEST_F(CaptureSavingTest, ReadOnlyDatabaseIsReportedAndRecoversOnceWritable) {
    ReadOnlyFileSwitch files;
    files.setReadOnly(true);
    AppEnvironment& e = buildOnFile();
    QSignalSpy failing(&e, &AppEnvironment::historySaveFailingChanged);

    e.handleCapture(textContent(QStringLiteral("Notiz")));
    EXPECT_FALSE(e.historySaveFailing());
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith(QStringLiteral("Tavrin: Insert fehlgeschlagen: ")));

    for (int i = 1; i < CaptureSaveQueue::kFailuresBeforeWarning; ++i) runNextTask();
    EXPECT_TRUE(e.historySaveFailing());
    EXPECT_EQ(failing.count(), 1);
    EXPECT_TRUE(e.historySaveFailure().contains(QStringLiteral("schreibgeschützt")))
        << e.historySaveFailure().toStdString();
    e.handleCapture(textContent(QStringLiteral("Zweite Notiz")));
    scheduler.advance(std::chrono::minutes(2));
    EXPECT_EQ(failing.count(), 1);
    EXPECT_EQ(rowCount(), 0);

    files.setReadOnly(false);
    scheduler.advance(CaptureSaveQueue::kRetryDelays.back());
    EXPECT_FALSE(e.historySaveFailing());
    EXPECT_TRUE(e.historySaveFailure().isEmpty());
    EXPECT_EQ(failing.count(), 2);
    EXPECT_EQ(storedTextsOldestFirst(), QStringList({"Notiz", "Zweite Notiz"}));
    EXPECT_EQ(e.captureBump(), 2);
}

}  // namespace
