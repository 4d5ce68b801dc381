// A select-all of 100,000 files (text/uri-list of 5.5 MB) on top of a short history, through
// every road of the panel: the preview presentation (the panel's and quick look's), the row's
// title, the preview pane laid out, the panel opened with it selected until the window has
// drawn, a keystroke in the search field that lists it, the library's search for a path far
// down it, and its paste. Each case reports the memory the process kept after it
// (`rss_growth_mb`, VmRSS after the last iteration less before the first).
#include "BenchDesktop.h"
#include "BenchHistory.h"
#include "OffscreenQuickBenchmarkMain.h"

#include <BoardStore.h>
#include <ClipStore.h>
#include <PanelListModel.h>
#include <PanelModel.h>
#include <PanelNeighbours.h>
#include <PreviewPresentation.h>
#include <FloatingPanel.h>
#include <LibraryItemList.h>
#include <LibraryState.h>
#include <QmlPanelController.h>
#include <PasteService.h>

#include "BenchPreviewPane.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace {

constexpr int kFileCount = 100000;

// The resident memory of this process in MB.
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Paths of about 55 bytes each, with names of the kinds a folder holds.
ClipItem fileListClip() {
    static const ClipItem clip = [] {
        static const char* extensions[] = {"pdf", "jpg", "txt", "mp3", "zip", "odt", "mkv", "c"};
        ClipItem item;
        item.kind = ClipItemKind::file;
        for (int i = 0; i < kFileCount; ++i) {
            item.fileURLs.append(QStringLiteral("/home/anna/Dokumente/Projekt/Datei-%1.%2")
                                     .arg(i, 6, 10, QLatin1Char('0'))
                                     .arg(QLatin1String(extensions[i % 8])));
        }
        item.plainText = item.fileURLs.join(QLatin1Char('\n'));
        item.byteSize = item.plainText->toUtf8().size();
        item.createdAt = QDateTime::currentDateTimeUtc();
        item.sourceAppName = QStringLiteral("Dateien");
        return item;
    }();
    return clip;
}

DisplayItem fileListRow() {
    ClipItem clip = fileListClip();
    clip.id = 1;
    return DisplayItem::historyRow(clip);
}

// The panel's preview of the selected row: its copy for the preview and its presentation
// (Arg 0), and quick look's presentation of the whole clip (Arg 1).
void BM_FileListPreviewPresentation(benchmark::State& state) {
    const DisplayItem row = fileListRow();
    const double before = residentMegabytes();
    qsizetype files = 0;
    for (auto _ : state) {
        PreviewPresentation::Inputs in;
        if (state.range(0) == 0) {
            auto [copy, fullCount] = PanelModel::previewCopy(row);
            in.item = copy.clip;
            in.characterLimit = PanelModel::kPreviewCharacterLimit;
            in.truncatedFrom = fullCount;
            in.suggestions = QList<PreviewPresentation::Suggestion>();
        } else {
            in.item = row.clip;
            in.characterLimit = 20000;
        }
        const PreviewPresentation p = PreviewPresentation::make(in);
        files = p.files.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["files_listed"] = double(files);
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FileListPreviewPresentation)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

// The row's title as the list hands it to the row view.
void BM_FileListRowTitle(benchmark::State& state) {
    PanelListModel list;
    list.setRows({fileListRow()}, 0);
    const double before = residentMegabytes();
    qsizetype length = 0;
    for (auto _ : state) {
        const QVariant title = list.data(list.index(0), PanelListModel::TitleRole);
        length = title.toString().size();
        benchmark::DoNotOptimize(title);
    }
    state.counters["title_utf16"] = double(length);
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FileListRowTitle)->Unit(benchmark::kMillisecond);

// The preview pane's view given the panel's presentation, from the empty state until its
// files section is laid out.
void BM_FileListPaneLayout(benchmark::State& state) {
    PreviewPresentation::Inputs in;
    in.item = PanelModel::previewCopy(fileListRow()).first.clip;
    const PreviewPresentation full = PreviewPresentation::make(in);
    const PreviewPresentation empty = PreviewPresentation::make({});
    const BenchPreviewPane view(empty);
    QQuickItem* pane = view.pane();
    if (pane == nullptr) {
        state.SkipWithError(view.error().constData());
        return;
    }
    const double before = residentMegabytes();
    for (auto _ : state) {
        pane->setProperty("presentation", QVariant::fromValue(full));
        QCoreApplication::processEvents();
        state.PauseTiming();
        pane->setProperty("presentation", QVariant::fromValue(empty));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FileListPaneLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Graph : BenchDesktop {
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<QmlPanelController> controller;
};

// 200 texts with the file list copied last, so that the panel opens with it selected.
Graph& graph() {
    static Graph* g = nullptr;
    if (g) return *g;
    g = new Graph;  // kept to the end: the panel's windows need the application
    g->env = std::make_unique<AppEnvironment>(g->parts());
    std::mt19937_64 random(5);
    fillBenchHistory(*g->env, 200, random);
    g->env->store().insert(fileListClip());
    QmlPanelController::Desktop desktop;
    desktop.screens = [] {
        return QList<PanelPlacement::Screen>{{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}};
    };
    desktop.primaryScreen = [] { return 0; };
    desktop.mousePosition = [] { return QPoint(800, 500); };
    g->controller =
        std::make_unique<QmlPanelController>(*g->env, g->windowSystem, g->scheduler, g->tasks, desktop);
    return *g;
}

// Runs the event loop until the panel's window has drawn a frame (at most 60 s).
void waitForFrame(QQuickWindow* window) {
    QEventLoop loop;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop,
                                             &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
}

// The panel shown with the file list selected, until its window has drawn the rows and the
// preview (the debounced preview included), then hidden. Counters: `rss_growth_mb` kept after
// the last hide.
void BM_FileListPanelOpenDrawn(benchmark::State& state) {
    Graph& g = graph();
    if (!g.controller->window()) {
        state.SkipWithError("the panel's QML did not load");
        return;
    }
    const double before = residentMegabytes();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        g.controller->showPanel();
        g.scheduler.advance(std::chrono::milliseconds(100));
        waitForFrame(g.controller->window());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        g.controller->hidePanel();
        QCoreApplication::processEvents();
    }
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FileListPanelOpenDrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A keystroke in the shown panel whose result lists the file list (its paths hold the word).
void BM_FileListSearchKeystroke(benchmark::State& state) {
    Graph& g = graph();
    g.controller->showPanel();
    g.scheduler.advance(std::chrono::milliseconds(100));
    const QStringList queries = {QStringLiteral("D"), QStringLiteral("Da"), QStringLiteral("Dat"),
                                 QStringLiteral("Date"), QStringLiteral("Datei")};
    const double before = residentMegabytes();
    int i = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        g.controller->model().setQuery(queries[i++ % queries.size()]);
        g.scheduler.advance(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
        rows = g.controller->model().listModel()->rowCount();
    }
    state.counters["rows"] = double(rows);
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
    g.controller->hidePanel();
}
BENCHMARK(BM_FileListSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// What a reader asking for every format of `content` gets (each made on that demand).
qsizetype offeredBytes(const Clipboard::Content& content) {
    qsizetype bytes = 0;
    for (const QString& type : content.types) {
        bytes += content.dataFor(type).value_or(QByteArray()).size();
    }
    return bytes;
}

// The row's clip as the panel pastes it (PanelModel::clipToPaste): its whole list read beside
// the listed paths.
ClipItem pastedClip(AppEnvironment& env, const ClipItem& row) {
    ClipItem clip = row;
    clip.wholeFileList = env.store().wholeFileList(*row.id);
    return clip;
}

// The file list pasted from its row as the panel's search listed it (cut to its first paths),
// into a file manager's window (text/uri-list, Arg 0) and into a terminal's (its paths quoted,
// Arg 1): from the row to the paste key, the read of the paste included; no program asks for
// the formats here. Counters: `clipboard_mb` offered.
void BM_FileListPaste(benchmark::State& state) {
    Graph& g = graph();
    const WindowSystem::WindowHandle window{42};
    g.windowSystem.setApplicationOf(
        window, WindowSystem::Application{
                    QString::fromLatin1(state.range(0) == 0 ? "org.gnome.Nautilus" : "xterm"),
                    std::nullopt});
    g.windowSystem.setFrontmostWindow(window);
    const ClipItem row =
        g.env->store().searchClips(QStringLiteral("Datei"), 1, ContentForm::listed).constFirst();
    const double before = residentMegabytes();
    qsizetype written = 0;
    for (auto _ : state) {
        bool done = false;
        g.env->pasteService().paste(pastedClip(*g.env, row), false, window,
                                    [&](PasteOutcome) { done = true; });
        g.scheduler.advance(std::chrono::milliseconds(500));
        if (!done) {
            state.SkipWithError("the paste did not end");
            return;
        }
        state.PauseTiming();
        written = offeredBytes(g.clipboard.current());
        g.scheduler.advance(std::chrono::milliseconds(2000));  // the restore, freeing them
        state.ResumeTiming();
    }
    state.counters["clipboard_mb"] = double(written) / 1e6;
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FileListPaste)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(5);

// A board holding the file list, listed whole (Arg 0, as every listing did before lists cut
// long file lists) and as the panel's board section and the library list it (Arg 1,
// ContentForm::listed). Counters: `files_listed` of the item.
// The board "Projekt" holding the file list alone.
qint64 fileListBoardID() {
    static const qint64 boardID = [] {
        Graph& g = graph();
        const Board board = g.env->boardStore().createBoard(
            QStringLiteral("Projekt"), QStringLiteral("#3366CC"), QStringLiteral("folder"), false);
        g.env->boardStore().insertItemAtTop(fileListClip(), *board.id, std::nullopt);
        return *board.id;
    }();
    return boardID;
}

void BM_FileListBoardItems(benchmark::State& state) {
    Graph& g = graph();
    const qint64 boardID = fileListBoardID();
    const ContentForm form = state.range(0) == 0 ? ContentForm::whole : ContentForm::listed;
    const double before = residentMegabytes();
    qsizetype files = 0;
    for (auto _ : state) {
        const QList<BoardItem> items = g.env->boardStore().items(boardID, form);
        files = items.constFirst().content.fileURLs.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["files_listed"] = double(files);
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FileListBoardItems)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(5);

// The library window's search on the board of the file list, for the names of two paths far
// down the list in turn (each keystroke a search the store answers from the whole list).
// Counters: `shown` rows, `files_held` by the shown row.
void BM_FileListLibrarySearch(benchmark::State& state) {
    Graph& g = graph();
    const qint64 boardID = fileListBoardID();
    LibraryState library;
    LibraryItemList list(*g.env, library);
    library.showBoard(boardID, *g.env);
    const double before = residentMegabytes();
    bool second = false;
    for (auto _ : state) {
        second = !second;
        list.setSearchText(second ? QStringLiteral("datei-095001")
                                  : QStringLiteral("datei-095000"));
    }
    state.counters["shown"] = library.itemCount();
    state.counters["files_held"] =
        library.items().isEmpty() ? 0.0
                                  : double(library.items().constFirst().content.fileURLs.size());
    state.counters["rss_growth_mb"] = residentMegabytes() - before;
}
BENCHMARK(BM_FileListLibrarySearch)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return runOffscreenQuickBenchmarks(argc, argv);
}
