// The draft card's shown text over a whole streamed answer: after every piece the card cuts a
// trailing placeholder still being written and un-masks the whole answer so far. Measured for a
// 1,200-piece answer with ten mappings, once as the bare recomputation and once through the card
// (stream delivery, text signals included). The figure that matters is the total per answer.

#include <AIDraftModel.h>
#include <MaskingSession.h>
#include <TextPieceStream.h>

#include <FakeClipboard.h>
#include <ManualScheduler.h>

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPieces = 1200;

// Ten mappings of the kinds a mail reply carries.
void addMappings(MaskingSession& session) {
    const std::pair<const char*, PIICategory> originals[] = {
        {"Anna Meier", PIICategory::name},
        {"Peter Muster", PIICategory::name},
        {"anna.meier@example.ch", PIICategory::email},
        {"+41 79 123 45 67", PIICategory::phone},
        {"CH93 0076 2011 6238 5295 7", PIICategory::iban},
        {"4111 1111 1111 1111", PIICategory::card},
        {"Bahnhofstrasse 12, 8001 Zürich", PIICategory::address},
        {"1'234.50 CHF", PIICategory::amount},
        {"756.1234.5678.97", PIICategory::idNumber},
        {"12.03.1984", PIICategory::birthdate},
    };
    for (const auto& [original, category] : originals) {
        session.placeholder(QString::fromUtf8(original), category);
    }
}

// An answer cut into kPieces pieces of two to six characters, its placeholders split across
// pieces like a model's tokens split them.
QStringList answerPieces(const MaskingSession& session) {
    QString answer;
    int next = 0;
    while (answer.size() < kPieces * 4) {
        answer += QStringLiteral("Guten Tag, ich bestätige gerne den Termin mit ");
        answer += session.mappings()[next % session.mappings().size()].placeholder;
        answer += QStringLiteral(" und melde mich morgen wieder. ");
        ++next;
    }
    QStringList pieces;
    qsizetype at = 0;
    for (int i = 0; i < kPieces; ++i) {
        const qsizetype length = i == kPieces - 1 ? answer.size() - at : 2 + (i * 7) % 5;
        pieces.append(answer.mid(at, length));
        at += length;
    }
    return pieces;
}

void BM_RecomputeShownTextOverAWholeAnswer(benchmark::State& state) {
    FakeClipboard clipboard;
    ManualScheduler scheduler;
    AIDraftModel::Inputs inputs;
    inputs.maskingSession = std::make_shared<MaskingSession>(true);
    addMappings(*inputs.maskingSession);
    const QStringList pieces = answerPieces(*inputs.maskingSession);
    AIDraftModel card(std::move(inputs), AIDraftModel::Services{clipboard, scheduler, {}});
    for (auto _ : state) {
        QString answer;
        qsizetype shown = 0;
        for (const QString& piece : pieces) {
            answer += piece;
            shown += card.shownText(answer).size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["pieces"] = double(pieces.size());
    state.counters["chars"] = double(pieces.join(QString()).size());
}
BENCHMARK(BM_RecomputeShownTextOverAWholeAnswer)->Unit(benchmark::kMillisecond);

void BM_StreamAWholeAnswerThroughTheCard(benchmark::State& state) {
    FakeClipboard clipboard;
    ManualScheduler scheduler;
    auto session = std::make_shared<MaskingSession>(true);
    addMappings(*session);
    const QStringList pieces = answerPieces(*session);
    for (auto _ : state) {
        TextPieceProducer producer;
        AIDraftModel::Inputs inputs;
        inputs.maskingSession = session;
        inputs.run = [&producer](const QString&, bool) {
            auto [stream, end] = TextPieceStream::create();
            producer = end;
            return std::move(stream);
        };
        AIDraftModel card(std::move(inputs), AIDraftModel::Services{clipboard, scheduler, {}});
        card.startStream(QStringLiteral("P"), true);
        // Piece by piece, each delivered before the next, as a model's tokens arrive.
        for (const QString& piece : pieces) {
            producer.yield(piece);
            QCoreApplication::sendPostedEvents();
        }
        producer.finish();
        QCoreApplication::sendPostedEvents();
        if (card.isStreaming()) state.SkipWithError("the stream did not end");
        benchmark::DoNotOptimize(card.text().size());
    }
}
BENCHMARK(BM_StreamAWholeAnswerThroughTheCard)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
