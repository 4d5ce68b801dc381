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

// An address written so that machines miss it: "anna (at) example.de", "sam [at] example [dot]
// com", "anna{ät}example.de". The "at" stands in brackets; the dots may too.
const QRegularExpression& writtenOutEmailPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![A-Za-z0-9._%+-])[A-Za-z0-9._%+-]+[ \t]*[([{][ \t]*(?i:at|ät|@)[ \t]*[)\]}][ \t]*)"
        R"([A-Za-z0-9-]+(?:(?:[ \t]*[([{][ \t]*(?i:dot|punkt)[ \t]*[)\]}][ \t]*|\.)[A-Za-z0-9-]+)*)"
        R"((?:[ \t]*[([{][ \t]*(?i:dot|punkt)[ \t]*[)\]}][ \t]*|\.)[A-Za-z]{2,}(?![A-Za-z0-9]))");
    return pattern;
}

// The bracketed "at" that such an address needs: without one (nearly every text) the address
// pattern, which would try every word, need not run.
const QRegularExpression& bracketedAtPattern() {
    static const QRegularExpression pattern =
        TAVRIN_LABEL_PATTERN(R"([([{][ \t]*(?i:at|ät|@)[ \t]*[)\]}])");
    return pattern;
}

// A British National Insurance number: two letters, three pairs of digits, a letter A to D
// ("QQ 12 34 56 C", "QQ123456C").
const QRegularExpression& nationalInsurancePattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}])[A-Z]{2}[ \t]?[0-9]{2}[ \t]?[0-9]{2}[ \t]?[0-9]{2}[ \t]?[A-D](?![\p{L}\p{N}]))");
    return pattern;
}

// A German number plate: district, "-", one or two letters, the number ("L-JO 1985",
// "B-MW 123E"). Written with blanks only ("L JO 1985") it is too close to other codes.
const QRegularExpression& numberPlatePattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}-])[A-ZÄÖÜ]{1,3}-[A-Z]{1,2}[ \t]?[1-9][0-9]{0,3}[EH]?(?![\p{L}\p{N}-]))");
    return pattern;
}

// The number after an account label ("Konto 12345678", "Kontonummer: 1234 5678 90", "Kto.-Nr.
// 0123456", "account number is 87654321"), group 1. Whether it is certain is the digit count's.
const QRegularExpression& accountNumberPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}]))"
        R"((?i:(?:bank|giro|spar)?konto(?:-?nummer|-?nr\.?)?|kto\.?(?:-?nr\.?)?)"
        R"(|(?:bank[ \t]+)?account(?:[ \t]+(?:number|no\.?|#))?|acct\.?(?:[ \t]+(?:number|no\.?|#))?))"
        R"([ \t]*[:#]?[ \t]*(?:(?i:ist|lautet|is|nr\.?|no\.?)[ \t]*:?[ \t]*)?)"
        R"(([0-9](?:[0-9]|[ \t./-](?=[0-9])){3,30})(?![\p{L}\p{N}]))");
    return pattern;
}

// The number after the label of a number that may name a person but need not ("Kundennummer
// 48213", "Mitglieds-Nr. 7731", "customer ID 5521"), group 1.
const QRegularExpression& personalNumberLabelPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}]))"
        R"((?i:(?:kunden|mitglieds|versicherungs|vertrags|personal|matrikel|patienten|mandanten))"
        R"((?:-?nummer|-?nr\.?)|(?:customer|member|membership|policy|patient|employee|student))"
        R"((?:[ \t]+(?:number|no\.?|id|#))|id|user[ \t]?id))"
        R"([ \t]*[:#]?[ \t]*(?:(?i:ist|lautet|is)[ \t]+)?)"
        R"(([A-Z0-9](?:[A-Z0-9]|[ \t./-](?=[A-Z0-9])){2,30})(?![\p{L}\p{N}]))");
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
        R"((?im)^\s*(?:geburtsort|heimatort|bürgerort|wohnort|aufenthaltsort|place[ \t]+of[ \t]+birth)"
        R"(|birthplace)"
        R"(|aufenthalts-\s*beziehungsweise\s*heimatort)\s*:\s*(.+?)\s*$)");
    return pattern;
}

// A town as names of places are written: up to three capitalised words, with the joining words
// of German and English place names ("Frankfurt am Main", "Stratford-upon-Avon", "New York").
#define TAVRIN_PLACE R"(\p{Lu}[\p{L}'’-]*(?:[ \t]+(?:(?:am|an[ \t]der|im|in[ \t]der|bei|upon|on)[ \t]+)?\p{Lu}[\p{L}'’-]*){0,2})"

// The birthplace: "geboren in Dresden", "geb. 1985 in Köln", "born on 12 March 1980 in Leeds",
// "in Dresden geboren" (group 1 or 2). Between the keyword and its "in" a few words of the same
// clause (a date), never another "in"; the place is capitalised.
const QRegularExpression& birthplacePattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}])(?i:geboren|geb\.|born)(?:[ \t]+(?:(?!(?<!\p{L})(?i:in)[ \t])[^\n.!?;,]|\.(?=\S)){1,40}?)??)"
        R"([ \t]+(?i:in)[ \t]+()" TAVRIN_PLACE R"()(?![\p{L}\p{N}]))"
        R"(|(?<![\p{L}\p{N}])(?i:in)[ \t]+()" TAVRIN_PLACE R"()[ \t]+(?i:geboren)(?!\p{L}))");
    return pattern;
}

// A keyword of birth or origin, after which a capitalised word is probably a place: "geboren",
// "aufgewachsen", "stamme aus", "Herkunft", "born", "grew up", "originally from", ...
const QRegularExpression& originKeywordPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}])(?i:geboren|geb\.|aufgewachsen|(?:stamm(?:e|st|t|en)|komme))"
        R"([ \t]+(?:ursprünglich[ \t]+)?aus|herkunft|heimat(?:stadt|land|ort)?|staatsangehörigkeit)"
        R"(|nationalität|born|grew[ \t]+up|raised[ \t]+in|originally|hail(?:s)?[ \t]+from)"
        R"(|(?:come|comes)[ \t]+from|native[ \t]+of|hometown|home[ \t]+town|nationality|citizenship)"
        R"()(?!\p{L}))");
    return pattern;
}

// A capitalised place right after a preposition or a colon: group 1.
const QRegularExpression& placeAfterPrepositionPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?:^[ \t]*(?:(?i:ist|is|war|was)[ \t]+)?|(?<![\p{L}\p{N}])(?i:in|im|aus|von|bei|nahe|um|near|from|of))"
        R"([ \t]+|:[ \t]*))"
        R"(()" TAVRIN_PLACE R"()(?![\p{L}\p{N}]))");
    return pattern;
}

// The writer introducing themselves: "Mein Name ist …", "Ich heiße …", "My name is …" (group 1
// is surely a name), "Ich bin …", "Hier ist …", "I'm …", "I am …" (group 2: a name only where
// the words after it look like one). One or two capitalised words, a title before them allowed.
const QRegularExpression& introductionPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?<![\p{L}\p{N}])(?:(?i:mein[ \t]+name[ \t]+ist|ich[ \t]+hei(?:ß|ss)e|my[ \t]+name[ \t]+is)"
        R"(|my[ \t]+name['’]s|call[ \t]+me)[ \t]+((?:(?:Herr|Frau|Dr\.|Prof\.|Mr\.|Ms\.|Mrs\.)[ \t]+)*)"
        R"(\p{Lu}[\p{L}'’-]+(?:[ \t]+\p{Lu}[\p{L}'’-]+)?))"
        R"(|(?i:ich[ \t]+bin|hier[ \t]+ist|hier[ \t]+spricht|i['’]m|i[ \t]+am)[ \t]+)"
        R"(((?:(?:Herr|Frau|Dr\.|Prof\.|Mr\.|Ms\.|Mrs\.)[ \t]+)*\p{Lu}[\p{L}'’-]+(?:[ \t]+\p{Lu}[\p{L}'’-]+)?)))"
        R"((?![\p{L}\p{N}'’-]))");
    return pattern;
}

// After an introduction's words: the end of a clause, or a word that goes on the sentence.
const QRegularExpression& clauseEndPattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"(^(?:[ \t]*(?:[,.;:!?)\n]|$)|[ \t]+(?i:und|aus|von|vom|from|and|here|hier|mit|with)(?!\p{L})))");
    return pattern;
}

// A name after its label, also surname first: "Name: Müller, Hans", "Nachname: Okonkwo",
// "Full name: Smith, John". Group 1 the first word, group 2 the words after a comma, group 3
// the words after a blank. The name ends the line or a remark follows it: "Name: Müller, Hans
// (mein Mitbewohner)", "…, Hans; er zieht mit ein", "…, Hans. Er zieht mit ein".
const QRegularExpression& labelledNamePattern() {
    static const QRegularExpression pattern = TAVRIN_LABEL_PATTERN(
        R"((?m)^[ \t]*(?i:(?:vollständiger[ \t]+|voller[ \t]+)?name|vorname|nachname|familienname)"
        R"(|nachname,[ \t]*vorname|vor-[ \t]*und[ \t]*(?:zu|nach)name|full[ \t]+name|first[ \t]+name)"
        R"(|last[ \t]+name|surname|given[ \t]+names?)[ \t]*:[ \t]*)"
        R"((\p{Lu}[\p{L}'’-]+)(?:[ \t]*,[ \t]*(\p{Lu}[\p{L}'’-]+(?:[ \t]+\p{Lu}[\p{L}'’-]+)?))"
        R"(|((?:[ \t]+\p{Lu}[\p{L}'’-]+){1,2}))?[ \t]*(?=$|[(;,]|[.!?](?:[ \t]|$)))");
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

// First names that are also everyday words ("Will you …", "Line two", "Mark the date",
// "Roman", "Wolf"). At the start of a sentence or line their capital says nothing, so there
// they are names only beside a surname or on a line of their own (a signature).
bool isAlsoAnEverydayWord(const QString& word) {
    static const QSet<QString> words = {
        QStringLiteral("bill"),  QStringLiteral("can"),  QStringLiteral("line"),
        QStringLiteral("mark"),  QStringLiteral("roman"), QStringLiteral("till"),
        QStringLiteral("will"),  QStringLiteral("wolf"),
    };
    return words.contains(word.toLower());
}

// Whether the word at `start` opens a sentence or a line: only blanks before it back to the
// text's start, a line break or a sentence end.
bool opensSentence(const QString& text, qsizetype start) {
    qsizetype i = start;
    while (i > 0 && (text.at(i - 1) == u' ' || text.at(i - 1) == u'\t')) --i;
    if (i == 0) return true;
    const QChar before = text.at(i - 1);
    return TextHelpers::isLineBreak(before.unicode()) || before == u'.' || before == u'!' ||
           before == u'?';
}

// Whether nothing but blanks and punctuation stands on the word's line besides the word.
bool standsAloneOnLine(const QString& text, const NameToken& token) {
    const auto onlyPunctuation = [](QStringView part) {
        for (const QChar c : part) {
            if (!c.isSpace() && !c.isPunct()) return false;
        }
        return true;
    };
    const auto breaksLine = [&](qsizetype at) {
        return TextHelpers::isLineBreak(text.at(at).unicode());
    };
    qsizetype lineStart = token.start;
    while (lineStart > 0 && !breaksLine(lineStart - 1)) --lineStart;
    qsizetype lineEnd = token.end;
    while (lineEnd < text.size() && !breaksLine(lineEnd)) ++lineEnd;
    return onlyPunctuation(QStringView(text).mid(lineStart, token.start - lineStart)) &&
           onlyPunctuation(QStringView(text).mid(token.end, lineEnd - token.end));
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

bool isPriceAt(const QString& text, qsizetype start, qsizetype end) {
    return currencyBeforePattern()
               .match(QStringView(text).mid(std::max<qsizetype>(0, start - 4),
                                            std::min<qsizetype>(start, 4)))
               .hasMatch() ||
           currencyAfterPattern().match(QStringView(text).mid(end, 8)).hasMatch();
}

// An account number as found, where it stands and how many digits it has.
struct AccountNumber {
    QString value;
    qsizetype digits = 0;
};

// The numbers after account labels, prices left out.
QList<AccountNumber> accountNumbers(const QString& text) {
    QList<AccountNumber> found;
    forEachMatchOnLinesWithDigits(accountNumberPattern(), text,
                                  [&](const QRegularExpressionMatch& match, qsizetype lineStart) {
        if (isPriceAt(text, lineStart + match.capturedStart(1), lineStart + match.capturedEnd(1))) {
            return;
        }
        found.append({match.captured(1), numberCharacterCount(match.capturedView(1))});
    });
    return found;
}

// Fewer digits than this after an account label may be a short reference: a warning, not a
// mask.
constexpr qsizetype kAccountDigits = 8;

// Month and day names, which follow "in" and "on" as often as places do.
bool isCalendarWord(const QString& word) {
    static const QSet<QString> words = {
        QStringLiteral("januar"),   QStringLiteral("jänner"),   QStringLiteral("februar"),
        QStringLiteral("märz"),     QStringLiteral("april"),    QStringLiteral("mai"),
        QStringLiteral("juni"),     QStringLiteral("juli"),     QStringLiteral("august"),
        QStringLiteral("september"), QStringLiteral("oktober"), QStringLiteral("november"),
        QStringLiteral("dezember"), QStringLiteral("january"),  QStringLiteral("february"),
        QStringLiteral("march"),    QStringLiteral("may"),      QStringLiteral("june"),
        QStringLiteral("july"),     QStringLiteral("october"),  QStringLiteral("december"),
        QStringLiteral("montag"),   QStringLiteral("dienstag"), QStringLiteral("mittwoch"),
        QStringLiteral("donnerstag"), QStringLiteral("freitag"), QStringLiteral("samstag"),
        QStringLiteral("sonntag"),  QStringLiteral("monday"),   QStringLiteral("tuesday"),
        QStringLiteral("wednesday"), QStringLiteral("thursday"), QStringLiteral("friday"),
        QStringLiteral("saturday"), QStringLiteral("sunday"),   QStringLiteral("jahr"),
        QStringLiteral("year"),
    };
    return words.contains(word.section(u' ', 0, 0).toLower());
}

// How far after a keyword of birth or origin a place is looked for, within its clause.
constexpr qsizetype kPlaceReach = 60;

// Where the clause that starts at `from` ends: a line break, a comma or a sentence end.
qsizetype clauseEndWithin(QStringView text, qsizetype from, qsizetype reach) {
    const qsizetype limit = std::min(text.size(), from + reach);
    for (qsizetype i = from; i < limit; ++i) {
        const QChar c = text.at(i);
        if (TextHelpers::isLineBreak(c.unicode()) || c == u'!' || c == u'?' || c == u';' ||
            c == u',') {
            return i;
        }
        if (c == u'.' && (i + 1 == text.size() || text.at(i + 1).isSpace())) return i;
    }
    return limit;
}

// "Ich bin …", "I'm …": the words are a name when the first is a known first name, or (in
// English, where nouns are not capitalised) when they do not look like a nationality; in
// German two capitalised words that end the clause ("Ich bin Jolanda Brenninkmeyer und …").
bool introducesName(const QString& introducer, const QString& words, QStringView after) {
    const QStringList parts = words.split(u' ', Qt::SkipEmptyParts);
    QStringList plain;
    for (const QString& part : parts) {
        if (!isTitleWord(part)) plain.append(part);
    }
    if (plain.isEmpty()) return false;
    if (plain.size() < parts.size()) return true;  // "Ich bin Frau Okonkwo"
    if (isKnownFirstName(plain.first())) return true;
    const bool clauseEnds = clauseEndPattern().match(after).hasMatch();
    const QString lead = introducer.toLower();
    if (lead.startsWith(u'i') && !lead.startsWith(u"ich")) {
        static const QRegularExpression nationality(QStringLiteral("(?:ish|ian|ese|ch|an|i)$"));
        return clauseEnds && (plain.size() == 2 || !nationality.match(plain.first()).hasMatch());
    }
    return clauseEnds && plain.size() == 2;
}

// A closing before the name on a signature line ("LG", "Viele Grüße,", "Cheers").
const QRegularExpression& signatureClosingPattern() {
    static const QRegularExpression pattern = TAVRIN_PATTERN(
        R"(^(?i:(?:liebe|viele|beste|herzliche|schöne)\s+grü(?:ß|ss)e|lg|vg|mfg|gru(?:ß|ss)|grü(?:ß|ss)e)"
        R"(|cheers|thanks|best|regards|bye|ciao|tschüss)\s*[,!.]?\s+)");
    return pattern;
}

// Names that stand in another letter case on a signature line of their own ("lena", "LENA
// VOGT", "lg lena"): the writer's own name as typed at the end. Only whole lines, as a
// lower-case first name is often a word as well ("will", "mark").
QStringList signatureCaseVariants(const QString& text, const QStringList& names) {
    QStringList variants;
    if (names.isEmpty()) return variants;
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        QString line = text.mid(lineStart, lineEnd - lineStart).trimmed();
        lineStart = lineEnd + 1;
        if (line.isEmpty() || line.size() > 60) continue;
        const QRegularExpressionMatch closing = signatureClosingPattern().match(line);
        if (closing.hasMatch()) line = line.mid(closing.capturedEnd(0));
        line = trimmingCharacters(line, u" \t-–—,.!");
        if (line.size() < 3) continue;
        for (const QString& name : names) {
            if (line != name && line.compare(name, Qt::CaseInsensitive) == 0 &&
                !variants.contains(line)) {
                variants.append(line);
            }
        }
    }
    return variants;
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
    if (bracketedAtPattern().match(text).hasMatch()) {
        forEachMatch(writtenOutEmailPattern(), text, [&](const QRegularExpressionMatch& match) {
            accepted.accept(match.captured(0), PIICategory::email);
        });
    }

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

    forEachMatchOnLinesWithDigits(nationalInsurancePattern(), text,
                                  [&](const QRegularExpressionMatch& match, qsizetype) {
        accepted.accept(match.captured(0), PIICategory::idNumber);
    });
    forEachMatchOnLinesWithDigits(numberPlatePattern(), text,
                                  [&](const QRegularExpressionMatch& match, qsizetype) {
        accepted.accept(match.captured(0), PIICategory::idNumber);
    });
    for (const AccountNumber& account : accountNumbers(text)) {
        if (account.digits >= kAccountDigits && !accepted.coveredByEarlier(account.value)) {
            accepted.accept(account.value, PIICategory::idNumber);
        }
    }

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
    for (const QString& place : findBirthplaces(text)) {
        accepted.accept(place, PIICategory::address);
    }
    // The recipient recogniser may put a name together from an e-mail address ("anna.meier@…"
    // gives "Anna Meier"): a name that does not stand in the text as written could not be
    // masked, and a warning about it would name what the user cannot find.
    QStringList names = findNames(text);
    names.removeIf([&](const QString& name) { return !text.contains(name); });
    for (const QString& name : std::as_const(names)) accepted.accept(name, PIICategory::name);
    for (const QString& name : signatureCaseVariants(text, names)) {
        accepted.accept(name, PIICategory::name);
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

QStringList PIIMasker::findBirthplaces(const QString& text) {
    QStringList places;
    forEachMatch(birthplacePattern(), text, [&](const QRegularExpressionMatch& match) {
        const QString place = match.captured(match.capturedStart(1) >= 0 ? 1 : 2);
        if (!isCalendarWord(place)) places.append(place);
    });
    return places;
}

QList<PIIMatch> PIIMasker::findLikely(const QString& text) {
    Accepted likely;
    forEachMatch(originKeywordPattern(), text, [&](const QRegularExpressionMatch& keyword) {
        const qsizetype from = keyword.capturedEnd(0);
        const qsizetype to = clauseEndWithin(text, from, kPlaceReach);
        QRegularExpressionMatchIterator places =
            placeAfterPrepositionPattern().globalMatch(QStringView(text).mid(from, to - from));
        while (places.hasNext()) {
            const QString place = places.next().captured(1);
            if (!isCalendarWord(place)) likely.accept(place, PIICategory::address);
        }
    });
    for (const AccountNumber& account : accountNumbers(text)) {
        if (account.digits < kAccountDigits) likely.accept(account.value, PIICategory::idNumber);
    }
    forEachMatchOnLinesWithDigits(personalNumberLabelPattern(), text,
                                  [&](const QRegularExpressionMatch& match, qsizetype) {
        const QString value = withoutTrailingWords(match.captured(1));
        if (numberCharacterCount(value) >= 3) likely.accept(value, PIICategory::idNumber);
    });
    return likely.take();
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

    forEachMatch(introductionPattern(), text, [&](const QRegularExpressionMatch& match) {
        const bool sure = match.capturedStart(1) >= 0;
        const int group = sure ? 1 : 2;
        const QString words = match.captured(group);
        if (!sure && !introducesName(match.captured(0).left(match.capturedStart(2) -
                                                             match.capturedStart(0)),
                                     words, QStringView(text).mid(match.capturedEnd(0)))) {
            return;
        }
        names.addCandidate(words);
        const QStringList parts = words.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() >= 2 && !isTitleWord(parts.at(parts.size() - 2))) {
            names.addCandidate(parts.at(parts.size() - 2));
            names.addCandidate(parts.last());
        }
    });

    forEachMatch(labelledNamePattern(), text, [&](const QRegularExpressionMatch& match) {
        const QString first = match.captured(1);
        if (match.capturedStart(2) >= 0) {
            // Surname first: "Müller, Hans".
            const qsizetype start = match.capturedStart(1);
            names.addCandidate(text.mid(start, match.capturedEnd(2) - start));
            names.addCandidate(first);
            names.addCandidate(match.captured(2));
        } else if (match.capturedStart(3) >= 0) {
            const QString rest = match.captured(3).simplified();
            names.addCandidate(first + u' ' + rest);
            names.addCandidate(first);
            names.addCandidate(rest);
        } else {
            names.addCandidate(first);
        }
    });

    const QList<NameToken> tokens = nameTokens(text);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const NameToken& token = tokens.at(i);
        if (token.isLabel || TextHelpers::characterCount(token.word) < 3 ||
            !beginsWithUppercaseLetter(token.word) || !isKnownFirstName(token.word)) {
            continue;
        }
        const NameToken* next = i + 1 < tokens.size() ? &tokens.at(i + 1) : nullptr;
        const bool surnameFollows =
            next != nullptr && !next->isLabel && onlyBlanksBetween(text, token, *next) &&
            TextHelpers::characterCount(next->word) >= 2 && beginsWithUppercaseLetter(next->word) &&
            isLettersAndHyphens(next->word) && !isKnownFirstName(next->word);
        if (!surnameFollows && isAlsoAnEverydayWord(token.word) &&
            opensSentence(text, token.start) && !standsAloneOnLine(text, token)) {
            continue;
        }
        names.addCandidate(token.word);
        if (surnameFollows) {
            names.addCandidate(next->word);
            names.addCandidate(token.word + u' ' + next->word);
        }
    }

    QStringList found = names.sortedLongestFirst();
    found.removeIf([&](const QString& name) { return standsOnlyAsLabel(text, name); });
    return found;
}
