// One keystroke in the command palette's search field: the filter changes, the visible rows are
// matched again over a full list (every row of the palette's vocabulary, three submenus with
// their children, 30 work contexts), the first row is highlighted and the rows the card draws
// are published. Target: at most 1 ms.
#include <CommandPaletteModel.h>
#include <PaletteVocabulary.h>
#include <SettingsStore.h>

#include <FakeSettingsBackend.h>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<PaletteAction> fullList() {
    std::vector<PaletteAction> leaves;
    for (const PaletteVocabulary::Entry& entry : PaletteVocabulary::entries()) {
        const QString id = entry.id.toString();
        if (id == PaletteVocabulary::kBackID || id == PaletteVocabulary::kContextPrefix) continue;
        PaletteAction action = PaletteVocabulary::action(
            id, PaletteVocabulary::title(entry.id, QStringLiteral("Beispiel")),
            [] { return std::optional<PaletteAction::Result>(); });
        leaves.push_back(action);
    }
    // Three parents, each holding a slice of the rows as its children.
    std::vector<PaletteAction> list;
    for (int p = 0; p < 3; ++p) {
        PaletteAction parent = PaletteVocabulary::action(QStringLiteral("parent-%1").arg(p),
                                                         QStringLiteral("Untermenü %1 …").arg(p));
        parent.children = std::vector<PaletteAction>(leaves.begin() + p * 6,
                                                     leaves.begin() + p * 6 + 6);
        list.push_back(parent);
    }
    list.insert(list.end(), leaves.begin() + 18, leaves.end());
    for (int i = 0; i < 30; ++i) {
        list.push_back(PaletteVocabulary::action(
            QStringLiteral("context-%1").arg(i),
            PaletteVocabulary::title(u"context-1", QStringLiteral("Gruppe %1").arg(i))));
    }
    return list;
}

void BM_PaletteFilterKeystroke(benchmark::State& state) {
    FakeSettingsBackend backend;
    SettingsStore settings(backend);
    for (const char* key : {"lines-sort", "tidy", "json-format", "calc-result"}) {
        settings.recordPaletteUse(QString::fromLatin1(key));
    }
    CommandPaletteModel palette(settings);
    palette.setActions(fullList());
    // Typing "kon", then deleting it again: every step is one keystroke.
    const QStringList steps = {"k", "ko", "kon", "ko", "k", ""};
    qsizetype step = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        palette.setFilter(steps[step]);
        const QVariantList rows = palette.rowsValue();
        shown += rows.size();
        benchmark::DoNotOptimize(rows);
        step = (step + 1) % steps.size();
    }
    state.counters["rows"] = double(palette.actions().size());
    state.counters["shown/keystroke"] =
        benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaletteFilterKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
