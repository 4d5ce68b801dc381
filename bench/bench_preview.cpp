// Preview figures: a 1 MB text clip made ready for the panel's preview pane (the panel's cut to
// 2000 characters and the presentation of the cut text), the same text laid out by the pane's
// view, and the quick actions of a 20,000-character text (and, for scale, of the 1 MB text,
// whose converters stop at their own limits).
#include "OffscreenQuickBenchmarkMain.h"

#include <PanelModel.h>
#include <PanelQuickActions.h>
#include <PreviewPresentation.h>
#include <TextHelpers.h>

#include "BenchPreviewPane.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// About 1 MB of prose in lines of 60 to 100 characters, with a few links and addresses.
QString megabyteText() {
    static const QString text = [] {
        static const char* words[] = {"angebot", "rechnung", "termin", "projekt", "kunde",
                                      "meeting", "bericht", "entwurf", "freigabe", "budget",
                                      "https://example.org/seite", "anna@example.org"};
        std::mt19937_64 random(11);
        QString t;
        t.reserve(1 << 20);
        int line = 0;
        while (t.size() < (1 << 20)) {
            const QString word = QLatin1String(words[random() % 12]);
            t += word;
            line += int(word.size()) + 1;
            if (line > 60 + int(random() % 40)) {
                t += QLatin1Char('\n');
                line = 0;
            } else {
                t += QLatin1Char(' ');
            }
        }
        return t.left(1 << 20);
    }();
    return text;
}

DisplayItem megabyteRow() {
    DisplayItem row;
    row.id = QStringLiteral("h1");
    row.clip.id = 1;
    row.clip.kind = ClipItemKind::text;
    row.clip.plainText = megabyteText();
    row.clip.byteSize = megabyteText().toUtf8().size();
    row.clip.createdAt = QDateTime::currentDateTimeUtc();
    row.clip.sourceAppName = QStringLiteral("Kate");
    return row;
}

// The panel's part: the preview copy (cut to 2000 characters) and its presentation.
void BM_PreviewOfMegabyteText(benchmark::State& state) {
    const DisplayItem row = megabyteRow();
    qsizetype shown = 0;
    for (auto _ : state) {
        auto [copy, fullCount] = PanelModel::previewCopy(row);
        PreviewPresentation::Inputs in;
        in.item = copy.clip;
        in.characterLimit = PanelModel::kPreviewCharacterLimit;
        in.truncatedFrom = fullCount;
        in.suggestions = QList<PreviewPresentation::Suggestion>();
        const PreviewPresentation p = PreviewPresentation::make(in);
        shown = p.text.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["shown_utf16"] = double(shown);
}
BENCHMARK(BM_PreviewOfMegabyteText)->Unit(benchmark::kMillisecond);

// The pane's view: the presentation of the cut text handed to PreviewPane.qml until its text
// is laid out (the text item's content height is known), coming from another text clip (the
// next row) and from the empty state (the text section made anew).
void BM_PreviewPaneLayoutOfMegabyteText(benchmark::State& state) {
    const DisplayItem row = megabyteRow();
    auto [copy, fullCount] = PanelModel::previewCopy(row);
    PreviewPresentation::Inputs in;
    in.item = copy.clip;
    in.truncatedFrom = fullCount;
    const PreviewPresentation full = PreviewPresentation::make(in);
    PreviewPresentation::Inputs none;
    if (state.range(0) == 0) {
        none.item = copy.clip;
        none.item->plainText = QStringLiteral("Eine kurze Zeile");
    }
    const PreviewPresentation empty = PreviewPresentation::make(none);

    const BenchPreviewPane view(empty);
    QQuickItem* pane = view.pane();
    if (pane == nullptr) {
        state.SkipWithError(view.error().constData());
        return;
    }
    double height = 0;
    for (auto _ : state) {
        pane->setProperty("presentation", QVariant::fromValue(full));
        QQuickItem* text = pane->findChild<QQuickItem*>(QStringLiteral("previewText"));
        height = text ? text->property("contentHeight").toDouble() : -1;
        benchmark::DoNotOptimize(height);
        state.PauseTiming();
        pane->setProperty("presentation", QVariant::fromValue(empty));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["content_height"] = height;
}
BENCHMARK(BM_PreviewPaneLayoutOfMegabyteText)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

// The quick actions of a 20,000-character text (every converter and both extractors run).
void BM_QuickActionsOf20000Characters(benchmark::State& state) {
    const QString text = TextHelpers::prefixCharacters(megabyteText(), 20000);
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<QuickAction> actions = PanelQuickActions::forText(text, true, AppLanguage::german);
        count = actions.size();
        benchmark::DoNotOptimize(actions);
    }
    state.counters["actions"] = double(count);
}
BENCHMARK(BM_QuickActionsOf20000Characters)->Unit(benchmark::kMillisecond);

// The same for the whole megabyte: the extractors are skipped, the other converters stop at
// their limits.
void BM_QuickActionsOfMegabyteText(benchmark::State& state) {
    const QString text = megabyteText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PanelQuickActions::forText(text, true, AppLanguage::german));
    }
}
BENCHMARK(BM_QuickActionsOfMegabyteText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runOffscreenQuickBenchmarks(argc, argv);
}
