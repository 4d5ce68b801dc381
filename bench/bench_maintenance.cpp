// Main-thread stalls from maintenance over a long history. An environment on a database file
// of 100,000 clips runs its real maintenance timers on Qt's event loop (purge every 10 s, the
// prune at start) while a stall monitor ticks every 5 ms and the panel's first page is read
// every 250 ms, as a user scrolling the list would. 1 % of the clips expire at times spread
// over the run; the count limit lies 2,000 clips below the history, so the prune at start has
// 2,000 clips to delete.
//
// Reports the largest stall, the ticks later than 16 ms, the time start() took, how long the
// prune at start took to finish, the slowest list read and the time of a purge with nothing
// due and with clips due.
//
// Usage: bench_maintenance [--seconds N] [--clips N]   (defaults: 60 s, 100,000 clips)
#include "BenchFileDesktop.h"
#include "StallMonitor.h"

#include <AppEnvironment.h>
#include <ClipStore.h>
#include <SettingsStore.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

struct Options {
    int seconds = 60;
    int clips = 100000;
};

Options parse(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--seconds")) options.seconds = arguments.at(++i).toInt();
        else if (arguments.at(i) == QStringLiteral("--clips")) options.clips = arguments.at(++i).toInt();
    }
    options.seconds = std::max(options.seconds, 1);
    options.clips = std::max(options.clips, 1000);
    return options;
}

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    constexpr int kPruneSurplus = 2000;

    BenchFileDesktop desktop;
    AppEnvironmentParts parts = desktop.parts();
    AppEnvironment environment(std::move(parts));
    environment.settings().setMaxItems(options.clips - kPruneSurplus);
    environment.settings().setRetentionDays(0);

    // The history: texts of 60-400 bytes created over the last 100 days, newest last.
    std::mt19937_64 random(7);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int expiring = options.clips / 100;
    std::uniform_int_distribution<int> length(60, 400);
    std::uniform_int_distribution<qint64> expiry(1000, qint64(options.seconds) * 1000);
    QElapsedTimer filling;
    filling.start();
    QList<ClipItem> slice;
    for (int i = 0; i < options.clips; ++i) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        QString text = QStringLiteral("Clip %1 ").arg(i);
        while (text.size() < length(random)) text += QStringLiteral("lorem ipsum dolor ");
        item.plainText = text;
        item.byteSize = text.toUtf8().size();
        item.createdAt = now.addSecs(-qint64(100) * 86400 + qint64(i) * 86 * 100000 / options.clips);
        if (i % (options.clips / expiring) == 0) item.expiresAt = now.addMSecs(expiry(random));
        slice.append(item);
        if (slice.size() == 1000) {
            environment.store().insertBatch(slice);
            slice.clear();
        }
    }
    environment.store().insertBatch(slice);
    std::printf("history: %d clips (%d expiring), stored in %.1f s\n", options.clips, expiring,
                msSince(filling) / 1000.0);

    StallMonitor monitor;
    double slowestListMs = 0;
    std::vector<std::pair<double, double>> slowReads;  // (when, how long) of reads over 16 ms
    QElapsedTimer run;
    QTimer listReads;
    listReads.setInterval(250);
    QObject::connect(&listReads, &QTimer::timeout, [&] {
        QElapsedTimer read;
        read.start();
        environment.store().recent(50);
        const double readMs = msSince(read);
        if (readMs > 16.0) slowReads.emplace_back(msSince(run), readMs);
        slowestListMs = std::max(slowestListMs, readMs);
    });

    double pruneDoneMs = -1;
    QObject::connect(&environment, &AppEnvironment::refreshTokenChanged, [&] {
        if (pruneDoneMs < 0) pruneDoneMs = msSince(run);
    });

    QElapsedTimer firstPurge;
    firstPurge.start();
    environment.store().deleteExpired(QDateTime::currentDateTimeUtc().addDays(-1));
    std::printf("first purge (reads the earliest expiry): %.1f ms\n", msSince(firstPurge));

    monitor.start();
    listReads.start();
    run.start();
    environment.start();
    const double startMs = msSince(run);
    QTimer::singleShot(options.seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    monitor.stop();
    listReads.stop();

    // Purge ticks timed one by one after the run, nothing due; then the purge of due clips
    // itself, as the background job runs it.
    std::vector<double> idle;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer purge;
        purge.start();
        environment.purgeExpiredTick();
        idle.push_back(msSince(purge));
    }
    std::sort(idle.begin(), idle.end());
    QList<ClipItem> due;
    for (int i = 0; i < 200; ++i) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = QStringLiteral("fällig %1").arg(i);
        item.byteSize = item.plainText->size();
        item.createdAt = QDateTime::currentDateTimeUtc();
        item.expiresAt = item.createdAt.addMSecs(-1);
        due.append(item);
    }
    environment.store().insertBatch(due);
    QElapsedTimer duePurge;
    duePurge.start();
    const int purged = environment.store().deleteExpired(QDateTime::currentDateTimeUtc());
    const double duePurgeMs = msSince(duePurge);

    // The start-up pass over older data reads the whole table in single statements; a list read
    // waiting behind them shows in the stalls above.
    QElapsedTimer scans;
    scans.start();
    environment.store().ocrCandidateIDs();
    environment.store().backfillNormalizedHashes();
    environment.store().backfillThumbnails();
    const double scansMs = msSince(scans);
    // The first list read of a run reads the ids of the pinned clips, once, the same way.
    QElapsedTimer pinnedScan;
    pinnedScan.start();
    environment.database().dbQueue().read([](DatabaseConnection& db) {
        return db.query(QStringLiteral("SELECT id FROM clipItem WHERE isPinned = 1"));
    });
    const double pinnedScanMs = msSince(pinnedScan);

    std::printf("run: %d s, %d monitor ticks\n", options.seconds, monitor.tickCount());
    std::printf("max main-thread stall: %.1f ms; ticks later than 16 ms: %d\n",
                monitor.maxStallMs(), monitor.stallsOver(16.0));
    for (const auto& [at, late] : monitor.stallsOverWithTimes(16.0))
        std::printf("  stall of %.1f ms at %.0f ms\n", late, at);
    std::printf("start(): %.1f ms; prune at start done after %.1f ms\n", startMs, pruneDoneMs);
    std::printf("slowest list read (50 clips) on the main thread: %.1f ms\n", slowestListMs);
    for (const auto& [at, took] : slowReads)
        std::printf("  list read of %.1f ms at %.0f ms\n", took, at);
    std::printf("purge with nothing due: median %.3f ms, max %.3f ms\n", idle[idle.size() / 2],
                idle.back());
    std::printf("purge of %d due clips (the background job's work): %.1f ms\n", purged,
                duePurgeMs);
    std::printf("start-up pass's table reads (nothing left to fill): %.1f ms\n", scansMs);
    std::printf("first list read's scan for pinned clips: %.1f ms\n", pinnedScanMs);
    std::printf("clips left: %lld\n", static_cast<long long>(environment.store().clipCount()));
    return 0;
}
