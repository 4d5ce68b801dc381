#pragma once

#include <PIICategory.h>
#include <PIIMatch.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <random>

// A labelled corpus of texts with personal data, for the detectors and the masking session:
// the fixture tests/ai/corpus/pii-corpus.jsonl (hand-written mails, forms, invoices and
// negatives in German, Swiss German, English, French and Italian) and texts made by
// PIIGenerator (valid IBANs, Luhn card numbers, Swiss social-security numbers, phone numbers
// and amounts in sentences of the same languages).
namespace PIICorpus {

// One labelled piece of personal data; UTF-16 range in its text.
struct Span {
    PIICategory category = PIICategory::custom;
    qsizetype start = 0;
    qsizetype length = 0;
};

struct Text {
    QString id;
    QString text;
    QList<Span> spans;  // in text order, not overlapping
};

// The fixture. Each line is a JSON object {"id", "lang", "kind", "text", "pii": [{"category":
// label, "text": piece}]}; every occurrence of a piece in the text is a span. A line that is
// not such an object, an unknown label or a piece that does not occur throws
// std::runtime_error naming the line, so a broken fixture fails loudly.
QList<Text> loadFixture(const QString& path = QStringLiteral(TAVRIN_PII_CORPUS));

// `count` generated texts; the same seed gives the same texts.
QList<Text> generated(std::uint32_t seed, int count);

// Fixture and 200 generated texts (seed 18).
QList<Text> all();

// The ranges a one-pass masking of `text` with `matches` replaces: longest original first
// (in user-perceived characters, stable), every occurrence left to right, none overlapping an
// earlier one. Sorted by start.
struct Masked {
    PIICategory category = PIICategory::custom;
    qsizetype start = 0;
    qsizetype length = 0;
};
QList<Masked> maskedRanges(const QString& text, const QList<PIIMatch>& matches);

// Precision and recall per category over a corpus, and the characters left in clear.
struct CategoryScore {
    int labelled = 0;       // labelled spans
    int found = 0;          // labelled spans wholly masked under their own category
    int predicted = 0;      // masked ranges of the category
    int correct = 0;        // masked ranges that overlap a labelled span of the category
    double precision() const { return predicted ? double(correct) / predicted : 1.0; }
    double recall() const { return labelled ? double(found) / labelled : 1.0; }
};
struct Scores {
    QMap<PIICategory, CategoryScore> byCategory;
    qsizetype personalCharacters = 0;  // user-perceived characters inside labelled spans
    qsizetype personalInClear = 0;     // of those, not inside any masked range
    qsizetype otherCharacters = 0;     // characters outside labelled spans
    qsizetype otherMasked = 0;         // of those, inside a masked range
};
using Detector = std::function<QList<PIIMatch>(const QString&)>;
Scores score(const QList<Text>& corpus, const Detector& detect);

}  // namespace PIICorpus

// Valid identifiers and numbers, drawn from a seeded engine.
class PIIGenerator {
public:
    explicit PIIGenerator(std::uint32_t seed) : m_random(seed) {}

    // A valid IBAN (MOD 97-10) of Switzerland, Germany or Austria; grouped by four with single
    // spaces or written without spaces.
    QString iban();
    // A payment-card number with a known issuer prefix that passes the Luhn check; grouped by
    // blanks or hyphens or written in one run.
    QString cardNumber();
    // A Swiss social-security number "756.xxxx.xxxx.xx" with its EAN-13 check digit.
    QString socialSecurityNumber();
    // A phone number valid in its country: Swiss in national or international form, German
    // and Austrian with country code.
    QString phoneNumber();
    // An amount with a currency sign or code before or after, with Swiss, German or English
    // separators.
    QString amount();

    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    QString digits(int count);

private:
    std::mt19937 m_random;
};
