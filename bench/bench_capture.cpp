// Capture of one copy without the desktop: the captured text becomes a clip (makeClipItem:
// kind detection) and is stored (ClipStore::insert: content hash, de-duplication, sealing,
// one write transaction on a database file). Each iteration copies a text not seen before,
// so every insert writes a row. The desktop part (clipboard change to captured content) is
// measured under Xvfb by the end-to-end test.
#include "ClipItemFactory.h"

#include <AppDatabase.h>
#include <ClipStore.h>
#include <ContentCipher.h>

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
