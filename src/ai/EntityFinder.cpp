#include "EntityFinder.h"

#include <DateDetector.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// The patterns are fixed: one that does not compile is a programming error.
QRegularExpression compiled(const QString& source) {
    QRegularExpression pattern(source, QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid()) {
        qFatal("Tavrin: %s:%d: address pattern does not compile: %s", __FILE__, __LINE__,
               qPrintable(pattern.errorString()));
    }
    return pattern;
}

// A 4- or 5-digit postcode (optionally "CH-", "D-", "A-", "DE-", "AT-") and a town of up to
// three words ("Frankfurt am Main", "St. Gallen"), on the same line after a comma or blanks,
// or at the start of the next line.
const QString& postcodeTownTail() {
    static const QString tail = QStringLiteral(
        R"((?:[ \t]*,?[ \t]*(?:\r?\n[ \t]*)?(?:(?:CH|DE|AT|D|A)-)?\d{4,5}[ \t]+)"
        R"(\p{Lu}[\p{L}'-]*(?:\.(?=[ \t]+\p{Lu}))?)"
        R"((?:[ \t]+(?:am|an[ \t]der|im|bei|ob|\p{Lu}[\p{L}'-]*)){0,2}(?![\p{L}\p{N}]))?)");
    return tail;
}

// "Bahnhofstrasse 12", "Untere Gasse 3a", "Hauptstr. 5-7", "Zürcher Strasse 14", then the
// optional postcode and town.
const QRegularExpression& germanStreetPattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(
            R"((?<![\p{L}\p{N}]))"
            R"((?:(?:Untere|Obere|Alte|Neue|Hintere|Vordere|Innere|Äussere|Äußere|Kleine|Grosse)"
            R"(|Große|Lange|Hohe|St\.|Sankt)[ \t]+)?)"
            R"((?:\p{Lu}[\p{L}'-]*(?:strasse|straße|str\.|gasse|gässli|weg|platz|allee|ring|damm)"
            R"(|ufer|steig|stieg|pfad|graben|quai|chaussee|promenade|zeile))"
            R"(|(?:\p{Lu}[\p{L}'-]*\.?[ \t]+){1,2}(?:Strasse|Straße|Str\.|Gasse|Weg|Platz|Allee|Ring)"
            R"(|Damm|Ufer|Quai|Graben|Promenade)))"
            R"([ \t]+\d{1,4}(?:[ \t]?[a-zA-Z](?![\p{L}\p{N}]))?(?:[ \t]?[-/][ \t]?\d{1,4}[a-zA-Z]?)?)"
            R"((?![\p{L}\p{N}]))") +
        postcodeTownTail());
    return pattern;
}

// "221B Baker Street", "10 Downing St.", optionally followed by "Springfield, IL 62704" or a
// British postcode ("London SW1A 2AA") on the same or the next line.
const QRegularExpression& englishStreetPattern() {
    static const QRegularExpression pattern = compiled(QStringLiteral(
        R"((?<![\p{L}\p{N}])\d{1,5}[A-Za-z]?[ \t]+(?:\p{Lu}[\p{L}'-]*[ \t]+){1,3})"
        R"((?:Street|St\.|Road|Rd\.|Avenue|Ave\.|Lane|Ln\.|Drive|Boulevard|Blvd\.|Way|Place)"
        R"(|Court|Square|Terrace|Close|Crescent|Row|Gardens|Parkway)(?![\p{L}\p{N}]))"
        R"((?:[ \t]*,?[ \t]*(?:\r?\n[ \t]*)?\p{Lu}[\p{L}'-]*(?:[ \t]+\p{Lu}[\p{L}'-]*){0,2})"
        R"((?:,?[ \t]+[A-Z]{2})?,?[ \t]+(?:\d{5}(?:-\d{4})?|[A-Z]{1,2}\d[A-Z\d]?[ \t]?\d[A-Z]{2}))"
        R"((?![\p{L}\p{N}]))?)"));
    return pattern;
}

// "Postfach 1234", "Postfach" or "P.O. Box 77" with the optional postcode and town.
const QRegularExpression& postOfficeBoxPattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\p{L}\p{N}])(?:Postfach(?:[ \t]+\d{1,6})?)"
                       R"(|P\.?[ \t]?O\.?[ \t]?Box[ \t]+\d{1,6})(?![\p{L}\p{N}]))") +
        postcodeTownTail());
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
    for (qsizetype begin = 0; begin < text.size();) {
        const qsizetype end = phoneChunkEnd(text, begin);
        const QString chunk = text.mid(begin, end - begin);
        if (!mayHoldPhoneNumber(chunk)) {
            begin = end;
            continue;
        }
        const std::string utf8 = chunk.toStdString();
        const std::vector<qsizetype> offsets = utf16OffsetsOfBytes(chunk, utf8);
        PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), utf8, region,
                                   PhoneNumberMatcher::VALID, std::numeric_limits<int>::max());
        PhoneNumberMatch match;
        while (matcher.HasNext()) {
            if (!matcher.Next(&match)) break;
            const std::size_t first = std::size_t(match.start());
            const std::size_t last = first + std::size_t(match.length());
            if (last > utf8.size()) continue;
            out.append({EntityFinder::Type::phoneNumber, begin + offsets[first],
                        offsets[last] - offsets[first]});
        }
        begin = end;
    }
}

void findAddresses(const QString& text, QList<EntityFinder::Entity>& out) {
    for (const QRegularExpression* pattern :
         {&germanStreetPattern(), &englishStreetPattern(), &postOfficeBoxPattern()}) {
        QRegularExpressionMatchIterator matches = pattern->globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (!isPlausibleAddress(match)) continue;
            out.append({EntityFinder::Type::address, match.capturedStart(0),
                        match.capturedLength(0)});
        }
    }
}

}  // namespace

EntityFinder::EntityFinder(const QString& phoneRegion) {
    std::set<std::string> regions;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    const QString upper = phoneRegion.toUpper();
    m_phoneRegion = regions.count(upper.toStdString()) ? upper : systemPhoneRegion();
}

EntityFinder::~EntityFinder() = default;

QList<EntityFinder::Entity> EntityFinder::find(const QString& text, Types types) const {
    QList<Entity> all;
    if (types.testFlag(Type::address)) findAddresses(text, all);
    if (types.testFlag(Type::phoneNumber)) findPhoneNumbers(text, m_phoneRegion.toStdString(), all);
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
        std::set<std::string> regions;
        PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
        if (regions.count(code.toStdString())) return code;
    }
    return QStringLiteral("CH");
}
