/*
 * Supplies labelled texts and measures a detector of personal data against them. Spans come from
 * searching the fixture's pieces in their text, or are noted while a template is filled with
 * values from a seeded generator. score() runs the detector on each text, lets maskedRanges() turn
 * the matches into the ranges that masking would replace, and compares those with the labelled
 * spans. Positions are UTF-16 offsets throughout; grapheme clusters matter only for ranking
 * matches by length and for the character totals. The generator's values depend on the order of
 * its draws, so an added or moved draw changes the texts that follow.
 */
#include "PIICorpus.h"

#include <TextHelpers.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace PIICorpus {

namespace {

[[noreturn]] void fail(const QString& path, int line, const QString& why) {
    throw std::runtime_error(
        QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(why).toStdString());
}

// Every occurrence of every piece becomes a span, longer pieces first: a piece inside a longer
// one ("Baumann" in "Klaus Baumann") is part of that span. Partly overlapping pieces are a
// fixture error.
QList<Span> spansOf(const QString& text, QList<std::pair<PIICategory, QString>> pieces,
                    const std::function<void(const QString&)>& error) {
    // The containment test below sees only spans already recorded, so the longer piece has to come
    // first; the other way round, "Klaus Baumann" would be reported as overlapping "Baumann".
    // Pieces of equal length keep their given order, so of two identical pieces the first one's
    // category counts.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
        return a.second.size() > b.second.size();
    });
    QList<Span> spans;
    for (const auto& [category, piece] : std::as_const(pieces)) {
        // The callback has to throw: an empty piece is found at every position and would never
        // move the search below forward.
        if (piece.isEmpty()) error(QStringLiteral("empty labelled text"));
        bool any = false;
        // The search goes on behind each hit, so occurrences of one piece never overlap each
        // other: "aa" is found once in "aaa".
        for (qsizetype from = 0, at; (at = text.indexOf(piece, from)) >= 0;
             from = at + piece.size()) {
            // Set for hits inside a longer span too, so a piece that occurs only there does not
            // count as missing.
            any = true;
            bool inside = false;
            for (const Span& span : std::as_const(spans)) {
                // Ranges are half open, so neighbours that merely touch, such as 0 to 5 and 5 to
                // 8, do not overlap.
                const bool overlap = at < span.start + span.length && span.start < at + piece.size();
                if (!overlap) continue;
                if (at >= span.start && at + piece.size() <= span.start + span.length) {
                    inside = true;
                } else {
                    error(QStringLiteral("labelled texts overlap: ") + piece);
                }
            }
            if (!inside) spans.append({category, at, piece.size()});
        }
        if (!any) error(QStringLiteral("labelled text does not occur: ") + piece);
    }
    // Spans were collected by falling piece length; callers expect them in text order.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    return spans;
}

// Character boundaries of `text` (grapheme clusters), as a flag per UTF-16 unit.
std::vector<bool> characterStarts(const QString& text) {
    // An "e" followed by a combining accent gives true, false: only the first unit of a cluster is
    // flagged.
    std::vector<bool> starts(std::size_t(text.size()), false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder returns -1 once it runs out, and the boundary at the end of the text has no unit
    // to flag. An empty text skips the loop.
    for (qsizetype at = finder.position(); at >= 0 && at < text.size(); at = finder.toNextBoundary()) {
        starts[std::size_t(at)] = true;
    }
    return starts;
}

}  // namespace

QList<Text> loadFixture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, 0, QStringLiteral("cannot be read"));
    QList<Text> corpus;
    int lineNumber = 0;
    while (!file.atEnd()) {
        // Counted before blank lines are skipped, so the number in an error is the real line in
        // the file.
        ++lineNumber;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) continue;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        // A line that fails to parse gives a null document, which is not an object either, so one
        // check covers both cases.
        if (!document.isObject()) fail(path, lineNumber, parseError.errorString());
        const QJsonObject object = document.object();
        Text entry;
        entry.id = object.value(u"id").toString();
        entry.text = object.value(u"text").toString();
        // A missing key or a value that is not a string reads as an empty string, so this also
        // catches those.
        if (entry.id.isEmpty() || entry.text.isEmpty()) {
            fail(path, lineNumber, QStringLiteral("needs an id and a text"));
        }
        QList<std::pair<PIICategory, QString>> pieces;
        // Without a "pii" array the loop does not run, and the entry is a negative text with no
        // spans.
        for (const QJsonValue& value : object.value(u"pii").toArray()) {
            const QJsonObject piece = value.toObject();
            const auto category = PIICategories::fromRawValue(piece.value(u"category").toString());
            if (!category) fail(path, lineNumber, QStringLiteral("unknown category"));
            pieces.append({*category, piece.value(u"text").toString()});
        }
        entry.spans = spansOf(entry.text, pieces,
                              [&](const QString& why) { fail(path, lineNumber, why); });
        corpus.append(entry);
    }
    return corpus;
}

QList<Text> generated(std::uint32_t seed, int count) {
    // One generator serves all texts, so each text depends on the draws for those before it. A
    // larger count with the same seed starts with the same texts.
    PIIGenerator generator(seed);
    // {I} IBAN, {K} card, {S} social-security number, {P} phone, {A} amount.
    static const char* const kTemplates[] = {
        ("Guten Tag\n\nBitte überweisen Sie {A} bis Ende Monat auf das Konto {I}. Bei Fragen "
         "erreichen Sie mich unter {P}.\n\nFreundliche Grüsse"),
        "Hoi zäme, chönd ihr mir bitte {A} uf {I} überwiise? Mini Nummere isch {P}. Merci!",
        "Meine Kreditkarte {K} wurde mit {A} belastet, obwohl ich die Bestellung storniert habe.",
        "AHV-Nummer: {S}\nTelefon: {P}\nKonto: {I}",
        "Please transfer {A} to {I} and call me on {P} once it is done.",
        "The card ending in the number {K} was charged {A} twice. Call {P}.",
        "Veuillez virer {A} sur le compte {I}. Tél. {P}",
        "Si prega di versare {A} sul conto {I}; per domande chiamare il {P}.",
        "Rechnung\nBetrag: {A}\nZahlbar an: {I}\nKarte: {K}\nAHV: {S}",
        "Meine Nummer ist {P}, die AHV-Nummer {S} und die Karte {K}.",
    };
    constexpr int kTemplateCount = int(sizeof kTemplates / sizeof *kTemplates);
    QList<Text> corpus;
    for (int index = 0; index < count; ++index) {
        // The templates are used in turn: with ten of them, index 12 takes the third. Decoding
        // comes first so that the offsets noted below are UTF-16 units and not bytes.
        const QString pattern = QString::fromUtf8(kTemplates[index % kTemplateCount]);
        QString text;
        QList<Span> spans;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 2] == u'}') {
                QString value;
                PIICategory category = PIICategory::custom;
                switch (pattern[i + 1].unicode()) {
                case u'I': value = generator.iban(); category = PIICategory::iban; break;
                case u'K': value = generator.cardNumber(); category = PIICategory::card; break;
                case u'S':
                    value = generator.socialSecurityNumber();
                    category = PIICategory::idNumber;
                    break;
                case u'P': value = generator.phoneNumber(); category = PIICategory::phone; break;
                // Any letter without a case of its own becomes an amount, so a new kind of
                // placeholder needs a case here.
                default: value = generator.amount(); category = PIICategory::amount; break;
                }
                // Has to come before the value is appended, since the current length of the text
                // is the start of the span.
                spans.append({category, text.size(), value.size()});
                text += value;
                // A placeholder is three units long; the loop's own increment skips the third.
                i += 2;
            } else {
                text += pattern[i];
            }
        }
        corpus.append({QStringLiteral("generated-%1").arg(index), text, spans});
    }
    return corpus;
}

QList<Text> all() { return loadFixture() + generated(18, 200); }

QList<Masked> maskedRanges(const QString& text, const QList<PIIMatch>& matches) {
    QList<std::pair<qsizetype, PIIMatch>> byLength;
    for (const PIIMatch& match : matches) {
        // The rank goes by characters as a reader counts them, while the ranges below are measured
        // in UTF-16 units.
        byLength.append({TextHelpers::characterCount(match.original), match});
    }
    // For equal lengths the detector's order decides which match takes a contested place.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Masked> ranges;
    const auto overlaps = [&](qsizetype start, qsizetype length) {
        return std::any_of(ranges.cbegin(), ranges.cend(), [&](const Masked& m) {
            return start < m.start + m.length && m.start < start + length;
        });
    };
    for (const auto& [length, match] : std::as_const(byLength)) {
        const QString& original = match.original;
        // An empty original would be found at the same position again and again.
        if (original.isEmpty()) continue;
        for (qsizetype from = 0, at; (at = text.indexOf(original, from)) >= 0;) {
            if (overlaps(at, original.size())) {
                // Advances by one unit only, because a free occurrence may start inside the
                // rejected one. With 0 to 3 taken in "aaaaa", the hits of "aa" at 0, 1 and 2
                // collide and the one at 3 is accepted; steps of two would miss it.
                from = at + 1;
                continue;
            }
            ranges.append({match.category, at, original.size()});
            from = at + original.size();
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Masked& a, const Masked& b) { return a.start < b.start; });
    return ranges;
}

Scores score(const QList<Text>& corpus, const Detector& detect) {
    Scores scores;
    for (const Text& entry : corpus) {
        const QList<Masked> masked = maskedRanges(entry.text, detect(entry.text));
        // Per UTF-16 unit: the category masking it (or none) and whether it is labelled.
        std::vector<int> maskedAs(std::size_t(entry.text.size()), -1);
        for (const Masked& range : masked) {
            for (qsizetype i = range.start; i < range.start + range.length; ++i) {
                // The ranges were found in this same text and do not overlap, so the index stays
                // in bounds and no unit is written twice.
                maskedAs[std::size_t(i)] = int(range.category);
            }
        }
        std::vector<bool> labelled(std::size_t(entry.text.size()), false);
        for (const Span& span : entry.spans) {
            CategoryScore& category = scores.byCategory[span.category];
            ++category.labelled;
            bool whole = true;
            for (qsizetype i = span.start; i < span.start + span.length; ++i) {
                labelled[std::size_t(i)] = true;
                // One unit in clear, or masked under another category, is enough to lose the span.
                // Adjacent ranges of the right category may cover it together.
                whole = whole && maskedAs[std::size_t(i)] == int(span.category);
            }
            if (whole) ++category.found;
        }
        for (const Masked& range : masked) {
            CategoryScore& category = scores.byCategory[range.category];
            ++category.predicted;
            // Looser than the test for found: one shared unit is enough, so several ranges can
            // count as correct for the same span. A range that touches only spans of other
            // categories lowers precision.
            const bool hit = std::any_of(entry.spans.cbegin(), entry.spans.cend(), [&](const Span& s) {
                return s.category == range.category && range.start < s.start + s.length &&
                       s.start < range.start + range.length;
            });
            if (hit) ++category.correct;
        }
        const std::vector<bool> starts = characterStarts(entry.text);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // Counts each cluster once, judged by its first unit, so an emoji of several units
            // weighs as much as a letter.
            if (!starts[i]) continue;
            if (labelled[i]) {
                ++scores.personalCharacters;
                // The category does not matter here: a card number masked as a phone number is
                // still hidden.
                if (maskedAs[i] < 0) ++scores.personalInClear;
            } else {
                ++scores.otherCharacters;
                if (maskedAs[i] >= 0) ++scores.otherMasked;
            }
        }
    }
    return scores;
}

}  // namespace PIICorpus

QString PIIGenerator::digits(int count) {
    QString out;
    // Leading zeros are possible, which is why the result is text and not a number.
    for (int i = 0; i < count; ++i) out += QChar(u'0' + number(0, 9));
    return out;
}

namespace {

// ISO 7064 MOD 97-10 check digits for `country` and `bban`.
QString ibanCheckDigits(const QString& country, const QString& bban) {
    // The check digits are computed with "00" in their place and the country moved behind the
    // account part. Letters become two digits, A being 10, so "CH" reads as 1217.
    const QString rearranged = bban + country + QStringLiteral("00");
    int remainder = 0;
    for (const QChar c : rearranged) {
        const QString value =
            c.isDigit() ? QString(c) : QString::number(c.toUpper().unicode() - u'A' + 10);
        // The remainder is carried digit by digit because the whole number, 23 digits for "CH",
        // does not fit an int.
        for (const QChar digit : value) remainder = (remainder * 10 + digit.digitValue()) % 97;
    }
    // The remainder lies between 0 and 96, so the result is 2 to 98 and may need the padding: 95
    // gives "03".
    return QStringLiteral("%1").arg(98 - remainder, 2, 10, QChar(u'0'));
}

// Cuts the text into groups of the given sizes. The last group may be shorter, and spare sizes are
// ignored, but text beyond the sum of the sizes is dropped.
QString grouped(const QString& compact, const QList<int>& sizes, QChar separator) {
    QString out;
    qsizetype at = 0;
    for (const int size : sizes) {
        if (at >= compact.size()) break;
        if (!out.isEmpty()) out += separator;
        out += compact.mid(at, size);
        at += size;
    }
    return out;
}

char luhnCheckDigit(const QString& withoutCheck) {
    int sum = 0;
    bool doubled = true;  // the check digit will be the rightmost, undoubled
    for (qsizetype i = withoutCheck.size() - 1; i >= 0; --i) {
        int value = withoutCheck[i].digitValue();
        if (doubled) {
            value *= 2;
            // Same as adding the two digits of the product: 7 doubles to 14 and counts as 5.
            if (value > 9) value -= 9;
        }
        sum += value;
        doubled = !doubled;
    }
    // The outer modulo turns 10 into 0 when the sum is already a multiple of ten. For "18" the 8
    // counts as 7 and the 1 as 1, so the sum is 8 and the check digit 2.
    return char('0' + (10 - sum % 10) % 10);
}

}  // namespace

QString PIIGenerator::iban() {
    QString country;
    QString bban;
    // The account part has a fixed length per country; with country and check digits the totals
    // are 21, 22 and 20 characters.
    switch (number(0, 2)) {
    case 0: country = QStringLiteral("CH"); bban = digits(17); break;
    case 1: country = QStringLiteral("DE"); bban = digits(18); break;
    default: country = QStringLiteral("AT"); bban = digits(16); break;
    }
    const QString compact = country + ibanCheckDigits(country, bban) + bban;
    if (number(0, 3) == 0) return compact;
    // Nine groups hold up to 36 characters, more than needed here. A "CH" number ends in a group
    // of one, a "DE" number in a group of two.
    return grouped(compact, {4, 4, 4, 4, 4, 4, 4, 4, 4}, u' ');
}

QString PIIGenerator::cardNumber() {
    QString body;
    // Fits the 16 digits of the other cases, whose bodies have 15 before the check digit is added.
    QList<int> groups = {4, 4, 4, 4};
    switch (number(0, 3)) {
    case 0: body = QStringLiteral("4") + digits(14); break;
    case 1: body = QStringLiteral("5") + QString::number(number(1, 5)) + digits(13); break;
    case 2:
        body = (number(0, 1) ? QStringLiteral("34") : QStringLiteral("37")) + digits(12);
        // This body has only 14 digits, so the full number has 15 and needs its own grouping; 4, 6
        // and 5 add up to that.
        groups = {4, 6, 5};
        break;
    default: body = QStringLiteral("6011") + digits(11); break;
    }
    const QString compact = body + QChar(luhnCheckDigit(body));
    switch (number(0, 2)) {
    case 0: return compact;
    case 1: return grouped(compact, groups, u'-');
    default: return grouped(compact, groups, u' ');
    }
}

QString PIIGenerator::socialSecurityNumber() {
    const QString body = QStringLiteral("756") + digits(9);
    int sum = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // Weights alternate 1, 3 from the left, so the fixed prefix always adds 7 + 15 + 6 = 28.
        // The check digit then fills the sum up to a multiple of ten.
        sum += body[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    }
    const QString compact = body + QChar(u'0' + (10 - sum % 10) % 10);
    return grouped(compact, {3, 4, 4, 2}, u'.');
}

QString PIIGenerator::phoneNumber() {
    // Subscriber numbers start with 2-9; area codes are ones in service.
    static const char* const kSwissAreas[] = {"21", "22", "24", "26", "27", "31", "32", "33",
                                              "41", "43", "44", "52", "55", "56", "61", "62",
                                              "71", "81", "91"};
    // Drawn before the switch, so the last two cases use up these numbers too without needing
    // them. Moving it would change the generated texts of a given seed.
    const QString subscriber = QString::number(number(2, 9)) + digits(6);
    // Takes the area without its leading zero, so the same grouping serves the national form with
    // "0" and the international one with "+41 ".
    const auto swissGroups = [](const QString& area, const QString& s) {
        return area + u' ' + s.left(3) + u' ' + s.mid(3, 2) + u' ' + s.mid(5, 2);
    };
    switch (number(0, 5)) {
    // Both bounds are inclusive, so 18 is the last index of the 19 areas and has to change along
    // with the list, here and in the next case.
    case 0: return QStringLiteral("0") + swissGroups(QString::fromUtf8(kSwissAreas[number(0, 18)]), subscriber);
    case 1: return QStringLiteral("+41 ") + swissGroups(QString::fromUtf8(kSwissAreas[number(0, 18)]), subscriber);
    case 2: return QStringLiteral("0") + swissGroups(QStringLiteral("7") + QString::number(number(6, 9)), subscriber);
    case 3: return QStringLiteral("+41 ") + swissGroups(QStringLiteral("7") + QString::number(number(6, 9)), subscriber);
    case 4: return QStringLiteral("+49 30 ") + QString::number(number(2, 9)) + digits(7);
    default: return QStringLiteral("+43 664 ") + QString::number(number(2, 9)) + digits(6);
    }
}

QString PIIGenerator::amount() {
    const int whole = number(1, 99999);
    const int cents = number(0, 99);
    const QString thousands = QString::number(whole);
    const auto withSeparator = [&](QChar separator) {
        QString out;
        for (qsizetype i = 0; i < thousands.size(); ++i) {
            // A separator goes in wherever a multiple of three digits remains: 12345 becomes
            // 12'345 at i = 2. The test for i > 0 keeps 999 from starting with one.
            if (i > 0 && (thousands.size() - i) % 3 == 0) out += separator;
            out += thousands[i];
        }
        return out;
    };
    // Padded to two places, so 5 cents read "05".
    const QString centsText = QStringLiteral("%1").arg(cents, 2, 10, QChar(u'0'));
    switch (number(0, 5)) {
    case 0: return QStringLiteral("CHF ") + withSeparator(u'\'') + u'.' + centsText;
    case 1: return withSeparator(u'\'') + u'.' + centsText + QStringLiteral(" CHF");
    case 2: return QStringLiteral("EUR ") + withSeparator(u'.') + u',' + centsText;
    case 3: return QStringLiteral("€ ") + withSeparator(u'.') + u',' + centsText;
    case 4: return withSeparator(u'.') + u',' + centsText + QStringLiteral(" €");
    default: return QStringLiteral("USD ") + withSeparator(u',') + u'.' + centsText;
    }
}
