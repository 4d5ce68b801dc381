// Capture of one copy without the desktop: the captured text becomes a clip (makeClipItem:
// kind detection) and is stored (ClipStore::insert: content hash, de-duplication, sealing,
// one write transaction on a database file). Each iteration copies a text not seen before,
// so every insert writes a row. The desktop part (clipboard change to captured content) is
// measured under Xvfb by the end-to-end test. Last, what the clipboard keeper holds to serve a
// copy of 100,000 files again once the program that copied them has quit.
#include "ClipItemFactory.h"
#include "ClipboardKeeper.h"

#include <AppDatabase.h>
#include <ClipStore.h>
#include <ContentCipher.h>
#include <FakeClipboard.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

namespace {

const QDateTime kStart(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

void captureOneCopy(benchmark::State& state, const QString& base) {
    QTemporaryDir folder;
    AppDatabase database =
        AppDatabase::openFile(QDir(folder.path()).filePath(QStringLiteral("tavrin.sqlite")));
    const ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store(database, cipher);
    qint64 counter = 0;
    for (auto _ : state) {
        CapturedContent content;
        content.plainText = base + QString::number(++counter);
        content.sourceAppBundleID = QStringLiteral("org.example.Editor");
        content.sourceAppName = QStringLiteral("Editor");
        const std::optional<ClipItem> item = makeClipItem(content, kStart.addSecs(counter));
        benchmark::DoNotOptimize(store.insert(*item));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CaptureShortText(benchmark::State& state) {
    captureOneCopy(state, QStringLiteral("Treffen am Donnerstag um 14 Uhr im Raum Zürich, #"));
}
BENCHMARK(BM_CaptureShortText)->Unit(benchmark::kMicrosecond);

void BM_CaptureLink(benchmark::State& state) {
    captureOneCopy(state, QStringLiteral("https://example.org/artikel?id="));
}
BENCHMARK(BM_CaptureLink)->Unit(benchmark::kMicrosecond);

void BM_CaptureLongText(benchmark::State& state) {
    QString text;
    while (text.size() < 4000) {
        text += QStringLiteral("Ein längerer Absatz mit Umlauten, Zahlen 12345 und Satzzeichen. ");
    }
    captureOneCopy(state, text);
}
BENCHMARK(BM_CaptureLongText)->Unit(benchmark::kMicrosecond);

// The bytes the heap hands out at this moment, large blocks mapped on their own included.
double heapInUseMegabytes() {
    const struct mallinfo2 heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / 1e6;
}

// A select-all of 100,000 files as the watcher reads it (URLs of some 55 bytes).
CapturedContent capturedFileList() {
    static const char* extensions[] = {"pdf", "jpg", "txt", "mp3", "zip", "odt", "mkv", "c"};
    CapturedContent content;
    content.fileURLs.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        content.fileURLs.append(QUrl::fromEncoded(
            QStringLiteral("file:///home/anna/Dokumente/Projekt/Datei-%1.%2")
                .arg(i, 6, 10, QLatin1Char('0'))
                .arg(QLatin1String(extensions[i % 8]))
                .toUtf8(),
            QUrl::TolerantMode));
    }
    content.sourceAppName = QStringLiteral("Dateien");
    return content;
}

// The capture of a 100,000-file copy handed to the keeper (timed), and what the keeper holds
// once the capture itself is gone (`kept_mb`, heap in use): the URLs alone (Arg 0), and with
// the paths as plain text beside them, as file managers offer them (Arg 1).
void BM_KeeperHoldsFileList(benchmark::State& state) {
    FakeClipboard clipboard;
    ClipboardKeeper keeper(clipboard);
    double kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapInUseMegabytes();
        {
            CapturedContent content = capturedFileList();
            if (state.range(0) == 1) {
                QStringList paths;
                for (const QUrl& url : content.fileURLs) paths.append(url.toLocalFile());
                content.plainText = paths.join(QLatin1Char('\n'));
            }
            state.ResumeTiming();
            keeper.keep(content);
            state.PauseTiming();
        }
        kept = heapInUseMegabytes() - before;
        keeper.forget();
        state.ResumeTiming();
    }
    state.counters["kept_mb"] = kept;
}
BENCHMARK(BM_KeeperHoldsFileList)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
