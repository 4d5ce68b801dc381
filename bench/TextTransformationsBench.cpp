// Transformations, placeholder expansion and fuzzy matching on one long text (256 KB to 1 MB of
// UTF-8, fitted to O(N)) and on 10,000 short texts. Each must stay linear and within 50 ms on
// 1 MB.
#include "FuzzyMatcher.h"
#include "LineHelpers.h"
#include "TemplateFields.h"
#include "TextTransformation.h"

#include <QLocale>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The samples mix umlauts, CRLF and blank lines, leading and trailing spaces, list numbers, and
// both single- and double-brace fields, so each operation finds something to change. The literals
// go through QString::fromUtf8 and are measured with strlen, so this source must stay encoded as
// UTF-8.
const char* const kSentences[] = {
    "grüße aus Zürich, liebe Jürgen! ",
    "die Rechnung {datum} liegt bei.  ",
    "Bitte um Rückmeldung bis {zeit} Uhr?\n",
    "   ÄRGER mit der STRASSE   \r\n",
    "Mit freundlichen Grüßen, {firma}. ",
    "{{g:Lieber|Liebe}} {{vorname}}, danke für {{thema}}.\n\n\n",
    "Zoë und Björn sprechen über das Café {zwischenablage}. ",
    "1. punkt eins\n2. punkt zwei\n",
};

// A text of about `utf8Bytes` bytes of UTF-8 made of the sentences above.
QString textOfSize(qsizetype utf8Bytes) {
    QString text;
    qsizetype bytes = 0;
    // Only whole sentences are added, so a multi-byte character is never cut and the result
    // exceeds the request by less than one sentence. The count is in UTF-8 bytes, not QString
    // length: "ü" adds two here but one to text.size().
    for (size_t i = 0; bytes < utf8Bytes; ++i) {
        const char* sentence = kSentences[i % std::size(kSentences)];
        text += QString::fromUtf8(sentence);
        bytes += static_cast<qsizetype>(strlen(sentence));
    }
    return text;
}

const std::vector<QString>& shortTexts() {
    // Built on the first call and then shared; onShortTexts fetches it before its timed loop, so
    // the building is not measured.
    static const std::vector<QString> texts = [] {
        std::vector<QString> all;
        all.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            all.push_back(QString::fromUtf8(kSentences[i % std::size(kSentences)]) +
                          QString::fromUtf8(kSentences[(i * 7 + 3) % std::size(kSentences)]) +
                          QString::number(i));
        }
        return all;
    }();
    return texts;
}

const QDateTime& now() {
    // A fixed moment gives every run the same input, and the static spares the timed calls a
    // repeated time zone lookup.
    static const QDateTime moment(QDate(2024, 3, 12), QTime(10, 30), QTimeZone("Europe/Zurich"));
    return moment;
}

const QMap<QString, QString>& placeholders() {
    // Of these keys only "firma" occurs in kSentences.
    static const QMap<QString, QString> table{{QStringLiteral("firma"), QStringLiteral("ACME AG")},
                                              {QStringLiteral("kunde"), QStringLiteral("Muster")}};
    return table;
}

template <typename Operation>
void onLongText(benchmark::State& state, Operation operation) {
    // Set before the loop so that code using the default QLocale does not depend on the machine's
    // settings.
    QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
    const QString text = textOfSize(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(operation(text));
    // The O(N) fit requested at registration needs this N. It is the requested byte count, which
    // the text may exceed by part of a sentence.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <typename Operation>
void onShortTexts(benchmark::State& state, Operation operation) {
    QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
    const std::vector<QString>& texts = shortTexts();
    for (auto _ : state) {
        // One iteration covers the whole list, so the reported time is for 10,000 texts; the item
        // count below gives the rate per text.
        for (const QString& text : texts) benchmark::DoNotOptimize(operation(text));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

auto transformation(TextTransformation t) {
    // Captures by value because the returned lambda outlives the parameter.
    return [t](const QString& text) { return TextTransformations::apply(t, text); };
}

const auto kExpand = [](const QString& text) {
    return TemplateFields::expandSimplePlaceholders(text, now(), QStringLiteral("Ablage"), placeholders());
};
const auto kRender = [](const QString& text) {
    // Both statics are built on the first call, leaving later iterations to time the rendering
    // rather than the setup.
    static const QMap<QString, QString> values{{QStringLiteral("thema"), QStringLiteral("das Angebot")}};
    static const TemplateRecipient recipient{SalutationGender::female, SalutationLanguage::german,
                                             QStringLiteral("Anna"), QStringLiteral("Muster"),
                                             SalutationForms()};
    return TemplateFields::renderTemplate(text, values, recipient, now(), QStringLiteral("Ablage"));
};
// A query that occurs nowhere, so every window is looked at.
const auto kFuzzyMiss = [](const QString& text) {
    return FuzzyMatcher::fuzzyMatches(text, QStringLiteral("Quittungsvorlage Nord"));
};
const auto kFuzzyShortQuery = [](const QString& text) {
    // Eight letters against the 21 characters of kFuzzyMiss; this query is in none of the
    // sentences either.
    return FuzzyMatcher::fuzzyMatches(text, QStringLiteral("Kwittung"));
};
const auto kNormalize = [](const QString& text) { return FuzzyMatcher::normalizedForMatching(text); };

// Case mappings on a text of one repeated word, about `range(0)` bytes of UTF-8: "ß" doubles
// in length when raised, and Greek capitals lower with a context-sensitive final sigma.
void caseMappedRepeatedWord(benchmark::State& state, TextTransformation t, const char* word) {
    const QString unit = QString::fromUtf8(word);
    const qsizetype unitBytes = static_cast<qsizetype>(strlen(word));
    // The division rounds down to whole words, so the text never exceeds the range. "ßa " has 4
    // bytes, so 262,144 bytes give 65,536 repeats. An empty word would divide by zero.
    const QString text = unit.repeated(state.range(0) / unitBytes);
    for (auto _ : state) benchmark::DoNotOptimize(TextTransformations::apply(t, text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Worst case for the window filter: every window holds the query's letters, in reverse order,
// so each window's distance is computed.
void fuzzyMatchesAllWindowsCandidates(benchmark::State& state) {
    // All letters are ASCII, so size() equals the UTF-8 byte count here. The text repeats 12
    // different letters, so any 12 neighbouring characters contain each of the query's letters
    // once, wherever the window starts.
    QString text;
    while (text.size() < state.range(0)) text += QStringLiteral("lkjihgfedcba");
    const QString query = QStringLiteral("abcdefghijkl");
    for (auto _ : state) benchmark::DoNotOptimize(FuzzyMatcher::fuzzyMatches(text, query));
    state.SetComplexityN(state.range(0));
}

}  // namespace

// The doubling range yields three sizes: 256 KiB, 512 KiB and 1 MiB.
BENCHMARK(fuzzyMatchesAllWindowsCandidates)
    ->RangeMultiplier(2)->Range(256 << 10, 1 << 20)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

#define TAVRIN_REPEATED(name, t, word)                                                         \
    BENCHMARK_CAPTURE(caseMappedRepeatedWord, name, t, word)                                   \
        ->RangeMultiplier(2)->Range(256 << 10, 1 << 20)->Complexity(benchmark::oN)             \
        ->Unit(benchmark::kMillisecond)

TAVRIN_REPEATED(uppercasedSharpS, TextTransformation::uppercased, "ß");
TAVRIN_REPEATED(titleCaseSharpS, TextTransformation::titleCase, "ßa ");
// The trailing space keeps the repeats apart; without it the last sigma of one repeat would run
// into the next word and no longer be final.
TAVRIN_REPEATED(lowercasedGreek, TextTransformation::lowercased, "ΣΑΣ ΟΔΟΣ ");
TAVRIN_REPEATED(titleCaseGreek, TextTransformation::titleCase, "ΣΑΣ ΟΔΟΣ ");

// Expands to two registrations, so each name appears under both onLongText and onShortTexts. The
// second takes no range because onShortTexts never reads one.
#define TAVRIN_LONG(name, operation)                                                           \
    BENCHMARK_CAPTURE(onLongText, name, operation)                                             \
        ->RangeMultiplier(2)->Range(256 << 10, 1 << 20)->Complexity(benchmark::oN)             \
        ->Unit(benchmark::kMillisecond);                                                       \
    BENCHMARK_CAPTURE(onShortTexts, name, operation)->Unit(benchmark::kMillisecond)

TAVRIN_LONG(uppercased, transformation(TextTransformation::uppercased));
TAVRIN_LONG(lowercased, transformation(TextTransformation::lowercased));
TAVRIN_LONG(titleCase, transformation(TextTransformation::titleCase));
TAVRIN_LONG(sentenceCase, transformation(TextTransformation::sentenceCase));
TAVRIN_LONG(singleLine, transformation(TextTransformation::singleLine));
TAVRIN_LONG(trimmed, transformation(TextTransformation::trimmed));
// The line helpers are passed by name, so each must remain a single function callable with just
// the text; an overload would make the template argument ambiguous.
TAVRIN_LONG(uniqueLines, LineHelpers::uniqueLines);
TAVRIN_LONG(bulletList, LineHelpers::bulletList);
TAVRIN_LONG(tidyWhitespace, LineHelpers::tidyWhitespace);
TAVRIN_LONG(expandSimplePlaceholders, kExpand);
TAVRIN_LONG(renderTemplate, kRender);
TAVRIN_LONG(normalizedForMatching, kNormalize);
TAVRIN_LONG(fuzzyMatchesMiss, kFuzzyMiss);
TAVRIN_LONG(fuzzyMatchesShortQuery, kFuzzyShortQuery);

BENCHMARK_MAIN();
