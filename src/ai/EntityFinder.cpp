#include "EntityFinder.h"

#include "PhoneNumberLibrary.h"
#include "PhoneNumbers.h"

#include <DateDetector.h>

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The patterns are fixed: one that does not compile is a programming error.
QRegularExpression compiled(const QString& source) {
    QRegularExpression pattern(source, QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid()) {
        qFatal("Tavrin: %s:%d: address pattern does not compile: %s", __FILE__, __LINE__,
               qPrintable(pattern.errorString()));
    }
    return pattern;
}

// A town after its postcode: one word, hyphens inside ("Berlin-Mitte"), "St." or "Bad" before
// it, and the joined forms "Frankfurt am Main", "Freiburg im Breisgau", "Halle (Saale)",
// "Frankfurt a. M.". It ends at a sentence end or a line end: "12043 Berlin. Feld Thomas"
// gives "Berlin".
const QString& townPattern() {
    static const QString town = QStringLiteral(
        R"((?:St\.[ \t]?|Bad[ \t]+)?\p{Lu}[\p{L}'-]*)"
        R"((?:[ \t]+(?:am|an[ \t]der|im|in[ \t]der|bei|ob[ \t]der|ob|vor[ \t]der)[ \t]+\p{Lu}[\p{L}'-]*)"
        R"(|[ \t]+\(\p{Lu}[\p{L}'-]*\)|[ \t]+(?:a|i|v)\.[ \t]?(?:d\.[ \t]?)?\p{Lu}\p{L}{0,3}\.?)?)"
        R"((?![\p{L}\p{N}]))");
    return town;
}

// A postcode and its town, on the same line after a comma or blanks, or at the start of the
// next line.
QString postcodeTownTail(const QString& postcode) {
    return QStringLiteral(R"([ \t]*,?[ \t]*(?:\r?\n[ \t]*)?)") + postcode +
           QStringLiteral(R"([ \t]+)") + townPattern();
}

// A 4- or 5-digit postcode, optionally with "CH-", "D-", "A-", "DE-", "AT-", and its town.
const QString& optionalPostcodeTownTail() {
    static const QString tail =
        QStringLiteral("(?:") +
        postcodeTownTail(QStringLiteral(R"((?:(?:CH|DE|AT|D|A)-)?\d{4,5})")) +
        QStringLiteral(")?");
    return tail;
}

// A house number: "12", "5a", "12 b", "5-7", "12a–14", "3/1".
const QString& houseNumber() {
    static const QString number = QStringLiteral(
        R"([ \t]+\d{1,4}(?:[ \t]?[a-zA-Z](?![\p{L}\p{N}]))?)"
        R"((?:[ \t]?[-–/][ \t]?\d{1,4}[a-zA-Z]?)?(?![\p{L}\p{N}]))");
    return number;
}

// "Bahnhofstrasse 12", "Karl-Marx-Straße 12", "Untere Gasse 3a", "Hauptstr. 5-7", "Zürcher
// Strasse 14", then the optional postcode and town.
const QRegularExpression& germanStreetPattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(
            R"((?<![\p{L}\p{N}]))"
            R"((?:(?:Untere|Obere|Alte|Neue|Hintere|Vordere|Innere|Äussere|Äußere|Kleine|Grosse)"
            R"(|Große|Lange|Hohe|St\.|Sankt)[ \t]+)?)"
            R"((?:\p{Lu}[\p{L}'-]*(?:[Ss]trasse|[Ss]traße|[Ss]tr\.|[Gg]asse|gässli|[Ww]eg|[Pp]latz)"
            R"(|[Aa]llee|[Rr]ing|[Dd]amm|[Uu]fer|[Ss]teig|[Ss]tieg|[Pp]fad|[Gg]raben|[Qq]uai)"
            R"(|[Cc]haussee|[Pp]romenade|[Zz]eile))"
            R"(|(?:\p{Lu}[\p{L}'-]*\.?[ \t]+){1,2}(?:Strasse|Straße|Str\.|Gasse|Weg|Platz|Allee|Ring)"
            R"(|Damm|Ufer|Quai|Graben|Promenade|Chaussee)))") +
        houseNumber() + optionalPostcodeTownTail());
    return pattern;
}

// Street names without a type ending ("Am Markt 5", "An der Alster 12", "Lindenhof 3") count
// only with a postcode of five digits (or four with a country prefix) and a town after them:
// "Seite 3" alone is no address.
const QRegularExpression& germanNamedPlacePattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(
            R"((?<![\p{L}\p{N}]))"
            R"((?:(?:Am|Im|Zum|Zur|Beim|(?:An|Auf|In|Unter|Hinter|Vor|Bei|Über|Zu)[ \t]+de[mnr])[ \t]+)?)"
            R"(\p{Lu}[\p{L}'.-]*+(?:[ \t]+\p{Lu}[\p{L}'.-]*+)?+)") +
        houseNumber() +
        postcodeTownTail(QStringLiteral(R"((?:(?:CH|DE|AT|D|A)-\d{4,5}|\d{5}))")));
    return pattern;
}

// "221B Baker Street", "10 Downing St.", optionally followed by "Springfield, IL 62704" or a
// British postcode ("London SW1A 2AA") on the same or the next line.
const QRegularExpression& englishStreetPattern() {
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"((?<![\p{L}\p{N}])\d{1,5}[A-Za-z]?[ \t]+(?:\p{Lu}[\p{L}'-]*[ \t]+){1,3})"
        R"((?:Street|St\.?|Road|Rd\.?|Avenue|Ave\.?|Lane|Ln\.?|Drive|Dr\.|Boulevard|Blvd\.?|Way)"
        R"(|Place|Pl\.|Court|Ct\.|Square|Terrace|Close|Crescent|Row|Gardens|Parkway|Highway|Hwy\.?)"
        R"(|Circle|Alley|Walk|Mews|Hill)(?![\p{L}\p{N}]))"
        R"((?:[ \t]+(?:N|S|E|W|NE|NW|SE|SW)\.?(?![\p{L}\p{N}]))?)"
        R"((?:[ \t]*,?[ \t]*(?:\r?\n[ \t]*)?\p{Lu}[\p{L}'-]*(?:[ \t]+\p{Lu}[\p{L}'-]*){0,2})"
        R"((?:,?[ \t]+[A-Z]{2})?,?[ \t]+(?:\d{5}(?:-\d{4})?|[A-Z]{1,2}\d[A-Z\d]?[ \t]?\d[A-Z]{2}))"
        R"((?![\p{L}\p{N}]))?)"));
    return pattern;
}

// A line that holds only a postcode and its town ("50667 Köln", "D-50667 Köln", "8001 Zürich,
// Schweiz"): the second line of an address whose street line is not recognised, or an address
// without a street. Group 1 is the postcode.
const QRegularExpression& postcodeTownLinePattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"(^[ \t]*((?:(?:CH|DE|AT|D|A)-)?\d{4,5})[ \t]+)") + townPattern() +
        QStringLiteral(R"((?:[ \t]*,[ \t]*(?:Deutschland|Germany|Schweiz|Switzerland|Österreich)"
                       R"(|Austria))?[ \t]*$)"));
    return pattern;
}

// A line that ends in a house number after one to three words ("Domkloster 4", "Im Hinterhof
// 12a"): the street line above a postcode and town.
const QRegularExpression& houseNumberLinePattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"(^[ \t]*\p{Lu}[\p{L}'.-]*(?:[ \t]+\p{Lu}[\p{L}'.-]*){0,2})") +
        houseNumber() + QStringLiteral(R"([ \t]*$)"));
    return pattern;
}

// "Washington, DC 20500", "Springfield, IL 62704-1234": an American town with its state and
// ZIP code, wherever it stands; "London SW1A 2AA" on a line of its own.
const QRegularExpression& townStateZipPattern() {
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"((?<![\p{L}\p{N}])\p{Lu}[\p{L}'.-]*(?:[ \t]+\p{Lu}[\p{L}'.-]*){0,2},[ \t]*[A-Z]{2})"
        R"([ \t]+\d{5}(?:-\d{4})?(?![\p{L}\p{N}]))"
        R"(|(?m)^[ \t]*\p{Lu}[\p{L}'-]*(?:[ \t]+\p{Lu}[\p{L}'-]*){0,2}[ \t]+)"
        R"([A-Z]{1,2}\d[A-Z\d]?[ \t]?\d[A-Z]{2}[ \t]*$)"));
    return pattern;
}

// "Postfach 1234", "Postfach" or "P.O. Box 77" with the optional postcode and town.
const QRegularExpression& postOfficeBoxPattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\p{L}\p{N}])(?:Postfach(?:[ \t]+\d{1,6})?)"
                       R"(|P\.?[ \t]?O\.?[ \t]?Box[ \t]+\d{1,6})(?![\p{L}\p{N}]))") +
        optionalPostcodeTownTail());
    return pattern;
}

// A "Postfach" alone is no address; it is one with a number or a postcode and town after it.
bool isPlausibleAddress(const QRegularExpressionMatch& match) {
    return match.capturedView(0).trimmed() != u"Postfach";
}

// UTF-16 offset of every UTF-8 byte offset of `text` (and of its end).
std::vector<qsizetype> utf16OffsetsOfBytes(const QString& text, const std::string& utf8) {
    std::vector<qsizetype> offsets(utf8.size() + 1, 0);
    qsizetype byte = 0;
    const qsizetype length = text.size();
    for (qsizetype unit = 0; unit < length;) {
        const char16_t c = text.at(unit).unicode();
        qsizetype units = 1;
        qsizetype bytes = 1;
        if (QChar::isHighSurrogate(c) && unit + 1 < length &&
            QChar::isLowSurrogate(text.at(unit + 1).unicode())) {
            units = 2;
            bytes = 4;
        } else if (c >= 0x800) {
            bytes = 3;
        } else if (c >= 0x80) {
            bytes = 2;
        }
        for (qsizetype b = 0; b < bytes && byte + b < qsizetype(offsets.size()); ++b) {
            offsets[byte + b] = unit;
        }
        byte += bytes;
        unit += units;
    }
    offsets[std::min<qsizetype>(byte, qsizetype(offsets.size()) - 1)] = length;
    return offsets;
}

// libphonenumber re-reads the rest of its text on every candidate, which makes one matcher
// over a long text quadratic. It therefore sees pieces of about kPhoneChunk units, cut where no
// phone number can run across: at a line break, or in an over-long line between two letters
// separated by a blank.
constexpr qsizetype kPhoneChunk = 2048;

// No valid phone number of any country has fewer digits; a piece with fewer is not searched.
constexpr int kFewestPhoneDigits = 3;

bool mayHoldPhoneNumber(QStringView chunk) {
    int digits = 0;
    for (const QChar c : chunk) {
        if (c.isDigit() && ++digits >= kFewestPhoneDigits) return true;
    }
    return false;
}

qsizetype phoneChunkEnd(const QString& text, qsizetype begin) {
    const qsizetype length = text.size();
    if (length - begin <= kPhoneChunk) return length;
    const qsizetype lineBreak = text.indexOf(u'\n', begin + kPhoneChunk / 2);
    if (lineBreak >= 0 && lineBreak < begin + 2 * kPhoneChunk) return lineBreak + 1;
    for (qsizetype at = begin + kPhoneChunk; at + 1 < length && at < begin + 4 * kPhoneChunk; ++at) {
        if (text.at(at).isSpace() && text.at(at - 1).isLetter() && text.at(at + 1).isLetter()) {
            return at + 1;
        }
    }
    return std::min(length, begin + 4 * kPhoneChunk);
}

void findPhoneNumbers(const QString& text, const std::string& region,
                      QList<EntityFinder::Entity>& out) {
    const PhoneNumbers* numbers = PhoneNumberLibrary::instance();
    if (numbers == nullptr) return;
    for (qsizetype begin = 0; begin < text.size();) {
        const qsizetype end = phoneChunkEnd(text, begin);
        const QString chunk = text.mid(begin, end - begin);
        if (!mayHoldPhoneNumber(chunk)) {
            begin = end;
            continue;
        }
        const std::string utf8 = chunk.toStdString();
        const std::vector<qsizetype> offsets = utf16OffsetsOfBytes(chunk, utf8);
        for (const PhoneNumbers::Match& match : numbers->findValid(utf8, region)) {
            const std::size_t last = match.start + match.length;
            if (last > utf8.size()) continue;
            out.append({EntityFinder::Type::phoneNumber, begin + offsets[match.start],
                        offsets[last] - offsets[match.start]});
        }
        begin = end;
    }
}

// Phone numbers as German and English texts write them, whatever the finder's region: a
// leading "+", "0" or "(" and the usual separators ("0171/2345678", "089 / 123 456 - 78",
// "+49 (0)171 2345678", "(030) 1234567", "(555) 123-4567"), or the North American
// "555-123-4567". A candidate does not begin right after a digit and a blank, so a group of an
// IBAN or a card number is never one.
const QRegularExpression& writtenPhonePattern() {
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"((?<![\p{L}\p{N}+/.,:-])(?<!\d[ \t]))"
        R"((?:(?:\+|\(|0)[\d \t/()\-–]{4,24}\d|[2-9]\d{2}([-.])\d{3}\1\d{4})(?![\p{L}\p{N}]))"));
    return pattern;
}

// Day, month and year, which the separators of a phone number can also write.
const QRegularExpression& numericDatePattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"(^(?:\d{1,2}[/\-]\d{1,2}[/\-]\d{2,4}|\d{4}-\d{1,2}-\d{1,2})$)"));
    return pattern;
}

// "(555) 123-4567", "555-123-4567": the North American groups.
const QRegularExpression& northAmericanPattern() {
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"(^(?:\+?1[ \t.-]?)?(?:\(\d{3}\)[ \t]?|\d{3}[-. \t])\d{3}[-. \t]\d{4}$)"));
    return pattern;
}

constexpr const char* kNeighbourRegions[] = {"DE", "AT", "CH"};

// The regions a number without a country code is tried in: the finder's own, then those of the
// German-speaking countries; North American only in its own groups.
// Without the phone-number library every candidate that is no date counts: masking too much
// is the safe side.
bool isWrittenPhoneNumber(const QString& written, const std::string& region) {
    if (numericDatePattern().match(written).hasMatch()) return false;
    const PhoneNumbers* numbers = PhoneNumberLibrary::instance();
    if (numbers == nullptr) return true;
    QString plain = written;
    // The trunk zero after the country code, "+49 (0)171 …", is not dialled from abroad.
    static const QRegularExpression trunkZero(QStringLiteral(R"(\(0\))"));
    if (plain.startsWith(u'+')) plain.remove(trunkZero);
    const std::string number = plain.toStdString();
    if (northAmericanPattern().match(written).hasMatch()) {
        // Fictional and not yet assigned area codes ("555") are still somebody's number.
        return numbers->isPossible(number, "US");
    }
    if (plain.startsWith(u'+')) return numbers->isValid(number, "ZZ");
    if (numbers->isValid(number, region)) return true;
    return std::any_of(std::begin(kNeighbourRegions), std::end(kNeighbourRegions),
                       [&](const char* other) {
                           return other != region && numbers->isValid(number, other);
                       });
}

// The written forms findPhoneNumbers' matcher leaves out; `out` holds the matcher's numbers,
// and a candidate that begins where one of them does is not parsed again. A candidate that is
// no number is tried again without its last group ("0171 2345678 12" gives "0171 2345678").
void findWrittenPhoneNumbers(const QString& text, const std::string& region,
                             QList<EntityFinder::Entity>& out) {
    QSet<qsizetype> known;
    for (const EntityFinder::Entity& entity : std::as_const(out)) {
        if (entity.type == EntityFinder::Type::phoneNumber) known.insert(entity.start);
    }
    QRegularExpressionMatchIterator matches = writtenPhonePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (known.contains(match.capturedStart(0))) continue;
        QStringView candidate = match.capturedView(0);
        for (int tries = 0; tries < 4 && !candidate.isEmpty(); ++tries) {
            if (isWrittenPhoneNumber(candidate.toString(), region)) {
                out.append({EntityFinder::Type::phoneNumber, match.capturedStart(0),
                            candidate.size()});
                break;
            }
            qsizetype cut = candidate.size();
            while (cut > 0 && candidate.at(cut - 1).isDigit()) --cut;
            while (cut > 0 && !candidate.at(cut - 1).isDigit()) --cut;
            candidate = candidate.left(cut);
        }
    }
}

// A run of exactly five digits, or four or five after a country prefix: without one no street
// without a type ending can stand in the text, and its pattern need not run.
bool mayHoldNamedPlace(const QString& text) {
    qsizetype run = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i).isDigit()) {
            ++run;
            continue;
        }
        if (run == 5 || (run == 4 && i >= 6 && text.at(i - 5) == u'-')) return true;
        run = 0;
    }
    return false;
}

// The matches of a street pattern that begin on a line with a digit: a street needs its house
// number on its own line, so lines without one (most of running text) are not searched. A
// match may run on into the next line (postcode and town), never further. `visit` gets the
// start and length in `text`.
void forEachStreetMatch(const QRegularExpression& pattern, const QString& text,
                        const std::function<void(qsizetype, qsizetype)>& visit) {
    qsizetype searchFrom = 0;
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); })) {
            qsizetype nextEnd = lineEnd < text.size() ? text.indexOf(u'\n', lineEnd + 1) : -1;
            if (nextEnd < 0) nextEnd = text.size();
            const qsizetype from = std::max(lineStart, searchFrom);
            const QStringView window = QStringView(text).mid(from, nextEnd - from);
            QRegularExpressionMatchIterator matches = pattern.globalMatch(window);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                if (from + match.capturedStart(0) >= lineEnd) break;
                visit(from + match.capturedStart(0), match.capturedLength(0));
                searchFrom = from + match.capturedEnd(0);
            }
        }
        lineStart = lineEnd + 1;
    }
}

// Postcode-and-town lines, with the street line above them when it ends in a house number. A
// four-digit postcode without a country prefix ("2024 Rückblick" is a heading) counts only
// below such a street line.
void findPostcodeTownLines(const QString& text, QList<EntityFinder::Entity>& out) {
    qsizetype previousStart = -1;
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        if (!line.isEmpty() && line.size() < 80 &&
            std::any_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); })) {
            const QRegularExpressionMatch match = postcodeTownLinePattern().match(line);
            if (match.hasMatch()) {
                const bool plainFourDigits = match.capturedLength(1) == 4;
                const QStringView above =
                    previousStart < 0
                        ? QStringView()
                        : QStringView(text).mid(previousStart, lineStart - 1 - previousStart);
                const QRegularExpressionMatch street = above.isEmpty()
                                                           ? QRegularExpressionMatch()
                                                           : houseNumberLinePattern().match(above);
                if (street.hasMatch()) {
                    const qsizetype start = previousStart + street.capturedStart(0);
                    out.append({EntityFinder::Type::address, start,
                                lineStart + match.capturedEnd(0) - start});
                } else if (!plainFourDigits) {
                    out.append({EntityFinder::Type::address, lineStart + match.capturedStart(0),
                                match.capturedLength(0)});
                }
            }
        }
        previousStart = lineStart;
        lineStart = lineEnd + 1;
    }
}

// A state and ZIP code ("DC 20500") or the inward half of a British postcode ("2AA"): without
// one, no American or British town line stands in the text and its pattern need not run.
bool mayHoldTownStateZip(const QString& text) {
    static const QRegularExpression hint = compiled(
        QStringLiteral(R"([A-Z]{2}[ \t]+\d{5}(?!\d)|\d[A-Z]{2}(?![\p{L}\p{N}]))"));
    return hint.match(text).hasMatch();
}

void findAddresses(const QString& text, QList<EntityFinder::Entity>& out) {
    const auto add = [&](qsizetype start, qsizetype length) {
        out.append({EntityFinder::Type::address, start, length});
    };
    forEachStreetMatch(germanStreetPattern(), text, add);
    if (mayHoldNamedPlace(text)) forEachStreetMatch(germanNamedPlacePattern(), text, add);
    forEachStreetMatch(englishStreetPattern(), text, add);
    findPostcodeTownLines(text, out);
    if (mayHoldTownStateZip(text)) forEachStreetMatch(townStateZipPattern(), text, add);
    // "Postfach" may stand alone on its line, with postcode and town on the next.
    QRegularExpressionMatchIterator boxes = postOfficeBoxPattern().globalMatch(text);
    while (boxes.hasNext()) {
        const QRegularExpressionMatch match = boxes.next();
        if (isPlausibleAddress(match)) add(match.capturedStart(0), match.capturedLength(0));
    }
}

// A region libphonenumber knows; without the library, any two capital letters.
bool isPhoneRegion(const QString& code) {
    if (const PhoneNumbers* numbers = PhoneNumberLibrary::instance()) {
        return numbers->isSupportedRegion(code.toStdString());
    }
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Z]{2}$"));
    return twoLetters.match(code).hasMatch();
}

}  // namespace

EntityFinder::EntityFinder(const QString& phoneRegion) {
    const QString upper = phoneRegion.toUpper();
    m_phoneRegion = isPhoneRegion(upper) ? upper : systemPhoneRegion();
}

EntityFinder::~EntityFinder() = default;

QList<EntityFinder::Entity> EntityFinder::find(const QString& text, Types types) const {
    QList<Entity> all;
    if (types.testFlag(Type::address)) findAddresses(text, all);
    if (types.testFlag(Type::phoneNumber)) {
        // Where both find a number, the one that starts first (the longer at the same start)
        // is kept below.
        findPhoneNumbers(text, m_phoneRegion.toStdString(), all);
        findWrittenPhoneNumbers(text, m_phoneRegion.toStdString(), all);
    }
    if (types.testFlag(Type::date)) {
        // The zone only gives the dates a time; the ranges do not depend on it.
        for (const DateDetector::Found& date : DateDetector::allDates(text, QTimeZone::utc())) {
            all.append({Type::date, date.start, date.length});
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Entity& a, const Entity& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    QList<Entity> entities;
    qsizetype end = 0;
    for (const Entity& entity : std::as_const(all)) {
        if (entity.length <= 0) continue;
        if (!entities.isEmpty() && entity.start < end) continue;
        entities.append(entity);
        end = entity.start + entity.length;
    }
    return entities;
}

QString EntityFinder::systemPhoneRegion() {
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory != QLocale::AnyTerritory) {
        const QString code = QLocale::territoryToCode(territory);
        if (isPhoneRegion(code)) return code;
    }
    return QStringLiteral("CH");
}
