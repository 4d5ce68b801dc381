#include "PIIMasker.h"

#include "EntityFinder.h"

#include <FirstNameLexicon.h>
#include <RecipientDetector.h>
#include <SensitiveContentDetectors.h>
#include <TextHelpers.h>

#include <QRegularExpression>
#include <QSet>

#include <unicode/uchar.h>

#include <algorithm>

namespace {

// The patterns are fixed; one that does not compile is a programming error, reported with the
// line that built it.
QRegularExpression compiledAt(const char* source, int line,
                              QRegularExpression::PatternOptions options =
                                  QRegularExpression::UseUnicodePropertiesOption) {
    QRegularExpression pattern(QString::fromUtf8(source), options);
    if (!pattern.isValid()) {
        qFatal("Tavrin: %s:%d: pattern does not compile: %s", __FILE__, line,
               qPrintable(pattern.errorString()));
    }
    return pattern;
}
#define TAVRIN_PATTERN(source) compiledAt(source, __LINE__)
// For patterns that name their classes (\p{L}, [0-9]) and need no Unicode \w, \d or \b: the
// engine's fast paths for ASCII stay open to them, which matters for label patterns that are
// tried at every letter of a text.
#define TAVRIN_LABEL_PATTERN(source) compiledAt(source, __LINE__, QRegularExpression::NoPatternOption)

// Function-local statics: built on first use, once, even when two threads arrive together.
const QRegularExpression& emailPattern() {
    static const QRegularExpression pattern =
        TAVRIN_PATTERN(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})");
    return pattern;
}

// Upper case only and no checksum: a lower-case IBAN is no IBAN here.
const QRegularExpression& ibanPattern() {
    static const QRegularExpression pattern =
        TAVRIN_PATTERN(R"(\b[A-Z]{2}\d{2}(?:\s?[A-Z0-9]{1,4}){3,8}\b)");
    return pattern;
}

// Each thousands-separator class holds ".", ",", "'" and U+2019; codes in upper case only.
const QRegularExpression& amountPattern() {
    static const QRegularExpression pattern = TAVRIN_PATTERN(
        "(?:(?:€|EUR|CHF|USD|GBP|\\$|£)\\s?\\d{1,3}(?:[.,'’]\\d{3})*(?:[.,]\\d{1,2})?)"
        "|(?:\\d{1,3}(?:[.,'’]\\d{3})*(?:[.,]\\d{1,2})?\\s?(?:€|EUR|CHF|USD|GBP|\\$|£))");
    return pattern;
}

const QRegularExpression& idNumberPattern() {
    static const QRegularExpression pattern = TAVRIN_PATTERN(R"(\b\d[\d.\-\s]{7,30}\d\b)");
    return pattern;
}

// The value after the label of an identification number: "Sozialversicherungsnummer 65 170839
// J 003", "Passnummer: C01X00T47", "Steuer-ID 12 345 678 901", "SSN 123-45-6789". The label in
// any letter case; the value in capitals and digits, in groups separated by one blank, ".", "/"
// or "-".
const QRegularExpression& labelledIdNumberPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}-]))"
        R"((?i:(?:sozialversicherungs|rentenversicherungs|krankenversicherungs|versicherten))"
        R"((?:-?nummer|-?nr\.?)|sv-?(?:nummer|nr\.?)|rv-?(?:nummer|nr\.?))"
        R"(|steuer-?id(?:entifikationsnummer|-?nr\.?)?|steueridentifikationsnummer|steuer-?(?:nummer|nr\.?))"
        R"(|identifikationsnummer|id-?nr\.?|(?:personal)?ausweis(?:-?(?:nummer|nr\.?))?)"
        R"(|(?:reise)?pass-?(?:nummer|nr\.?)|reisepass|führerschein-?(?:nummer|nr\.?)|ahv-?(?:nummer|nr\.?))"
        R"(|passport(?:[ \t]+(?:number|no\.?|#))?|id(?:entity)?(?:[ \t]+card)?(?:[ \t]+(?:number|no\.?|#))?)"
        R"(|ssn|social[ \t]+security(?:[ \t]+(?:number|no\.?))?|national[ \t]+insurance(?:[ \t]+number)?)"
        R"(|tax[ \t]+id|tin|driver'?s[ \t]+licen[cs]e(?:[ \t]+(?:number|no\.?))?))"
        R"([ \t]*(?:\([^)\n]{1,20}\))?[ \t]*[:#]?[ \t]*(?:(?:ist|lautet|is)[ \t]+)?)"
        R"(([A-Z0-9](?:[A-Z0-9]|[ \t./-](?=[A-Z0-9])){3,30})(?![\p{L}\p{N}]))");
    return pattern;
}

// The label of a number that names no person ("Bestellnummer", "Rechnungs-Nr.", "Order no.")
// and its value, group 1 ("4500123987", "RE-2024-118734", "123 456 789").
const QRegularExpression& businessNumberLabelPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}]))"
        R"((?i:(?:bestell|auftrags|rechnungs|artikel|liefer|lieferschein|sendungs|vorgangs|ticket))"
        R"((?:-?nummer|-?nr\.?)|(?:art|best)\.-?nr\.?|(?:order|invoice|item|tracking|reference))"
        R"((?:[ \t]+(?:number|no\.?|#)|[ \t]*#)?|ref\.))"
        R"([ \t]*[:#]?[ \t]*(?:(?:ist|lautet|is)[ \t]+)?)"
        R"(([A-Za-z0-9](?:[A-Za-z0-9]|[./-](?=[A-Za-z0-9])|[ \t](?=\d))*))");
    return pattern;
}

// A currency sign or code right before or right after a number: a price, not an identity.
const QRegularExpression& currencyBeforePattern() {
    static const QRegularExpression pattern = TAVRIN_PATTERN(R"((?:€|EUR|CHF|USD|GBP|\$|£)[ \t]?$)");
    return pattern;
}
const QRegularExpression& currencyAfterPattern() {
    static const QRegularExpression pattern =
        TAVRIN_PATTERN(R"(^(?:,\d{1,2})?[ \t]?(?:€|EUR|CHF|USD|GBP|\$|£|Euro))");
    return pattern;
}

// A birth-date keyword as a word of its own: "dob" is none inside "adobe".
const QRegularExpression& birthdateKeywordPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}])(?i:geburtsdatum|geburtstag|geboren|geb\.|jahrgang|birthdate|birth[ \t]date)"
        R"(|birthday|date[ \t]of[ \t]birth|born|dob|d\.o\.b\.|né[ \t]le|née[ \t]le|nato[ \t]il|nata[ \t]il)(?!\p{L}))");
    return pattern;
}

const QRegularExpression& originLinePattern() {
    static const QRegularExpression pattern = TAVRIN_PATTERN(
        R"((?im)^\s*(?:geburtsort|heimatort|bürgerort|wohnort|aufenthaltsort)"
        R"(|aufenthalts-\s*beziehungsweise\s*heimatort)\s*:\s*(.+?)\s*$)");
    return pattern;
}

// The title may stand on a line of its own above the name (an address block), but the two
// words of a name are on one line: "Sehr geehrte Frau Meier" followed by a line that starts
// with a capital does not make the first word of that line a surname.
const QRegularExpression& salutationPattern() {
    static const QRegularExpression pattern = TAVRIN_PATTERN(
        R"((?:Herr[n]?|Frau|Hr\.|Fr\.|Mr\.|Ms\.|Mrs\.|Monsieur|Madame|Signor[ae]?)\s+)"
        R"((?:(?:Dr\.|Prof\.)\s+)*([A-ZÄÖÜ][\wäöüß'-]+(?:\h[A-ZÄÖÜ][\wäöüß'-]+)?))");
    return pattern;
}

const QRegularExpression& trailingNamePattern() {
    static const QRegularExpression pattern =
        TAVRIN_PATTERN(R"([A-ZÄÖÜ][\wäöüß'-]+(\h[A-ZÄÖÜ][\wäöüß'-]+)?$)");
    return pattern;
}

// Built at every call: it is cheap next to the phone matcher.
QRegularExpression cardPattern() { return TAVRIN_PATTERN(R"([A-Z]{0,2}\d[\d\s-]{10,40}\d)"); }

// Scalars of `text` in order, surrogate pairs joined; `visit` returns false to stop.
template <typename Visit>
void forEachScalar(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            scalar = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (!visit(scalar)) return;
    }
}

char32_t firstScalar(QStringView text) {
    char32_t first = 0;
    forEachScalar(text, [&](char32_t scalar) {
        first = scalar;
        return false;
    });
    return first;
}

bool isNumberScalar(char32_t scalar) {
    return u_getIntPropertyValue(UChar32(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Characters whose first scalar has a numeric type. A numeric scalar never continues a
// character, so counting the scalars counts the characters.
qsizetype numberCharacterCount(QStringView text) {
    qsizetype count = 0;
    forEachScalar(text, [&](char32_t scalar) {
        if (isNumberScalar(scalar)) ++count;
        return true;
    });
    return count;
}

bool beginsWithUppercaseLetter(QStringView text) {
    return !text.isEmpty() && u_isUUppercase(UChar32(firstScalar(text)));
}

// Letters (with the marks that belong to them) and "-" only.
bool isLettersAndHyphens(QStringView text) {
    bool ok = true;
    forEachScalar(text, [&](char32_t scalar) {
        const auto category = u_charType(UChar32(scalar));
        ok = scalar == U'-' || u_isUAlphabetic(UChar32(scalar)) ||
             category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK;
        return ok;
    });
    return ok;
}

bool isKnownFirstName(const QString& word) {
    return FirstNameLexicon::genderForFirstName(word).has_value();
}

QString trimmingCharacters(const QString& text, QStringView characters) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text.at(begin))) ++begin;
    while (end > begin && characters.contains(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

// The result of one detection: the first detector wins, no text twice.
class Accepted {
public:
    void accept(const QString& candidate, PIICategory category) {
        const QString trimmed = candidate.trimmed();
        if (TextHelpers::characterCount(trimmed) < 2) return;
        if (m_seen.contains(trimmed)) return;
        m_seen.insert(trimmed);
        m_matches.append({trimmed, category});
    }

    // True when a text accepted so far contains `text`.
    bool coveredByEarlier(const QString& text) const {
        return std::any_of(m_matches.cbegin(), m_matches.cend(),
                           [&](const PIIMatch& match) { return match.original.contains(text); });
    }

    QList<PIIMatch> take() { return std::move(m_matches); }

private:
    QList<PIIMatch> m_matches;
    QSet<QString> m_seen;
};

template <typename Visit>
void forEachMatch(const QRegularExpression& pattern, const QString& text, Visit visit) {
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) visit(matches.next());
}

// The matches of a pattern whose matches need a digit on their line, searched line by line: a
// line without a digit (most of running text) is skipped. Offsets are those of `text`.
template <typename Visit>
void forEachMatchOnLinesWithDigits(const QRegularExpression& pattern, const QString& text,
                                   Visit visit) {
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); })) {
            QRegularExpressionMatchIterator matches = pattern.globalMatch(line);
            while (matches.hasNext()) visit(matches.next(), lineStart);
        }
        lineStart = lineEnd + 1;
    }
}

bool isTitleWord(const QString& word) {
    return PIIMasker::titleWords().contains(trimmingCharacters(word.toLower(), u"."));
}

// The names found so far, each once whatever its letter case.
class NameList {
public:
    void addCandidate(const QString& raw) {
        QString candidate = trimmingCharacters(raw, u" ,.!");
        for (;;) {
            const qsizetype space = candidate.indexOf(u' ');
            if (space < 0 || !isTitleWord(candidate.left(space))) break;
            candidate = TextHelpers::trimmingSpacesAndTabs(candidate.mid(space + 1));
        }
        if (TextHelpers::characterCount(candidate) < 2) return;
        const QStringList words = candidate.split(u' ', Qt::SkipEmptyParts);
        if (std::all_of(words.cbegin(), words.cend(), isTitleWord)) return;
        const QString folded = candidate.toLower();
        if (m_lowercased.contains(folded)) return;
        m_lowercased.insert(folded);
        m_names.append(candidate);
    }

    QStringList sortedLongestFirst() const {
        QList<std::pair<qsizetype, QString>> byLength;
        byLength.reserve(m_names.size());
        for (const QString& name : m_names) {
            byLength.append({TextHelpers::characterCount(name), name});
        }
        std::stable_sort(byLength.begin(), byLength.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList names;
        names.reserve(byLength.size());
        for (const auto& entry : std::as_const(byLength)) names.append(entry.second);
        return names;
    }

private:
    QStringList m_names;
    QSet<QString> m_lowercased;
};

// A word of the text for the name finder: trimmed of punctuation, where it stands (UTF-16
// offsets of the trimmed word), and whether a colon follows it, which makes it a label
// ("Geburtstag:", "Name:") and never a name.
struct NameToken {
    QString word;
    qsizetype start = 0;
    qsizetype end = 0;
    bool isLabel = false;
};

// Tokens at white space (line breaks included) and ",".
QList<NameToken> nameTokens(const QString& text) {
    static constexpr QStringView kPunctuation = u".,:;!?()\"";
    QList<NameToken> tokens;
    qsizetype start = -1;
    const auto flush = [&](qsizetype end) {
        if (start < 0) return;
        qsizetype begin = start;
        qsizetype finish = end;
        while (begin < finish && kPunctuation.contains(text.at(begin))) ++begin;
        while (finish > begin && kPunctuation.contains(text.at(finish - 1))) --finish;
        const QStringView trailing = QStringView(text).mid(finish, end - finish);
        tokens.append({text.mid(begin, finish - begin), begin, finish, trailing.contains(u':')});
        start = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == u',') {
            flush(i);
        } else if (start < 0) {
            start = i;
        }
    }
    flush(text.size());
    return tokens;
}

// Only blanks and tabs between two words: a first name and a surname stand on one line, with
// nothing between them.
bool onlyBlanksBetween(const QString& text, const NameToken& first, const NameToken& second) {
    if (second.start <= first.end) return false;
    for (qsizetype i = first.end; i < second.start; ++i) {
        const QChar c = text.at(i);
        if (c != u' ' && c != u'\t') return false;
    }
    return true;
}

qsizetype digitsOutside(QStringView text, qsizetype offset,
                        const QList<EntityFinder::Entity>& ranges) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit()) continue;
        const qsizetype at = offset + i;
        const bool inside = std::any_of(ranges.cbegin(), ranges.cend(), [at](const auto& range) {
            return at >= range.start && at < range.start + range.length;
        });
        if (!inside) ++count;
    }
    return count;
}

// Where the values of order, invoice and article numbers stand.
class BusinessNumbers {
public:
    explicit BusinessNumbers(const QString& text) {
        forEachMatchOnLinesWithDigits(
            businessNumberLabelPattern(), text,
            [&](const QRegularExpressionMatch& match, qsizetype lineStart) {
                m_values.append({lineStart + match.capturedStart(1), lineStart + match.capturedEnd(1)});
            });
    }
    // Whether a number found at `offset` is part of such a value.
    bool holds(qsizetype offset) const {
        return std::any_of(m_values.cbegin(), m_values.cend(), [offset](const auto& value) {
            return offset >= value.first && offset < value.second;
        });
    }

private:
    QList<std::pair<qsizetype, qsizetype>> m_values;
};

bool isPrice(const QString& text, const QRegularExpressionMatch& match) {
    const qsizetype start = match.capturedStart(0);
    const qsizetype end = match.capturedEnd(0);
    return currencyBeforePattern().match(QStringView(text).mid(std::max<qsizetype>(0, start - 4),
                                                               std::min<qsizetype>(start, 4)))
               .hasMatch() ||
           currencyAfterPattern().match(QStringView(text).mid(end, 8)).hasMatch();
}

// "123-45-6789 US" gives "123-45-6789": groups of letters alone at the end are words after the
// number, a lone capital inside ("65 170839 J 003") belongs to it.
QString withoutTrailingWords(const QString& value) {
    QString kept = value;
    for (;;) {
        qsizetype gap = kept.size() - 1;
        while (gap >= 0 && !QStringView(u" \t./-").contains(kept.at(gap))) --gap;
        if (gap < 0) return kept;
        const QStringView last = QStringView(kept).mid(gap + 1);
        if (std::any_of(last.begin(), last.end(), [](QChar c) { return c.isDigit(); })) return kept;
        kept.truncate(gap);
    }
}

// A keyword counts for a date when nothing but a few words stand between them on the same
// line, with no sentence end: "Geburtsdatum: 12.03.1980", "Ich bin am 3. März 1985 geboren."
constexpr qsizetype kKeywordReach = 40;

bool endsSentence(QStringView gap) {
    for (qsizetype i = 0; i < gap.size(); ++i) {
        const QChar c = gap.at(i);
        if (TextHelpers::isLineBreak(c.unicode()) || c == u'!' || c == u'?' || c == u';') return true;
        if (c == u'.' && (i + 1 == gap.size() || gap.at(i + 1).isSpace())) return true;
    }
    return false;
}

// Whether a birth-date keyword stands before `dateStart` or after `dateEnd` within
// kKeywordReach, with no sentence end between them.
bool hasBirthdateKeywordNear(QStringView text, qsizetype dateStart, qsizetype dateEnd) {
    const qsizetype from = std::max<qsizetype>(0, dateStart - kKeywordReach);
    QRegularExpressionMatchIterator before =
        birthdateKeywordPattern().globalMatch(text.mid(from, dateStart - from));
    while (before.hasNext()) {
        const qsizetype end = from + before.next().capturedEnd(0);
        if (!endsSentence(text.mid(end, dateStart - end))) return true;
    }
    const QRegularExpressionMatch after =
        birthdateKeywordPattern().match(text.mid(dateEnd, kKeywordReach));
    return after.hasMatch() && !endsSentence(text.mid(dateEnd, after.capturedStart(0)));
}

// The dates among `dates` that a birth-date keyword stands next to, in text order. A date
// without a digit ("Donnerstag") is none.
QStringList birthdatesAmong(const QString& text, const QList<EntityFinder::Entity>& dates) {
    QStringList found;
    const QStringView view(text);
    for (const EntityFinder::Entity& date : dates) {
        if (date.type != EntityFinder::Type::date) continue;
        const QStringView written = view.mid(date.start, date.length);
        if (std::none_of(written.begin(), written.end(), [](QChar c) { return c.isDigit(); })) {
            continue;
        }
        if (hasBirthdateKeywordNear(view, date.start, date.start + date.length)) {
            found.append(written.toString());
        }
    }
    return found;
}

// A word that stands in the text only as a label ("Geburtstag: …", "Name:"), never as a name.
bool standsOnlyAsLabel(const QString& text, const QString& word) {
    bool anyOccurrence = false;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        anyOccurrence = true;
        qsizetype after = at + word.size();
        while (after < text.size() && (text.at(after) == u' ' || text.at(after) == u'\t')) ++after;
        if (after >= text.size() || text.at(after) != u':') return false;
    }
    return anyOccurrence;
}

}  // namespace

const QStringList& PIIMasker::titleWords() {
    static const QStringList words = {
        QStringLiteral("herr"),     QStringLiteral("herrn"),    QStringLiteral("frau"),
        QStringLiteral("hr"),       QStringLiteral("fr"),       QStringLiteral("dr"),
        QStringLiteral("prof"),     QStringLiteral("mr"),       QStringLiteral("ms"),
        QStringLiteral("mrs"),      QStringLiteral("monsieur"), QStringLiteral("madame"),
        QStringLiteral("signor"),   QStringLiteral("signora"),  QStringLiteral("signore"),
    };
    return words;
}

const QStringList& PIIMasker::birthdateKeywords() {
    static const QStringList words = {
        QStringLiteral("geburtsdatum"), QStringLiteral("geburtstag"),  QStringLiteral("geboren"),
        QStringLiteral("geb."),         QStringLiteral("jahrgang"),    QStringLiteral("birthdate"),
        QStringLiteral("birth date"),   QStringLiteral("birthday"),    QStringLiteral("date of birth"),
        QStringLiteral("born"),         QStringLiteral("dob"),         QStringLiteral("d.o.b."),
        QStringLiteral("né le"),        QStringLiteral("née le"),      QStringLiteral("nato il"),
        QStringLiteral("nata il"),
    };
    return words;
}

QList<PIIMatch> PIIMasker::detect(const QString& text, bool includeAmounts) {
    static const EntityFinder finder;
    return detect(text, includeAmounts, finder);
}

QList<PIIMatch> PIIMasker::detect(const QString& text, bool includeAmounts,
                                  const EntityFinder& finder) {
    Accepted accepted;
    const QList<EntityFinder::Entity> dates = finder.find(text, EntityFinder::Type::date);
    const BusinessNumbers business(text);

    forEachMatch(emailPattern(), text, [&](const QRegularExpressionMatch& match) {
        accepted.accept(match.captured(0), PIICategory::email);
    });

    const auto places =
        finder.find(text, EntityFinder::Type::address | EntityFinder::Type::phoneNumber);
    for (const EntityFinder::Entity& entity : places) {
        const QString found = text.mid(entity.start, entity.length);
        if (entity.type == EntityFinder::Type::address) {
            accepted.accept(found, PIICategory::address);
        } else if (entity.type == EntityFinder::Type::phoneNumber &&
                   numberCharacterCount(found) > 6 && !business.holds(entity.start)) {
            accepted.accept(found, PIICategory::phone);
        }
    }

    forEachMatch(ibanPattern(), text, [&](const QRegularExpressionMatch& match) {
        accepted.accept(match.captured(0), PIICategory::iban);
    });

    forEachMatch(cardPattern(), text, [&](const QRegularExpressionMatch& match) {
        const QString found = match.captured(0);
        if (isCardNumber(found)) accepted.accept(found, PIICategory::card);
    });

    if (includeAmounts) {
        forEachMatch(amountPattern(), text, [&](const QRegularExpressionMatch& match) {
            accepted.accept(match.captured(0), PIICategory::amount);
        });
    }

    forEachMatchOnLinesWithDigits(labelledIdNumberPattern(), text,
                                  [&](const QRegularExpressionMatch& match, qsizetype) {
        const QString value = withoutTrailingWords(match.captured(1));
        if (numberCharacterCount(value) >= 2) accepted.accept(value, PIICategory::idNumber);
    });

    // A number inside something found earlier (the digits of an e-mail address, an IBAN, a
    // card number) is not reported again on its own; nor are order numbers, prices and the
    // digits of dates ("01.03.2024 - 15.03.2024", "12.03.2024 10:30").
    forEachMatch(idNumberPattern(), text, [&](const QRegularExpressionMatch& match) {
        const QString found = match.captured(0);
        if (numberCharacterCount(found) > 8 && !accepted.coveredByEarlier(found) &&
            !business.holds(match.capturedStart(0)) && !isPrice(text, match) &&
            digitsOutside(match.capturedView(0), match.capturedStart(0), dates) > 8) {
            accepted.accept(found, PIICategory::idNumber);
        }
    });

    for (const QString& date : birthdatesAmong(text, dates)) {
        accepted.accept(date, PIICategory::birthdate);
    }
    for (const QString& place : findOriginLineValues(text)) {
        accepted.accept(place, PIICategory::address);
    }
    // The recipient recogniser may put a name together from an e-mail address ("anna.meier@…"
    // gives "Anna Meier"): a name that does not stand in the text as written could not be
    // masked, and a warning about it would name what the user cannot find.
    for (const QString& name : findNames(text)) {
        if (text.contains(name)) accepted.accept(name, PIICategory::name);
    }

    return accepted.take();
}

QStringList PIIMasker::findBirthdates(const QString& text, const EntityFinder& finder) {
    return birthdatesAmong(text, finder.find(text, EntityFinder::Type::date));
}

QStringList PIIMasker::findOriginLineValues(const QString& text) {
    QStringList values;
    forEachMatch(originLinePattern(), text, [&](const QRegularExpressionMatch& match) {
        if (match.capturedStart(1) >= 0) values.append(match.captured(1));
    });
    return values;
}

QStringList PIIMasker::findNames(const QString& text) {
    NameList names;

    forEachMatch(salutationPattern(), text, [&](const QRegularExpressionMatch& match) {
        const QRegularExpressionMatch trailing = trailingNamePattern().match(match.captured(0));
        if (trailing.hasMatch()) names.addCandidate(trailing.captured(0));
    });

    const RecipientGuess guess = RecipientDetector(nullptr).detect({text});
    if (guess.firstName) names.addCandidate(*guess.firstName);
    if (guess.lastName) names.addCandidate(*guess.lastName);
    if (guess.firstName && guess.lastName) {
        names.addCandidate(*guess.firstName + u' ' + *guess.lastName);
    }

    const QList<NameToken> tokens = nameTokens(text);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const NameToken& token = tokens.at(i);
        if (token.isLabel || TextHelpers::characterCount(token.word) < 3 ||
            !beginsWithUppercaseLetter(token.word) || !isKnownFirstName(token.word)) {
            continue;
        }
        names.addCandidate(token.word);
        if (i + 1 >= tokens.size()) continue;
        const NameToken& next = tokens.at(i + 1);
        if (!next.isLabel && onlyBlanksBetween(text, token, next) &&
            TextHelpers::characterCount(next.word) >= 2 && beginsWithUppercaseLetter(next.word) &&
            isLettersAndHyphens(next.word) && !isKnownFirstName(next.word)) {
            names.addCandidate(next.word);
            names.addCandidate(token.word + u' ' + next.word);
        }
    }

    QStringList found = names.sortedLongestFirst();
    found.removeIf([&](const QString& name) { return standsOnlyAsLabel(text, name); });
    return found;
}
