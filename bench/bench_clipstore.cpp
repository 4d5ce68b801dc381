// Clip store figures over a realistic history in a database file: search with the index
// built, index build from the sealed rows, the first search after the start (before the
// index is there) for words the newest clips do not hold, insert of one captured text, the
// first page of the newest clips, resident memory with the index, and how search grows with
// the history.
//
// History: 80 % texts of 50-300 bytes, 20 % of 1-4 KB, 0.2 % images (48 KB + thumbnail),
// words drawn with a skew so that some are common and most are rare.
#include "AppDatabase.h"
#include "ClipSearchIndex.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "RecordCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const QDateTime kStart(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

// Words of 2 to 11 letters drawn with English letter frequencies, a few with umlauts.
std::vector<QString> makeVocabulary(std::mt19937_64& random) {
    static const char letters[] = "etaoinshrdlcumwfgypbvkjxqz";
    static const double weights[] = {12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0,
                                     4.3,  4.0, 2.8, 2.8, 2.4, 2.4, 2.2, 2.0, 2.0,
                                     1.9,  1.5, 1.0, 0.8, 0.15, 0.15, 0.1, 0.07};
    std::discrete_distribution<int> letter(std::begin(weights), std::end(weights));
    std::discrete_distribution<int> length({0, 0, 4, 8, 12, 12, 11, 9, 7, 5, 3, 2});
    std::vector<QString> words;
    while (words.size() < 20000) {
        QString word;
        for (int i = length(random); i > 0; --i) word += QLatin1Char(letters[letter(random)]);
        if (random() % 40 == 0) word.insert(int(random() % word.size()), QChar(0x00e4));
        words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::shuffle(words.begin(), words.end(), random);
    return words;
}

struct History {
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> database;
    ContentCipher cipher = ContentCipher::ephemeral();
    std::unique_ptr<ClipStore> store;
    std::vector<QString> vocabulary;
    QString threeWords;  // three consecutive words of one clip in the middle
    QString oldestWord;  // held by one of the oldest clips only
    int clipCount = 0;
};

// Words are drawn with u^3 skew: the first words of the vocabulary are common, most are rare.
QString sentence(std::mt19937_64& random, const std::vector<QString>& vocabulary, int bytes) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QString text;
    while (text.size() < bytes) {
        const double u = unit(random);
        const size_t index = size_t(u * u * u * double(vocabulary.size()));
        if (!text.isEmpty())
            text += (random() % 12 == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
        QString word = vocabulary[std::min(index, vocabulary.size() - 1)];
        if (random() % 9 == 0) word[0] = word[0].toUpper();
        text += word;
    }
    return text;
}

History& history(int count) {
    static std::map<int, std::unique_ptr<History>> histories;
    auto& slot = histories[count];
    if (slot) return *slot;
    slot = std::make_unique<History>();
    History& h = *slot;
    h.clipCount = count;
    h.database = std::make_unique<AppDatabase>(
        AppDatabase::openFile(QDir(h.folder.path()).filePath(QStringLiteral("tavrin.sqlite"))));
    h.store = std::make_unique<ClipStore>(*h.database, h.cipher);
    std::mt19937_64 random(42);
    h.vocabulary = makeVocabulary(random);
    std::uniform_int_distribution<int> shortSize(50, 300);
    std::uniform_int_distribution<int> longSize(1024, 4096);
    const QByteArray imageBytes(48 * 1024, 'I');
    const QByteArray thumbnail(6 * 1024, 'T');

    constexpr int kBatch = 5000;
    for (int begin = 0; begin < count; begin += kBatch) {
        h.database->dbQueue().write([&](DatabaseConnection& db) {
            for (int i = begin; i < std::min(count, begin + kBatch); ++i) {
                ClipItem item;
                item.createdAt = kStart.addSecs(qint64(i) * 37);
                item.sourceAppName = (i % 3 == 0) ? QStringLiteral("Firefox")
                                                  : QStringLiteral("Terminal");
                if (i % 500 == 250) {
                    item.kind = ClipItemKind::image;
                    item.imageData = imageBytes + QByteArray::number(i);
                    item.thumbnailData = thumbnail;
                    item.byteSize = item.imageData->size();
                } else {
                    item.kind = ClipItemKind::text;
                    const int bytes = (i % 5 == 0) ? longSize(random) : shortSize(random);
                    item.plainText = sentence(random, h.vocabulary, bytes);
                    // Longer than any word of the vocabulary: no other clip holds it.
                    if (i == 3) {
                        h.oldestWord = QStringLiteral("Quittungsbeleg");
                        *item.plainText += QLatin1Char(' ') + h.oldestWord;
                    }
                    item.byteSize = item.plainText->toUtf8().size();
                    if (i == count / 2) {
                        const QStringList words = item.plainText->split(QLatin1Char(' '));
                        h.threeWords = words.mid(1, 3).join(QLatin1Char(' '));
                    }
                }
                item.isPinned = (i % 4000 == 7);
                item.contentHash = h.store->contentHash(item);
                ClipItemRecord record = h.store->makeRecord(item);
                record.normalizedHash = h.store->normalizedHash(item);
                RecordCodec::insert(db, record);
            }
        });
    }
    malloc_trim(0);
    return h;
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Processor time of all threads of the process, in milliseconds.
double processMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times every iteration so that the median, not only the mean, can be reported, and the
// processor time of every thread meanwhile (steadier than wall time on a busy machine).
class Timings {
public:
    void start() {
        m_start = std::chrono::steady_clock::now();
        m_processStart = processMilliseconds();
    }
    void stop() {
        m_samples.push_back(std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - m_start)
                                .count());
        m_processSamples.push_back(processMilliseconds() - m_processStart);
    }
    void report(benchmark::State& state) {
        if (m_samples.empty()) return;
        std::sort(m_samples.begin(), m_samples.end());
        std::sort(m_processSamples.begin(), m_processSamples.end());
        state.counters["median_ms"] = m_samples[m_samples.size() / 2];
        state.counters["p90_ms"] = m_samples[m_samples.size() * 9 / 10];
        state.counters["cpu_all_threads_ms"] = m_processSamples[m_processSamples.size() / 2];
    }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_processStart = 0;
    std::vector<double> m_samples;
    std::vector<double> m_processSamples;
};

constexpr int kHistory = 100000;
constexpr int kPanelLimit = 200;

enum QueryKind { oneWord = 0, threeWords = 1, noHit = 2, rareLetters = 3, oldestWord = 4 };

QString queryFor(History& h, int kind) {
    switch (kind) {
    case oneWord: return h.vocabulary[1000];  // an everyday word: some thousands of clips hold it
    case threeWords: return h.threeWords;
    case oldestWord: return h.oldestWord;
    default: return QStringLiteral("qxzjv");
    }
}

void BM_IndexBuild(benchmark::State& state) {
    History& h = history(int(state.range(0)));
    Timings timings;
    for (auto _ : state) {
        h.store->setTitle(-1, std::nullopt);  // no such row: only drops the index
        timings.start();
        h.store->ensureSearchIndex();
        timings.stop();
    }
    timings.report(state);
    malloc_trim(0);
    state.counters["rss_MB"] = residentMegabytes();
    state.counters["index_MB"] = double(h.store->searchIndexMemoryBytesForTesting()) / 1048576.0;
}
BENCHMARK(BM_IndexBuild)->Arg(kHistory)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& state) {
    History& h = history(int(state.range(1)));
    h.store->ensureSearchIndex();
    const QString query = queryFor(h, int(state.range(0)));
    Timings timings;
    qsizetype results = 0;
    for (auto _ : state) {
        timings.start();
        const QList<ClipItem> found = h.store->searchClips(query, kPanelLimit);
        timings.stop();
        results = found.size();
        benchmark::DoNotOptimize(found);
    }
    timings.report(state);
    state.counters["results"] = double(results);
    state.counters["index_MB"] = double(h.store->searchIndexMemoryBytesForTesting()) / 1048576.0;
    state.SetLabel(query.left(40).toStdString());
}
BENCHMARK(BM_Search)
    ->ArgNames({"query", "clips"})
    ->Args({oneWord, kHistory})
    ->Args({threeWords, kHistory})
    ->Args({noHit, kHistory})
    ->Args({oneWord, 10000})
    ->Args({oneWord, 30000})
    ->Args({noHit, 10000})
    ->Args({noHit, 30000})
    ->Args({oneWord, 300000})
    ->Args({noHit, 300000})
    ->Unit(benchmark::kMillisecond);

// A search right after the start, before the start-up build of the index has begun: a fresh
// store told that the build is coming reads the clips newest first until `limit` matched (the
// command line's default of 5, and the panel's 200).
void BM_SearchBeforeTheIndex(benchmark::State& state) {
    History& h = history(int(state.range(2)));
    const QString query = queryFor(h, int(state.range(0)));
    Timings timings;
    qsizetype results = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClipStore fresh(*h.database, h.cipher);
        fresh.expectSearchIndexBuild();
        state.ResumeTiming();
        timings.start();
        const QList<ClipItem> found = fresh.searchClips(query, int(state.range(1)));
        timings.stop();
        results = found.size();
    }
    timings.report(state);
    state.counters["results"] = double(results);
    state.SetLabel(query.left(40).toStdString());
}
BENCHMARK(BM_SearchBeforeTheIndex)
    ->ArgNames({"query", "limit", "clips"})
    ->Args({oneWord, 5, 10000})
    ->Args({oneWord, 5, kHistory})
    ->Args({oneWord, 5, 300000})
    ->Args({oneWord, kPanelLimit, kHistory})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The first search after the start for a query the newest clips do not answer: a word only one
// of the oldest clips holds, a word no clip holds, three words of one clip in the middle. From
// opening a store until its answer, with the start-up work building the index on a thread of
// its own as the program does, and the query asked at once with the command line's limit (5)
// and the panel's (200). Every clip must be looked at before the answer is complete.
void BM_FirstSearchAfterStart(benchmark::State& state) {
    History& h = history(int(state.range(2)));
    const QString query = queryFor(h, int(state.range(0)));
    Timings timings;
    qsizetype results = 0;
    for (auto _ : state) {
        timings.start();
        ClipStore fresh(*h.database, h.cipher);
        fresh.expectSearchIndexBuild();
        std::thread startUpWork([&fresh] { fresh.ensureSearchIndex(); });
        const QList<ClipItem> found = fresh.searchClips(query, int(state.range(1)));
        timings.stop();
        results = found.size();
        state.PauseTiming();
        startUpWork.join();
        state.ResumeTiming();
    }
    timings.report(state);
    state.counters["results"] = double(results);
    state.SetLabel(query.left(40).toStdString());
}
BENCHMARK(BM_FirstSearchAfterStart)
    ->ArgNames({"query", "limit", "clips"})
    ->Args({oldestWord, 5, kHistory})
    ->Args({noHit, 5, kHistory})
    ->Args({threeWords, 5, kHistory})
    ->Args({oldestWord, kPanelLimit, kHistory})
    ->Args({noHit, kPanelLimit, kHistory})
    ->Args({threeWords, kPanelLimit, kHistory})
    ->Args({oldestWord, 5, 300000})
    ->Args({noHit, 5, 300000})
    ->Args({threeWords, 5, 300000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The same first search when the last run saved its index as it ended: the start takes the
// saved index (and removes the file) instead of reading every clip; each store saves it again
// as it goes, for the next iteration. Also the time a store takes to save it, and its size.
void BM_FirstSearchAfterStartFromSavedIndex(benchmark::State& state) {
    History& h = history(int(state.range(2)));
    const QString query = queryFor(h, int(state.range(0)));
    const QString path = QDir(h.folder.path()).filePath(QStringLiteral("search-index.sealed"));
    {
        ClipStore last(*h.database, h.cipher);
        last.keepSearchIndexAcrossRuns(path);
        last.ensureSearchIndex();
    }
    Timings timings;
    std::vector<double> saves;
    qsizetype results = 0;
    qint64 fileBytes = 0;
    for (auto _ : state) {
        timings.start();
        auto fresh = std::make_unique<ClipStore>(*h.database, h.cipher);
        fresh->keepSearchIndexAcrossRuns(path);
        fresh->expectSearchIndexBuild();
        std::thread startUpWork([&fresh] { fresh->ensureSearchIndex(); });
        const QList<ClipItem> found = fresh->searchClips(query, int(state.range(1)));
        timings.stop();
        results = found.size();
        state.PauseTiming();
        startUpWork.join();
        const auto saveStart = std::chrono::steady_clock::now();
        fresh.reset();
        saves.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - saveStart)
                            .count());
        fileBytes = QFileInfo(path).size();
        state.ResumeTiming();
    }
    timings.report(state);
    std::sort(saves.begin(), saves.end());
    state.counters["save_ms"] = saves[saves.size() / 2];
    state.counters["file_MB"] = double(fileBytes) / 1048576.0;
    state.counters["results"] = double(results);
    state.SetLabel(query.left(40).toStdString());
}
BENCHMARK(BM_FirstSearchAfterStartFromSavedIndex)
    ->ArgNames({"query", "limit", "clips"})
    ->Args({oldestWord, 5, kHistory})
    ->Args({noHit, 5, kHistory})
    ->Args({threeWords, 5, kHistory})
    ->Args({noHit, kPanelLimit, kHistory})
    ->Args({oldestWord, 5, 300000})
    ->Args({noHit, 5, 300000})
    ->Args({threeWords, 5, 300000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The index alone, filled with the folded texts of the same kind of history (no database, no
// sealing): what the scan costs as the history grows, apart from reading the found rows.
struct FoldedHistory {
    ClipSearchIndex index;
    std::vector<QString> vocabulary;
};

FoldedHistory& foldedHistory(int count) {
    static std::map<int, std::unique_ptr<FoldedHistory>> histories;
    auto& slot = histories[count];
    if (slot) return *slot;
    slot = std::make_unique<FoldedHistory>();
    std::mt19937_64 random(42);
    slot->vocabulary = makeVocabulary(random);
    std::uniform_int_distribution<int> shortSize(50, 300);
    std::uniform_int_distribution<int> longSize(1024, 4096);
    for (int i = 0; i < count; ++i) {
        const QString app = (i % 3 == 0) ? QStringLiteral("Firefox") : QStringLiteral("Terminal");
        QString text = app;
        if (i % 500 != 250) {
            const int bytes = (i % 5 == 0) ? longSize(random) : shortSize(random);
            text = sentence(random, slot->vocabulary, bytes) + QLatin1Char('\n') + app;
        }
        slot->index.set(i + 1, ClipSearchIndex::foldText(text.toLower()),
                        ClipSearchIndex::OrderKey{i % 4000 == 7, qint64(i) * 37000});
    }
    malloc_trim(0);
    return *slot;
}

// Strings of 4 to 6 letters drawn evenly from the alphabet, none of them in the history: how
// much text the signatures leave to scan for a query that finds nothing, on average over
// queries rather than for one that happens to be easy.
std::vector<QByteArray> rareLetterQueries(const FoldedHistory& h, int count) {
    std::mt19937_64 random(5);
    std::vector<QByteArray> queries;
    while (int(queries.size()) < count) {
        QByteArray query;
        for (int length = 4 + int(random() % 3); length > 0; --length)
            query.append(char('a' + random() % 26));
        if (h.index.search(query, 1).empty()) queries.push_back(query);
    }
    return queries;
}

void BM_IndexSearchAlone(benchmark::State& state) {
    FoldedHistory& h = foldedHistory(int(state.range(1)));
    std::vector<QByteArray> needles;
    if (state.range(0) == rareLetters)
        needles = rareLetterQueries(h, 50);
    else
        needles.push_back(ClipSearchIndex::foldQuery(
            state.range(0) == noHit ? QStringLiteral("qxzjv") : h.vocabulary[1000]));
    Timings timings;
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray& needle = needles[next++ % needles.size()];
        timings.start();
        benchmark::DoNotOptimize(h.index.search(needle, kPanelLimit));
        timings.stop();
    }
    timings.report(state);
    qsizetype matches = 0;
    h.index.search(needles.front(), kPanelLimit, &matches);
    state.counters["matches"] = double(matches);
    state.counters["index_MB"] = double(h.index.memoryBytes()) / 1048576.0;
}
BENCHMARK(BM_IndexSearchAlone)
    ->ArgNames({"query", "clips"})
    ->Args({oneWord, 10000})
    ->Args({oneWord, kHistory})
    ->Args({oneWord, 300000})
    ->Args({noHit, 10000})
    ->Args({noHit, kHistory})
    ->Args({noHit, 300000})
    ->Args({rareLetters, 10000})
    ->Args({rareLetters, kHistory})
    ->Args({rareLetters, 300000})
    ->Unit(benchmark::kMillisecond);

void BM_InsertCapturedText(benchmark::State& state) {
    History& h = history(kHistory);
    h.store->ensureSearchIndex();
    std::mt19937_64 random(7);
    int serial = 0;
    Timings timings;
    for (auto _ : state) {
        state.PauseTiming();
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = sentence(random, h.vocabulary, 180) + QString::number(++serial);
        item.byteSize = item.plainText->toUtf8().size();
        item.createdAt = QDateTime::currentDateTimeUtc();
        item.sourceAppName = QStringLiteral("Terminal");
        state.ResumeTiming();
        timings.start();
        benchmark::DoNotOptimize(h.store->insert(item));
        timings.stop();
    }
    timings.report(state);
}
BENCHMARK(BM_InsertCapturedText)->Iterations(300)->Unit(benchmark::kMillisecond);

// The same insert after switching the file to a write-ahead log with normal syncing, which the
// program itself does not set: shows how much of the insert time is the journal's syncing.
// Runs last, since it changes the file for everything after it.
void BM_InsertCapturedTextWithWriteAheadLog(benchmark::State& state) {
    History& h = history(kHistory);
    h.database->dbQueue().writeWithoutTransaction([](DatabaseConnection& db) {
        db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    });
    BM_InsertCapturedText(state);
}

void BM_RecentFirstPage(benchmark::State& state) {
    History& h = history(kHistory);
    // The first call of a store also reads the ids of the pinned clips once (a table scan).
    ClipStore fresh(*h.database, h.cipher);
    const auto coldStart = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fresh.recent(50));
    state.counters["first_call_ms"] = std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - coldStart)
                                          .count();
    Timings timings;
    for (auto _ : state) {
        timings.start();
        const QList<ClipItem> page = h.store->recent(50);
        timings.stop();
        benchmark::DoNotOptimize(page);
    }
    timings.report(state);
}
BENCHMARK(BM_RecentFirstPage)->Unit(benchmark::kMillisecond);

// The panel's first page (its limit, in the listed form) read again and again while the
// start-up work takes the saved index and signs the text it holds unsigned, a piece at a time
// under the store's lock: what a panel shown right after the start waits for. Only the reads
// that began after the index was installed and ended before the signing did are counted.
void BM_PanelPageWhileTheIndexIsSigned(benchmark::State& state) {
    History& h = history(kHistory);
    const QString path = QDir(h.folder.path()).filePath(QStringLiteral("search-index.sealed"));
    {
        ClipStore last(*h.database, h.cipher);
        last.keepSearchIndexAcrossRuns(path);
        last.ensureSearchIndex();
    }
    std::vector<double> reads;
    std::vector<double> startUpWorks;
    for (auto _ : state) {
        auto fresh = std::make_unique<ClipStore>(*h.database, h.cipher);
        fresh->keepSearchIndexAcrossRuns(path);
        fresh->expectSearchIndexBuild();
        std::atomic<bool> done{false};
        std::thread startUpWork([&] {
            const auto start = std::chrono::steady_clock::now();
            fresh->ensureSearchIndex();
            startUpWorks.push_back(std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
            done = true;
        });
        while (!done) {
            const bool installed = fresh->searchIndexSizeForTesting().has_value();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(fresh->recent(kPanelLimit, ContentForm::listed));
            const double took = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            if (installed && !done) reads.push_back(took);
        }
        startUpWork.join();
        fresh.reset();  // saves the index again for the next iteration
    }
    if (reads.empty()) return;
    std::sort(reads.begin(), reads.end());
    state.counters["reads"] = double(reads.size());
    state.counters["median_ms"] = reads[reads.size() / 2];
    state.counters["p90_ms"] = reads[reads.size() * 9 / 10];
    state.counters["max_ms"] = reads.back();
    // The start-up work meanwhile, which gives way to the reads.
    std::sort(startUpWorks.begin(), startUpWorks.end());
    state.counters["start_up_work_ms"] = startUpWorks[startUpWorks.size() / 2];
}
BENCHMARK(BM_PanelPageWhileTheIndexIsSigned)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertCapturedTextWithWriteAheadLog)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
