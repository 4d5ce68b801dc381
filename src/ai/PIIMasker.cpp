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
QRegularExpression compiledAt(const char* source, int line) {
    QRegularExpression pattern(QString::fromUtf8(source),
                               QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid()) {
        qFatal("Tavrin: %s:%d: pattern does not compile: %s", __FILE__, line,
               qPrintable(pattern.errorString()));
    }
    return pattern;
}
#define TAVRIN_PATTERN(source) compiledAt(source, __LINE__)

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

// Tokens at white space (line breaks included) and ",", trimmed of punctuation.
QStringList nameTokens(const QString& text) {
    QStringList tokens;
    qsizetype start = -1;
    const auto flush = [&](qsizetype end) {
        if (start < 0) return;
        tokens.append(trimmingCharacters(text.mid(start, end - start), u".,:;!?()\""));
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
        QStringLiteral("geburtsdatum"), QStringLiteral("geboren"),
        QStringLiteral("geb."),         QStringLiteral("jahrgang"),
        QStringLiteral("birthdate"),    QStringLiteral("date of birth"),
        QStringLiteral("né le"),        QStringLiteral("nato il"),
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
                   numberCharacterCount(found) > 6) {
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

    // A number inside something found earlier (the digits of an e-mail address, an IBAN, a
    // card number) is not reported again on its own.
    forEachMatch(idNumberPattern(), text, [&](const QRegularExpressionMatch& match) {
        const QString found = match.captured(0);
        if (numberCharacterCount(found) > 8 && !accepted.coveredByEarlier(found)) {
            accepted.accept(found, PIICategory::idNumber);
        }
    });

    for (const QString& date : findBirthdates(text, finder)) {
        accepted.accept(date, PIICategory::birthdate);
    }
    for (const QString& place : findOriginLineValues(text)) {
        accepted.accept(place, PIICategory::address);
    }
    for (const QString& name : findNames(text)) accepted.accept(name, PIICategory::name);

    return accepted.take();
}

QStringList PIIMasker::findBirthdates(const QString& text, const EntityFinder& finder) {
    QStringList dates;
    const auto& keywords = birthdateKeywords();
    for (const EntityFinder::Entity& entity : finder.find(text, EntityFinder::Type::date)) {
        if (entity.type != EntityFinder::Type::date) continue;
        qsizetype lineStart = entity.start;
        while (lineStart > 0 && !TextHelpers::isLineBreak(text.at(lineStart - 1).unicode())) {
            --lineStart;
        }
        if (lineStart == entity.start) continue;
        const QString before =
            TextHelpers::lowercased(text.mid(lineStart, entity.start - lineStart));
        if (std::any_of(keywords.cbegin(), keywords.cend(),
                        [&](const QString& keyword) { return before.contains(keyword); })) {
            dates.append(text.mid(entity.start, entity.length));
        }
    }
    return dates;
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

    const QStringList tokens = nameTokens(text);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens.at(i);
        if (TextHelpers::characterCount(token) < 3 || !beginsWithUppercaseLetter(token) ||
            !isKnownFirstName(token)) {
            continue;
        }
        names.addCandidate(token);
        if (i + 1 >= tokens.size()) continue;
        const QString& next = tokens.at(i + 1);
        if (TextHelpers::characterCount(next) >= 2 && beginsWithUppercaseLetter(next) &&
            isLettersAndHyphens(next) && !isKnownFirstName(next)) {
            names.addCandidate(next);
            names.addCandidate(token + u' ' + next);
        }
    }

    return names.sortedLongestFirst();
}
