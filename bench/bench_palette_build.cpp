// Opening the command palette: building its rows for the item acted on (every converter run
// once on the text, the switches and the frequent section read), on a 20,000-character clip of
// prose with addresses and links over many lines, on a 20,000-character JSON document, and on a
// one-megabyte clip (the converters with work growing with the text give up above their cap).
// Target: 10 ms for 20,000 characters.
#include "BenchDesktop.h"

#include <AIProviderKind.h>
#include <AIService.h>
#include <DisplayItem.h>
#include <PaletteActionBuilder.h>
#include <PaletteActionCatalog.h>
#include <SettingsStore.h>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Graph : BenchDesktop {
    std::unique_ptr<AppEnvironment> env;
};

Graph& graph() {
    static Graph* g = [] {
        auto* made = new Graph;
        AppEnvironmentParts p = made->parts();
        p.writeDiagnostic = [](const QString&) {};
        made->env = std::make_unique<AppEnvironment>(std::move(p));
        made->env->aiService().setProvider(AIProviderKind::cloud);
        made->env->settings().setLastTranslationLanguageRaw(QStringLiteral("english"));
        made->env->settings().setDisabledActionIDs({QStringLiteral("lines-csv")});
        for (const char* key : {"tidy", "save-board", "ai-translate-english", "case-trimmed"}) {
            for (int i = 0; i < 3; ++i) made->env->settings().recordPaletteUse(QString::fromUtf8(key));
        }
        return made;
    }();
    return *g;
}

QString prose(qsizetype length) {
    static const QString line = QStringLiteral(
        "Hallo Anna, bitte schick den Bericht an team@example.org und schau auf "
        "https://example.org/plan?utm_source=mail&id=7 nach, danke!\n");
    QString text;
    while (text.size() < length) text += line;
    text.truncate(length);
    return text;
}

QString json(qsizetype length) {
    QString text = QStringLiteral("[");
    int i = 0;
    while (text.size() < length - 40) {
        text += QStringLiteral("{\"id\":%1,\"name\":\"Eintrag %1\"},").arg(i++);
    }
    text += QStringLiteral("{\"id\":-1}]");
    return text;
}

void openPalette(benchmark::State& state, const QString& text) {
    Graph& g = graph();
    ClipItem clip = ClipItem::fromText(text);
    const std::optional<DisplayItem> target = DisplayItem::historyRow(clip);
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<PaletteAction> actions = PaletteActionBuilder::buildPaletteActions(
            target, *g.env, [] {}, {}, [](const QString&, const QString&, const QString&) {},
            [](const QString&) {});
        const auto frequent = PaletteActionCatalog::frequentPaletteActions(
            actions, QString(), false, g.env->settings());
        rows = actions.size() + frequent.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["characters"] = static_cast<double>(text.size());
}

void BM_OpenPaletteProse20k(benchmark::State& state) { openPalette(state, prose(20000)); }
void BM_OpenPaletteJson20k(benchmark::State& state) { openPalette(state, json(20000)); }
void BM_OpenPaletteText1MB(benchmark::State& state) { openPalette(state, prose(1 << 20)); }

BENCHMARK(BM_OpenPaletteProse20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPaletteJson20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPaletteText1MB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
