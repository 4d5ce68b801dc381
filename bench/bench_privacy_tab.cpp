// The "Privatsphäre" tab over a long history, on database files as the program keeps them:
//  - 100,000 clips (texts of 60-400 bytes) and 20 boards of 25 items: how long showing the tab
//    holds the main thread (it reads the settings and asks for the figures), and when the
//    figures arrive from the worker;
//  - 10,000 clips: an encrypted backup written through the tab's export while a stall monitor
//    ticks every 5 ms on the main thread and the panel's first page is read every 250 ms, as a
//    user scrolling the list would. Reports the longest stall and the export's duration.
//
// A plain program (its runs are timed, not repeated):
//   bench_privacy_tab [--clips N] [--backup-clips N] [--runs N]   (defaults 100,000, 10,000, 5)
#include "BenchFileDesktop.h"
#include "StallMonitor.h"

#include <AppEnvironment.h>
#include <BoardStore.h>
#include <ClipStore.h>
#include <FakeFileDialogs.h>
#include <FakePassphrasePrompt.h>
#include <PrivacySettingsController.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Options {
    int clips = 100000;
    int backupClips = 10000;
    int runs = 5;
};

Options parse(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        const int value = arguments.at(++i).toInt();
        if (name == QStringLiteral("--clips")) options.clips = std::max(value, 1000);
        else if (name == QStringLiteral("--backup-clips")) options.backupClips = std::max(value, 100);
        else if (name == QStringLiteral("--runs")) options.runs = std::max(value, 1);
    }
    return options;
}

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// An environment over a database file in its own folder, with the desktop faked.
struct Bench : BenchFileDesktop {
    FakePassphrasePrompt prompt;
    FakeFileDialogs files;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<PrivacySettingsController> tab;

    explicit Bench(int clips) {
        environment = std::make_unique<AppEnvironment>(parts());
        fill(clips);
        tab = std::make_unique<PrivacySettingsController>(*environment);
        PrivacySettingsController::Desktop desktop;
        desktop.passphrasePrompt = &prompt;
        desktop.fileDialogs = &files;
        tab->setDesktop(desktop);
    }
    ~Bench() {
        tab.reset();
        environment.reset();
    }

    // Texts of 60-400 bytes over the last 100 days, newest last; 20 boards of 25 items.
    void fill(int clips) {
        std::mt19937_64 random(11);
        std::uniform_int_distribution<int> length(60, 400);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<ClipItem> slice;
        for (int i = 0; i < clips; ++i) {
            ClipItem item;
            item.kind = ClipItemKind::text;
            QString text = QStringLiteral("Clip %1 ").arg(i);
            while (text.size() < length(random)) text += QStringLiteral("lorem ipsum dolor ");
            item.plainText = text;
            item.byteSize = text.toUtf8().size();
            item.createdAt = now.addSecs(-qint64(100) * 86400 + qint64(i) * 8640000 / clips);
            slice.append(item);
            if (slice.size() == 1000) {
                environment->store().insertBatch(slice);
                slice.clear();
            }
        }
        environment->store().insertBatch(slice);
        for (int b = 0; b < 20; ++b) {
            const Board board = environment->boardStore().createBoard(
                QStringLiteral("Board %1").arg(b), QStringLiteral("#336699"), {}, false);
            for (int i = 0; i < 25; ++i) {
                environment->boardStore().addTextItem(QStringLiteral("Vorlage %1-%2").arg(b).arg(i),
                                                      {}, *board.id);
            }
        }
    }

    // Runs the event loop until the tab has no work left.
    void waitUntilIdle() {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!tab->isBusy()) loop.quit();
        });
        poll.start(1);
        loop.exec();
    }
};

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-52s median %8.2f ms   max %8.2f ms\n", what, values[values.size() / 2],
                values.back());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    {
        QElapsedTimer filling;
        filling.start();
        Bench bench(options.clips);
        std::printf("history: %d clips, 500 board items, stored in %.1f s\n", options.clips,
                    msSince(filling) / 1000.0);
        std::vector<double> shown;
        std::vector<double> figures;
        for (int run = 0; run < options.runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            bench.tab->loadSettings();
            bench.tab->overviewRows();  // what the view draws at once
            shown.push_back(msSince(timer));
            bench.waitUntilIdle();
            figures.push_back(msSince(timer));
        }
        std::printf("figures: %lld clips, %lld bytes, %lld board items\n",
                    bench.tab->historyCount(), bench.tab->historyBytes(),
                    bench.tab->boardItemCount());
        report("tab shown (main thread)", shown);
        report("figures arrived from the worker (target <= 300)", figures);
    }

    {
        Bench bench(options.backupClips);
        bench.prompt.setImmediateAnswer(std::optional<QString>(QStringLiteral("lange-passphrase")));
        StallMonitor monitor;
        std::vector<double> stalls;
        std::vector<double> exports;
        double slowestListMs = 0;
        QTimer listReads;
        listReads.setInterval(250);
        QObject::connect(&listReads, &QTimer::timeout, [&] {
            QElapsedTimer read;
            read.start();
            bench.environment->store().recent(50);
            slowestListMs = std::max(slowestListMs, msSince(read));
        });
        qint64 fileSize = 0;
        for (int run = 0; run < options.runs; ++run) {
            const QString file = bench.folder.filePath(QStringLiteral("b%1.tavrinbackup").arg(run));
            bench.files.setImmediateAnswer(std::optional<QString>(file));
            monitor.start();
            listReads.start();
            QElapsedTimer timer;
            timer.start();
            bench.tab->exportBackup();
            bench.waitUntilIdle();
            exports.push_back(msSince(timer));
            monitor.stop();
            listReads.stop();
            stalls.push_back(monitor.maxStallMs());
            fileSize = QFileInfo(file).size();
        }
        std::printf("backup: %s (%lld bytes)\n", qPrintable(bench.tab->backupStatus()), fileSize);
        report("backup export, whole", exports);
        report("longest main-thread stall while writing (<= 50)", stalls);
        std::printf("%-52s %8.2f ms\n", "slowest list read during the exports", slowestListMs);
    }
    return 0;
}
