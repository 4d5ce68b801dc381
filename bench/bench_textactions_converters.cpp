// Converters and detectors on a 1 MB text and on 10,000 short texts. The target: each is
// linear in its input and takes at most 50 ms on 1 MB. The converters that give none past
// their scanning limit are also measured through the detector they use, uncapped.

#include "Calculator.h"
#include "DateDetector.h"
#include "JsonFormatter.h"
#include "LinkDetector.h"
#include "MessageDetectors.h"
#include "SmartActions.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// A mail-like text with links, addresses, dates, numbers and umlauts; about `bytes` UTF-8 bytes.
QString mixedText(qsizetype bytes) {
    const QString paragraph = QString::fromUtf8(
        "Hallo Anna, anbei die Offerte vom 12.03.2024 für den Umbau in Zürich. Details unter "
        "https://shop.example.ch/offerte?id=42&utm_source=mail und www.example.com/plan. "
        "Rückfragen an info@firma.ch oder anna.meier@example.com, Tel. 044 123 45 67. "
        "Summe: 1200 + 8,1% MwSt. Grüße {json: [1, 2, 3]} a%20b SGFsbG8gV2VsdA==\n");
    // Whole paragraphs are appended until the UTF-8 size reaches `bytes`, so the result may
    // overshoot by less than one paragraph and never ends in the middle of a link or a number.
    QString text;
    text.reserve(bytes);
    while (text.toUtf8().size() < bytes) text += paragraph;  // cheap enough for set-up
    return text;
}

// Built on the first call and then shared by reference. Callers fetch it before their timed loop
// starts, so building it is not part of any figure.
const QString& megabyteText() {
    static const QString text = mixedText(1 << 20);
    return text;
}

// Each element ends in a comma, so the closing "{}" gives the last comma a value to precede and
// the array stays valid JSON. The loop counts UTF-16 units; the UTF-8 form is slightly longer
// because of the "ü".
QString megabyteJson() {
    QString json = QStringLiteral("[");
    while (json.size() < (1 << 20)) {
        json += QStringLiteral(R"({"id":9007199254740993,"name":"Zürich/Bern","tags":["a","b"],"v":1.5},)");
    }
    json += QStringLiteral("{}]");
    return json;
}

QStringList shortTexts() {
    QStringList texts;
    const QStringList samples = {
        QStringLiteral("7/2"),
        QStringLiteral("1710235800"),
        QStringLiteral("https://example.com/?utm_source=x&id=1"),
        QStringLiteral("a%20b"),
        QStringLiteral("SGFsbG8gV2VsdA=="),
        QStringLiteral("12. März 2024"),
        QStringLiteral("{\"a\": [1, 2]}"),
        QStringLiteral("Schreib an a@b.de oder c@d.ch"),
        QStringLiteral("Einkaufsliste\nMilch\nBrot"),
        QString::fromUtf8("Hallo Anna,\nkurze Frage zum Termin.\nViele Grüße\nBea"),
    };
    // With 10 samples and 7 suffixes the list holds 70 distinct texts and then repeats: i = 0
    // gives "7/20", i = 10 gives "7/23", and i = 70 gives "7/20" again.
    for (int i = 0; i < 10000; ++i) texts.append(samples[i % samples.size()] + QString::number(i % 7));
    return texts;
}

// Times `function` on one text of whatever length the caller passes; the 20,000-character
// benchmarks use it too. Throughput is counted in UTF-8 bytes, not in QString characters, and that
// size is taken after the loop so the conversion is not timed.
template <typename Function>
void runOnMegabyte(benchmark::State& state, const QString& text, Function function) {
    for (auto _ : state) benchmark::DoNotOptimize(function(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

// One iteration runs the function over the whole list, so the reported time is for 10,000 calls,
// while the item rate is per text. The static list exists once per instantiation and is filled
// before the loop.
template <typename Function>
void runOnShortTexts(benchmark::State& state, Function function) {
    static const QStringList texts = shortTexts();
    for (auto _ : state) {
        for (const QString& text : texts) benchmark::DoNotOptimize(function(text));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}

// Fixed, so the results do not follow the machine's own locale and time zone. At namespace scope
// the lambdas in the table below can use both without a capture.
const QLocale kLocale(QStringLiteral("de_CH"));
const QTimeZone kZone("Europe/Zurich");

// Every converter and detector, by name.
#define TEXT_FUNCTIONS(X)                                                                        \
    X(evaluateCalculation, [](const QString& t) { return SmartActions::evaluateCalculation(t, kLocale); }) \
    X(removeTrackingParameters, SmartActions::removeTrackingParameters)                          \
    X(percentDecoded, SmartActions::percentDecoded)                                              \
    X(percentEncoded, SmartActions::percentEncoded)                                              \
    X(base64DecodedText, SmartActions::base64DecodedText)                                        \
    X(containsNonBase64Character, [](const QString& t) { return SmartActions::containsNonBase64Character(t); }) \
    X(containsInvisibleCharacters, [](const QString& t) { return SmartActions::containsInvisibleCharacters(t); }) \
    X(unixTimestampToDateText, [](const QString& t) { return SmartActions::unixTimestampToDateText(t, kLocale, kZone); }) \
    X(unixTimestampForDateText, [](const QString& t) { return SmartActions::unixTimestampForDateText(t, kZone); }) \
    X(extractEmailAddresses, SmartActions::extractEmailAddresses)                                \
    X(extractLinks, SmartActions::extractLinks)                                                  \
    X(isJSON, SmartActions::isJSON)                                                              \
    X(reformatJSON, [](const QString& t) { return SmartActions::reformatJSON(t, JsonWritingOptions::format()); }) \
    X(looksLikeEmail, MessageDetectors::looksLikeEmail)                                          \
    X(nameFromGreeting, MessageDetectors::nameFromGreeting)                                      \
    X(hasGreetingNearStart, MessageDetectors::hasGreetingNearStart)                              \
    X(looksLikeCode, MessageDetectors::looksLikeCode)                                            \
    X(LinkDetector_uncapped, LinkDetector::findLinks)                                            \
    X(DateDetector_uncapped, [](const QString& t) { return DateDetector::firstDate(t, kZone); }) \
    X(Calculator_uncapped, [](const QString& t) { return Calculator::evaluate(t); })

// Turns one table row into two registered benchmarks: isJSON becomes BM_1MB_isJSON and
// BM_10000Short_isJSON. The name is pasted into identifiers, so it must be a unique, valid one. A
// comma in the function is accepted only inside parentheses; one in a capture list would split the
// macro argument.
#define DEFINE_BENCHMARKS(name, function)                                                        \
    void BM_1MB_##name(benchmark::State& state) { runOnMegabyte(state, megabyteText(), function); } \
    BENCHMARK(BM_1MB_##name)->Unit(benchmark::kMillisecond);                                     \
    void BM_10000Short_##name(benchmark::State& state) { runOnShortTexts(state, function); }      \
    BENCHMARK(BM_10000Short_##name)->Unit(benchmark::kMillisecond);

TEXT_FUNCTIONS(DEFINE_BENCHMARKS)

// The capped converters at their limit, on the worst text for a search that retries every
// start: long runs of address characters between "@" signs.
void BM_20000_extractEmailAddresses_runs(benchmark::State& state) {
    // Each round adds a block of 1,000 characters and the loop stops once fewer than 1,001 are
    // left, so the text stays below the limit and is really scanned. A limit of 20,000 gives 19
    // blocks.
    QString text;
    while (text.size() < SmartActions::kMaxScannedCharacters - 1000) text += QString(999, u'a') + u'@';
    runOnMegabyte(state, text, SmartActions::extractEmailAddresses);
}
BENCHMARK(BM_20000_extractEmailAddresses_runs)->Unit(benchmark::kMillisecond);

void BM_20000_capped_converters(benchmark::State& state) {
    const QString text = megabyteText().left(SmartActions::kMaxScannedCharacters);
    // Adding the results, rather than joining them with ||, makes all seven converters run
    // whatever the earlier ones return. The time is therefore their sum, while the throughput
    // counts the text once.
    runOnMegabyte(state, text, [](const QString& t) {
        return SmartActions::extractEmailAddresses(t).has_value() + SmartActions::extractLinks(t).has_value() +
               SmartActions::percentEncoded(t).has_value() + SmartActions::percentDecoded(t).has_value() +
               SmartActions::base64DecodedText(t).has_value() + SmartActions::isJSON(t) +
               SmartActions::removeTrackingParameters(t).has_value();
    });
}
BENCHMARK(BM_20000_capped_converters)->Unit(benchmark::kMillisecond);

void BM_1MB_json_isValid(benchmark::State& state) {
    // The table's JSON rows get the mail-like text, which is not JSON; here the formatter has to
    // go through a valid document to its end. The conversion to UTF-8 stays outside the loop.
    const QByteArray json = megabyteJson().toUtf8();
    for (auto _ : state) benchmark::DoNotOptimize(JsonFormatter::isValid(json));
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_1MB_json_isValid)->Unit(benchmark::kMillisecond);

void BM_1MB_json_reformat(benchmark::State& state) {
    const QByteArray json = megabyteJson().toUtf8();
    for (auto _ : state) benchmark::DoNotOptimize(JsonFormatter::reformat(json, JsonWritingOptions::format()));
    state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_1MB_json_reformat)->Unit(benchmark::kMillisecond);

// Linearity: the same converters on 256 KB, 512 KB and 1 MB.
void BM_scaling_looksLikeEmail(benchmark::State& state) {
    // The range counts characters. The shared text has somewhat fewer than 1 << 20 of them, as its
    // umlauts take two bytes each, so the largest step uses the whole text and is a little short
    // of a doubling.
    const QString text = megabyteText().left(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(MessageDetectors::looksLikeEmail(text));
}
// The multiplier of 2 adds the middle size; the library's default of 8 would leave only the two
// ends. A linear function takes about twice as long at each step.
BENCHMARK(BM_scaling_looksLikeEmail)->RangeMultiplier(2)->Range(1 << 18, 1 << 20)->Unit(benchmark::kMillisecond);

void BM_scaling_LinkDetector(benchmark::State& state) {
    const QString text = megabyteText().left(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(LinkDetector::findLinks(text));
}
BENCHMARK(BM_scaling_LinkDetector)->RangeMultiplier(2)->Range(1 << 18, 1 << 20)->Unit(benchmark::kMillisecond);

void BM_scaling_json_reformat(benchmark::State& state) {
    // Cut as a QString before the conversion, so that no two-byte "ü" is split.
    const QByteArray json = megabyteJson().left(state.range(0)).toUtf8();
    // The cut usually falls inside an element. Keeping everything up to the last "},", without its
    // comma, and adding "]" makes the array valid again: `[{…},{"id":90` becomes `[{…}]`. Inside
    // an element "}," does not occur, so the match is always an element's end.
    QByteArray closed = json.left(json.lastIndexOf("},") + 1) + "]";
    for (auto _ : state) benchmark::DoNotOptimize(JsonFormatter::reformat(closed, JsonWritingOptions::format()));
}
BENCHMARK(BM_scaling_json_reformat)->RangeMultiplier(2)->Range(1 << 18, 1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

// The generated main creates no QCoreApplication, so whatever is measured here has to work without
// one.
BENCHMARK_MAIN();
