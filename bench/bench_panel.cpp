// Panel figures over a history of 100,000 clips (and a few boards): opening the panel (reset,
// the first history page, the first 50 rows read through every role) and one keystroke in the
// search field (the list rebuilt for the new query, rows and selection published).
#include <AppEnvironment.h>
#include <AppStorage.h>
#include <TaskRunner.h>

#include <FakeClipboard.h>
#include <FakeKeyWatcher.h>
#include <FakeSettingsBackend.h>
#include <FakeSyntheticInput.h>
#include <FakeTextRecognizer.h>
#include <FakeWindowSystem.h>
#include <ManualScheduler.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <RecordCodec.h>

#include <PanelListModel.h>
#include <PanelModel.h>
#include <PanelNeighbours.h>

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

class NoTasks : public TaskRunner {
public:
    void runInBackground(std::function<void()>) override {}
    void runOnMain(std::function<void()>) override {}
};

const QDateTime kStart(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
constexpr int kClipCount = 100000;

struct Graph {
    FakeSettingsBackend settings;
    FakeClipboard clipboard;
    FakeWindowSystem windowSystem;
    FakeSyntheticInput input;
    FakeKeyWatcher keyWatcher;
    FakeTextRecognizer recognizer;
    ManualScheduler scheduler;
    NoTasks tasks;
    PanelNeighbours neighbours;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<PanelModel> panel;
};

QString sentence(std::mt19937_64& random, int words) {
    static const char* vocabulary[] = {"angebot", "rechnung", "termin", "projekt", "kunde",
                                       "meeting", "bericht", "entwurf", "freigabe", "budget",
                                       "lieferung", "vertrag", "frage", "antwort", "notiz"};
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i) text += QLatin1Char(' ');
        text += QLatin1String(vocabulary[random() % 15]);
        text += QString::number(random() % 1000);
    }
    return text;
}

Graph& graph() {
    static std::unique_ptr<Graph> g;
    if (g) return *g;
    g = std::make_unique<Graph>();
    SettingsBackend::setStandard(&g->settings);
    AppEnvironmentParts p;
    p.settingsBackend = &g->settings;
    p.clipboard = &g->clipboard;
    p.windowSystem = &g->windowSystem;
    p.syntheticInput = &g->input;
    p.keyWatcher = &g->keyWatcher;
    p.textRecognizer = &g->recognizer;
    p.scheduler = &g->scheduler;
    p.taskRunner = &g->tasks;
    p.storage = AppStorage::inMemory();
    g->env = std::make_unique<AppEnvironment>(std::move(p));
    ClipStore& store = g->env->store();
    std::mt19937_64 random(7);
    constexpr int kBatch = 5000;
    for (int begin = 0; begin < kClipCount; begin += kBatch) {
        g->env->database().dbQueue().write([&](DatabaseConnection& db) {
            for (int i = begin; i < std::min(kClipCount, begin + kBatch); ++i) {
                ClipItem item;
                item.kind = ClipItemKind::text;
                item.createdAt = kStart.addSecs(qint64(i) * 37);
                item.plainText = sentence(random, 8 + int(random() % 40));
                item.byteSize = item.plainText->toUtf8().size();
                item.sourceAppName = (i % 3 == 0) ? QStringLiteral("Firefox")
                                                  : QStringLiteral("Terminal");
                item.isPinned = (i % 5000 == 11);
                item.contentHash = store.contentHash(item);
                ClipItemRecord record = store.makeRecord(item);
                record.normalizedHash = store.normalizedHash(item);
                RecordCodec::insert(db, record);
            }
        });
    }
    BoardStore& boards = g->env->boardStore();
    for (int b = 0; b < 10; ++b) {
        const Board board = boards.createBoard(QStringLiteral("Board %1").arg(b),
                                               QStringLiteral("#336699"), std::nullopt, false);
        for (int i = 0; i < 30; ++i) boards.addTextItem(sentence(random, 12), std::nullopt, *board.id);
    }
    g->panel = std::make_unique<PanelModel>(*g->env, g->neighbours, g->scheduler, g->tasks);
    store.ensureSearchIndex();
    return *g;
}

void readFirstRows(PanelListModel& list, int count) {
    const QList<int> roles = list.roleNames().keys();
    for (int row = 0; row < std::min(count, list.rowCount()); ++row) {
        const QModelIndex index = list.index(row);
        for (int role : roles) benchmark::DoNotOptimize(list.data(index, role));
    }
}

// Opening the panel: reset for the show and the first 50 rows read through every role.
void BM_PanelOpenFirst50Rows(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state) {
        g.panel->resetForShow();
        readFirstRows(*g.panel->listModel(), 50);
        g.scheduler.runAll();
    }
    state.counters["rows"] = g.panel->listModel()->rowCount();
}
BENCHMARK(BM_PanelOpenFirst50Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke: the query grows by a letter (history and board search, rows published,
// selection set, the first 50 rows read).
void BM_PanelKeystroke(benchmark::State& state) {
    Graph& g = graph();
    g.panel->resetForShow();
    const QStringList queries = {QStringLiteral("r"), QStringLiteral("re"),
                                 QStringLiteral("rec"), QStringLiteral("rech"),
                                 QStringLiteral("rechn"), QStringLiteral("rechnung4")};
    int i = 0;
    for (auto _ : state) {
        g.panel->setQuery(queries[i++ % queries.size()]);
        readFirstRows(*g.panel->listModel(), 50);
    }
    g.scheduler.runAll();
    state.counters["rows"] = g.panel->listModel()->rowCount();
}
BENCHMARK(BM_PanelKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
