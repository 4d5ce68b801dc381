/*
 * Checks how text pieces travel from a producer, often on a worker thread, to signals on the main
 * thread. `TextPieceStream::create()` gives both ends: the producer yields pieces and closes with
 * finish or fail, and the stream emits them while the event loop runs. The tests therefore turn
 * the loop with `waitUntil` before they compare what was received. Stopping goes the other way:
 * once the stream is cancelled or destroyed, `yield` returns false and the handler on the
 * producer's cancellation token runs.
 */
#include <AIError.h>
#include <TextPieceStream.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QStringList>
#include <QThread>
#include <EventLoopWait.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Registered during static initialisation, before the tests run, and owned by googletest from then
// on, so nothing here deletes it. The variable exists only to make the call happen.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("TextPieceStreamTest"));

// What a consumer saw, and on which thread.
struct Recorder {
    QStringList pieces;
    // A count and not a flag, so that a second end signal would show.
    int finishedCount = 0;
    std::optional<AIError> error;
    bool offMainThread = false;

    // The connections name no context object, so each lambda runs directly on the thread that
    // emits, which is what lets `note()` judge that thread. They hold `this`, so the recorder must
    // not be moved or copied in use.
    void attach(TextPieceStream& stream) {
        QObject::connect(&stream, &TextPieceStream::piece, [this](const QString& text) {
            note();
            pieces << text;
        });
        QObject::connect(&stream, &TextPieceStream::finished, [this] {
            note();
            ++finishedCount;
        });
        QObject::connect(&stream, &TextPieceStream::failed, [this](const AIError& e) {
            note();
            error = e;
        });
    }
    // Stays false after a cancel, which sends neither signal; tests that cancel must wait for
    // something else.
    bool ended() const { return finishedCount > 0 || error.has_value(); }

private:
    void note() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            offMainThread = true;
        }
    }
};

TEST(TextPieceStreamTest, piecesFromAnotherThreadArriveOnTheMainThreadInOrder) {
    auto [stream, producer] = TextPieceStream::create();
    Recorder recorder;
    recorder.attach(*stream);
    QStringList sent;
    for (int i = 0; i < 2000; ++i) {
        sent << QString::number(i);
    }
    sent << QString();  // an empty piece is a piece too
    // The worker gets its own copy of the producer, and its own copy of the list, so it shares no
    // plain data with the main thread.
    std::thread worker([producer = producer, sent] {
        for (const QString& text : sent) {
            producer.yield(text);
        }
        producer.finish();
    });
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    // A thread object that is still joinable when destroyed ends the program, so the join comes
    // before the scope closes.
    worker.join();
    EXPECT_EQ(recorder.pieces, sent);
    EXPECT_EQ(recorder.finishedCount, 1);
    EXPECT_FALSE(recorder.error.has_value());
    EXPECT_FALSE(recorder.offMainThread);
}

TEST(TextPieceStreamTest, aProducerFarAheadOfTheConsumerNeverHoldsItsThread) {
    auto [stream, producer] = TextPieceStream::create();
    int delivered = 0;
    // A consumer that takes a while for each piece: 2,000 pieces take some 100 ms.
    QObject::connect(stream.get(), &TextPieceStream::piece, [&delivered](const QString&) {
        QElapsedTimer busy;
        busy.start();
        // Spins for 50 µs, which over 2,000 pieces makes the 100 ms.
        while (busy.nsecsElapsed() < 50'000) {
        }
        ++delivered;
    });
    // Producer and consumer share this thread. If `yield` waited for the consumer to catch up, the
    // loop would never return, because nothing is delivered until the event loop runs.
    for (int i = 0; i < 2000; ++i) {
        producer.yield(QStringLiteral("x"));
    }
    producer.finish();
    // Waits behind the first delivery, as a key press or a cancel would.
    std::optional<int> deliveredWhenOtherWorkRan;
    QTimer::singleShot(0, [&] { deliveredWhenOtherWorkRan = delivered; });
    // Through an init-capture: clang before 16 refuses a lambda that captures a binding.
    ASSERT_TRUE(waitUntil([s = stream.get()] { return s->isEnded(); }));
    ASSERT_TRUE(deliveredWhenOtherWorkRan.has_value());
    // Handing over all waiting pieces in one go would make this exactly 2,000 and leave a key
    // press waiting for the full 100 ms.
    EXPECT_LT(*deliveredWhenOtherWorkRan, 2000) << "other work ran between two runs of pieces";
    EXPECT_EQ(delivered, 2000);
}

TEST(TextPieceStreamTest, piecesWaitingForABusyConsumerCostNoMoreThanTheirText) {
    auto [stream, producer] = TextPieceStream::create();
    Recorder recorder;
    recorder.attach(*stream);
    // The consumer's thread is busy while 20,000 pieces come.
    QString sent;
    for (int i = 0; i < 20'000; ++i) {
        // One digit for each piece, so a lost, doubled or swapped piece changes the joined text.
        const QString piece = QString::number(i % 10);
        sent += piece;
        producer.yield(piece);
    }
    producer.finish();
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.pieces.join(QString()), sent) << "the same text, in order";
    // Beyond `kJoinedAbove` waiting pieces, further text is joined to what already waits instead
    // of costing an entry each. Only the text is promised then, not the borders between pieces;
    // the one extra allows for the joined piece.
    EXPECT_LE(recorder.pieces.size(), qsizetype(TextPieceStream::kJoinedAbove) + 1);
}

TEST(TextPieceStreamTest, aFailureArrivesAfterThePiecesBeforeIt) {
    auto [stream, producer] = TextPieceStream::create();
    Recorder recorder;
    recorder.attach(*stream);
    std::thread worker([producer = producer] {
        producer.yield(QStringLiteral("Hal"));
        producer.yield(QStringLiteral("lo"));
        producer.fail(AIError::httpError(500, QStringLiteral("boom")));
        // Nothing after the end counts.
        EXPECT_FALSE(producer.yield(QStringLiteral("spät")));
        producer.finish();
    });
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    worker.join();
    // Runs the loop once more so that a wrongly queued late piece or finish would reach the
    // recorder before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.pieces, QStringList({QStringLiteral("Hal"), QStringLiteral("lo")}));
    ASSERT_TRUE(recorder.error.has_value());
    EXPECT_EQ(recorder.error->kind(), AIError::Kind::httpError);
    EXPECT_EQ(recorder.error->statusCode(), 500);
    EXPECT_EQ(recorder.finishedCount, 0);
}

TEST(TextPieceStreamTest, aConsumerCancellingAfterTwoPiecesStopsTheProducer) {
    auto [stream, producer] = TextPieceStream::create();
    Recorder recorder;
    recorder.attach(*stream);
    TextPieceStream* const raw = stream.get();
    // Connected after the recorder, and Qt calls slots in the order of connection, so the second
    // piece is already counted when this runs. The cancel thus happens inside the delivery of that
    // piece.
    QObject::connect(raw, &TextPieceStream::piece, [&] {
        if (recorder.pieces.size() == 2) {
            raw->cancel();
        }
    });
    std::atomic<bool> handlerRan = false;
    producer.cancellationToken()->onCancelled([&] { handlerRan = true; });

    // Lets the worker end even if cancelling had no effect; a count that reaches it fails the
    // test.
    constexpr int kBound = 1'000'000;
    std::atomic<int> produced = 0;
    std::atomic<bool> stopped = false;
    std::thread worker([producer = producer, &produced, &stopped] {
        for (int i = 0; i < kBound; ++i) {
            if (!producer.yield(QString::number(i))) {
                break;
            }
            ++produced;
            // The pause gives the main thread time to deliver and cancel long before the bound.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        stopped = true;
    });
    ASSERT_TRUE(waitUntil([&] { return stopped.load(); }));
    worker.join();
    QCoreApplication::processEvents();

    EXPECT_LT(produced.load(), kBound);
    EXPECT_TRUE(handlerRan.load());
    EXPECT_TRUE(producer.isCancelled());
    // Pieces yielded before the worker noticed the cancel may still be waiting; they must be
    // dropped, not delivered.
    EXPECT_EQ(recorder.pieces, QStringList({QStringLiteral("0"), QStringLiteral("1")}));
    // Cancelled: no end event, neither a normal end nor an error.
    EXPECT_EQ(recorder.finishedCount, 0);
    EXPECT_FALSE(recorder.error.has_value());
    EXPECT_TRUE(stream->isEnded());
}

TEST(TextPieceStreamTest, aDestroyedConsumerStopsTheProducer) {
    auto [stream, producer] = TextPieceStream::create();
    std::atomic<bool> handlerRan = false;
    producer.cancellationToken()->onCancelled([&] { handlerRan = true; });
    std::atomic<bool> stopped = false;
    std::thread worker([producer = producer, &stopped] {
        while (producer.yield(QStringLiteral("x"))) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        stopped = true;
    });
    // The condition is never true, so this simply runs the event loop until the time is up, and
    // its result doesn't matter.
    waitUntil([] { return false; }, 20);  // let some pieces be delivered
    // Destroys the stream while the worker is still yielding, so the producer must cope with its
    // other end going away at any moment.
    stream.reset();
    ASSERT_TRUE(waitUntil([&] { return stopped.load(); }));
    worker.join();
    EXPECT_TRUE(handlerRan.load());
    EXPECT_TRUE(producer.isCancelled());
    producer.finish();  // harmless after the consumer is gone
    QCoreApplication::processEvents();
}

TEST(TextPieceStreamTest, aProducerThatVanishesWithoutEndingReadsAsCancelled) {
    auto [stream, producer] = TextPieceStream::create();
    Recorder recorder;
    recorder.attach(*stream);
    producer.yield(QStringLiteral("halb"));
    // Replaces the only handle on the stream with a detached one. With no producer left nobody
    // could end the stream, so it must end itself, or the consumer would wait for ever.
    producer = TextPieceProducer();
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.pieces, QStringList({QStringLiteral("halb")}));
    ASSERT_TRUE(recorder.error.has_value());
    EXPECT_EQ(recorder.error->kind(), AIError::Kind::cancelled);
    EXPECT_EQ(recorder.finishedCount, 0);
}

TEST(TextPieceStreamTest, aFailingStreamReportsOnlyOnceTheConsumerListens) {
    auto stream = TextPieceStream::failing(AIError::missingAPIKey());
    Recorder recorder;
    recorder.attach(*stream);  // connected after the call: the error must still arrive
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    ASSERT_TRUE(recorder.error.has_value());
    EXPECT_EQ(recorder.error->description(),
              QStringLiteral("Kein API-Key hinterlegt (Einstellungen → KI)."));
}

TEST(TextPieceStreamTest, aDetachedProducerDropsEverything) {
    // Built without `create()`, so it has no stream behind it. It acts like a cancelled one and
    // still gives a token that can be asked, which spares callers a special case.
    const TextPieceProducer producer;
    EXPECT_TRUE(producer.isCancelled());
    EXPECT_FALSE(producer.yield(QStringLiteral("x")));
    EXPECT_TRUE(producer.cancellationToken()->isCancelled());
}

}  // namespace
