// Backup figures over a 10,000-clip history in a database file: the key derivation alone, a
// full backup (payload from the stores, JSON, key derivation, sealing), and the import of that
// file into an empty database (key derivation, opening, JSON, history in slices of 1,000 clips
// per transaction, one insert per board item),
// on a database file and in memory.
//
// History: 80 % texts of 50-300 bytes, 20 % of 1-4 KB, 0.2 % images of 48 KB, 5 % pinned;
// 5 boards of 20 snippets each.
#include "AppDatabase.h"
#include "BackupService.h"
#include "BoardStore.h"
#include "ClipStore.h"
#include "ContentCipher.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kClips = 10000;
const QString kPassphrase = QStringLiteral("eine lange Passphrase");
const QDateTime kStart(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

// The characters are all ASCII, so the length equals the UTF-8 byte count. The repeated spaces
// make 5 of 33 picks a space, and the -1 leaves out the literal's closing zero byte.
QString randomText(std::mt19937_64& random, int bytes) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz     ,.";
    QString text;
    text.reserve(bytes);
    for (int i = 0; i < bytes; ++i) text += QLatin1Char(alphabet[random() % (sizeof alphabet - 1)]);
    return text;
}

struct Database {
    explicit Database(const ContentCipher& cipher, bool inMemory = false)
        : database(std::make_unique<AppDatabase>(
              inMemory ? AppDatabase::inMemory()
                       : AppDatabase::openFile(folder.filePath(QStringLiteral("tavrin.sqlite"))))),
          clips(std::make_unique<ClipStore>(*database, cipher)),
          boards(std::make_unique<BoardStore>(*database, cipher)) {}

    // Declared first because the database path is taken from it during construction. Destruction
    // runs in reverse, so the stores go before the database and the database before its folder.
    QTemporaryDir folder;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<ClipStore> clips;
    std::unique_ptr<BoardStore> boards;
};

struct Fixture {
    ContentCipher cipher = ContentCipher::ephemeral();
    std::unique_ptr<Database> source;
    QByteArray file;
};

Fixture& fixture() {
    // Built on the first call and shared afterwards. The benchmarks call it ahead of their timed
    // loops, so filling the history is not measured.
    static Fixture* shared = [] {
        auto* f = new Fixture;
        f->source = std::make_unique<Database>(f->cipher);
        // The fixed seed gives the same texts and images on each run, which keeps figures
        // comparable.
        std::mt19937_64 random(20250301);
        for (int i = 0; i < kClips; ++i) {
            ClipItem clip;
            // One minute apart, so no two clips share a time; the whole history spans just under
            // seven days.
            clip.createdAt = kStart.addSecs(i * 60);
            clip.isPinned = i % 20 == 0;
            clip.sourceAppName = QStringLiteral("App %1").arg(i % 9);
            // Hits 250, 750 and so on up to 9750, which makes 20 images. None of these numbers is
            // divisible by 20, so no image is pinned.
            if (i % 500 == 250) {
                clip.kind = ClipItemKind::image;
                QByteArray image(48 * 1024, Qt::Uninitialized);
                for (char& c : image) c = char(random());
                clip.imageData = image;
                clip.thumbnailData = image.left(4096);
                clip.byteSize = image.size();
            } else {
                const bool large = random() % 5 == 0;
                // Large texts get 1,024 to 4,095 random characters, small ones 50 to 299, with the
                // number prefix on top.
                const int bytes = large ? 1024 + int(random() % 3072) : 50 + int(random() % 250);
                // The leading number makes each text unique, so de-duplication on insert cannot
                // merge clips and the restore can expect exactly kClips of them.
                clip.plainText = QStringLiteral("%1 ").arg(i) + randomText(random, bytes);
                clip.byteSize = clip.plainText->toUtf8().size();
            }
            f->source->clips->insert(clip);
        }
        for (int b = 0; b < 5; ++b) {
            const Board board = f->source->boards->createBoard(
                QStringLiteral("Board %1").arg(b), QStringLiteral("#EF5350"), std::nullopt, false);
            for (int i = 0; i < 20; ++i) {
                f->source->boards->addTextItem(randomText(random, 200),
                                               QStringLiteral("Snippet %1").arg(i), *board.id);
            }
        }
        // Sealed once here; each restore iteration opens this same file.
        f->file = BackupService::encrypt(
            BackupService::makeFullPayload(*f->source->clips, *f->source->boards).payload,
            kPassphrase);
        return f;
    }();
    return *shared;
}

void BM_KeyDerivation(benchmark::State& state) {
    // A constant salt repeats the same derivation in each iteration.
    const QByteArray salt(16, '\x5a');
    for (auto _ : state) benchmark::DoNotOptimize(BackupService::deriveKey(kPassphrase, salt));
}
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond);

void BM_FullBackup10000Clips(benchmark::State& state) {
    Fixture& f = fixture();
    qint64 bytes = 0;
    for (auto _ : state) {
        const BackupService::Export exported =
            BackupService::makeFullPayload(*f.source->clips, *f.source->boards);
        const QByteArray file = BackupService::encrypt(exported.payload, kPassphrase);
        // Overwritten each time, so the counter reports the size of the last file.
        bytes = file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
}
// A fixed count keeps the library from choosing the number of iterations itself.
BENCHMARK(BM_FullBackup10000Clips)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreIntoEmptyDatabase10000Clips(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Creating the empty target is left out of the time, so only decryption and import count.
        state.PauseTiming();
        auto target = std::make_unique<Database>(f.cipher, state.range(0) == 1);
        state.ResumeTiming();
        BackupService::restore(BackupService::decrypt(f.file, kPassphrase), *target->clips,
                               *target->boards);
        state.PauseTiming();
        // A restore that lost clips would look fast, so the count is compared with the source and
        // a mismatch is reported as an error instead of a time.
        if (target->clips->clipCount() != kClips) state.SkipWithError("clips missing");
        // Released while the timer is paused; otherwise closing the database and deleting its
        // folder would count towards the import.
        target.reset();
        state.ResumeTiming();
    }
}
// Argument 0: a database file (each transaction synced to disk);
// 1: an in-memory database, the cost without the disk.
BENCHMARK(BM_RestoreIntoEmptyDatabase10000Clips)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
