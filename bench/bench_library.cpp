// The library window's item list on a board of 5,000 items: one search keystroke (the shown
// rows rebuilt through the state and the row model) and each of the five sort orders.
// Targets: a keystroke at most 10 ms, a sort at most 15 ms.
#include "BenchDesktop.h"

#include <AppEnvironment.h>
#include <BoardStore.h>

#include <LibraryEditorModel.h>
#include <LibraryItemList.h>
#include <LibraryState.h>

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kItems = 5000;

const QStringList kWords = {
    QStringLiteral("Rechnung"), QStringLiteral("Angebot"), QStringLiteral("Termin"),
    QStringLiteral("Grüße"),    QStringLiteral("Adresse"), QStringLiteral("Kunde"),
    QStringLiteral("Lieferung"), QStringLiteral("Vertrag"), QStringLiteral("Zahlung"),
    QStringLiteral("Projekt"),  QStringLiteral("Meeting"), QStringLiteral("Übersicht"),
};

// One environment with a board of kItems snippets: texts of 40 to 400 characters, every third
// titled, half of them used at some point.
struct LibraryBench {
    BenchDesktop desktop;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<LibraryState> state;
    std::unique_ptr<LibraryItemList> list;
    std::unique_ptr<LibraryEditorModel> editor;
    // The environment's clock: minutes since `start`.
    qint64 tick = 0;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);

    LibraryBench() {
        AppEnvironmentParts parts = desktop.parts();
        parts.clock = [this] { return start.addSecs(60 * tick); };
        parts.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(parts));
        BoardStore& store = env->boardStore();
        const Board board = store.createBoard(QStringLiteral("Vorlagen"), QStringLiteral("#42A5F5"),
                                              std::nullopt, false);
        for (int i = 0; i < kItems; ++i) {
            ++tick;
            QString text;
            const int length = 40 + (i * 37) % 360;
            for (int w = i; text.size() < length; w += 7) {
                text += kWords[w % kWords.size()] + QLatin1Char(' ') + QString::number(w) +
                        QLatin1Char(' ');
            }
            const std::optional<QString> title =
                i % 3 == 0 ? std::optional<QString>(kWords[(i * 5) % kWords.size()] +
                                                    QLatin1Char(' ') + QString::number(i))
                           : std::nullopt;
            const BoardItem item = store.addTextItem(text, title, *board.id);
            if (i % 2 == 0) {
                tick += (i * 13) % 500;
                store.markUsed(*item.id);
            }
        }
        state = std::make_unique<LibraryState>();
        list = std::make_unique<LibraryItemList>(*env, *state);
        editor = std::make_unique<LibraryEditorModel>(*env, *state, desktop.scheduler);
        editor->setShown(true);
        state->reload(*env);
    }
};

LibraryBench& bench() {
    static LibraryBench instance;
    return instance;
}

// Typing "rechn" one character at a time and back: each iteration is one keystroke.
void BM_LibrarySearchKeystroke(benchmark::State& s) {
    LibraryBench& b = bench();
    b.list->setSortMode(QStringLiteral("manual"));
    const QString word = QStringLiteral("rechn");
    int at = 0;
    int step = 1;
    for (auto _ : s) {
        at += step;
        if (at == word.size() || at == 0) step = -step;
        b.list->setSearchText(word.left(at));
    }
    s.counters["shown"] = b.state->itemCount();
    b.list->clearSearch();
}
BENCHMARK(BM_LibrarySearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first keystroke after the board's items were loaded, when labels and lowercased texts
// are worked out afresh.
void BM_LibraryFirstSearchKeystrokeAfterLoad(benchmark::State& s) {
    LibraryBench& b = bench();
    b.list->setSortMode(QStringLiteral("manual"));
    const QList<BoardItem> loaded = b.state->loadedItems();
    bool toggle = false;
    for (auto _ : s) {
        s.PauseTiming();
        b.state->setLoadedItems(loaded);
        s.ResumeTiming();
        toggle = !toggle;
        b.list->setSearchText(toggle ? QStringLiteral("r") : QStringLiteral("z"));
    }
    b.list->clearSearch();
}
BENCHMARK(BM_LibraryFirstSearchKeystrokeAfterLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Choosing a sort order in the menu (the rows rebuilt in that order); arg = the order.
void BM_LibrarySort(benchmark::State& s) {
    LibraryBench& b = bench();
    const LibraryState::SortMode mode = LibraryState::kAllSortModes[size_t(s.range(0))];
    s.SetLabel(LibraryState::rawValue(mode).toStdString());
    for (auto _ : s) {
        s.PauseTiming();
        b.state->setSortMode(LibraryState::SortMode::manual);
        b.state->visibleItems(*b.env);
        s.ResumeTiming();
        b.list->setSortMode(LibraryState::rawValue(mode));
    }
}
BENCHMARK(BM_LibrarySort)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The title order of items never sorted before (a board just chosen, in a window whose state
// has not seen its items): labels, lowercased texts and collation keys all made afresh.
void BM_LibraryTitleSortCold(benchmark::State& s) {
    LibraryBench& b = bench();
    const QList<BoardItem> loaded = b.state->loadedItems();
    for (auto _ : s) {
        s.PauseTiming();
        auto fresh = std::make_unique<LibraryState>();
        fresh->setLoadedItems(loaded);
        fresh->setSortMode(LibraryState::SortMode::title);
        s.ResumeTiming();
        fresh->visibleItems(*b.env);
        s.PauseTiming();
        fresh.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryTitleSortCold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
