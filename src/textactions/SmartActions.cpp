/*
 * Each converter here passes its text through a chain of tests, cheapest first, and gives none at
 * the first one that fails, so the costly step (regular expression, calculator, decoder, date
 * search) sees only plausible input. Most of them work on a trimmed view into the caller's string.
 * Percent escapes are decoded in two stages, first to raw bytes and then to text, because one
 * character may be spread over several escapes; Base64 shares the strict second stage. Link
 * cleaning uses the decoded bytes only to compare names and builds its result from the untouched
 * input.
 */
#include "SmartActions.h"

#include "Calculator.h"
#include "DateDetector.h"
#include "LinkDetector.h"
#include "LocaleFormats.h"
#include "TextHelpers.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <QStringList>

#include <unicode/uchar.h>

#include <algorithm>
#include <string_view>

namespace SmartActions {

namespace {

// Timestamps accepted: 2001-01-01 to 2100-01-01, 00:00 UTC, both included.
constexpr qint64 kFirstTimestamp = 978307200;
constexpr qint64 kLastTimestamp = 4102444800;

// The result points into `text` and owns nothing, so it must not outlive that string; never pass a
// temporary and keep the view.
QStringView trimmed(const QString& text) {
    return QStringView(text).trimmed();
}

// Callers pass the text as given, so white space at the ends counts towards the limit and the test
// comes before any trimming.
bool tooLongToScan(QStringView text) {
    return TextHelpers::hasMoreCharactersThan(text, kMaxScannedCharacters);
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The value 0 to 15 of a hex digit in either case, or -1, which callers test for before they
// combine two digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict UTF-8: any malformed sequence is a failure, never a replacement character.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back, waiting for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() only returns a proxy; the conversion to QString runs the decoder. With `auto` here,
    // hasError() would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Percent-decoded bytes; none when a "%" is not followed by two hex digits.
std::optional<QByteArray> percentDecodedBytes(const QByteArray& encoded) {
    QByteArray decoded;
    decoded.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded.append(encoded[i]);
            continue;
        }
        // Both digits must exist: in "%4" i + 2 is 2, equal to the size, so it fails; "%41" has
        // size 3 and passes.
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%C3" gives 12 * 16 + 3 = 195, stored as the single byte 0xC3. It may be just a part of
        // a UTF-8 sequence, so no text is formed here.
        decoded.append(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's own ++i skips the "%".
        i += 2;
    }
    return decoded;
}

bool isHexDigit(QChar c) {
    // The range test must come before the cast, which cuts off the upper byte: U+0141 would
    // otherwise become 0x41 and pass as "A".
    return c.unicode() < 128 && hexValue(static_cast<char>(c.unicode())) >= 0;
}

// One good escape anywhere is enough here. "100% %41" passes, and percentDecodedBytes then rejects
// it for the "% " before it; "100%" alone already fails.
bool containsPercentEscape(QStringView text) {
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == u'%' && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) return true;
    }
    return false;
}

const QRegularExpression& calculatorInputPattern() {
    // Compiled once, on first use; the initialisation of a local static is thread-safe, so
    // concurrent first calls are fine.
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(QStringLiteral(R"(^[0-9+\-*/().,%\s]+$)"),
                                    QRegularExpression::UseUnicodePropertiesOption);
        if (!compiled.isValid()) qFatal("Tavrin: SmartActions: calculator pattern does not compile");
        return compiled;
    }();
    return pattern;
}

// A lone signed decimal number such as "-12.5" or "3." (after "," became ".").
bool isLoneNumber(QStringView text) {
    qsizetype i = 0;
    // One sign at most is skipped; a later one, as in "3-4", ends the loop with false, which is
    // what tells a calculation from a number.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isAsciiDigit(text[i])) {
            ++digits;
        } else if (text[i] == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Digits count on either side of the point, so ".5" and "3." are numbers, while "-" and "."
    // are not.
    return digits > 0;
}

bool isTrackingParameter(const QString& lowercasedName) {
    if (lowercasedName.startsWith(u"utm_")) return true;
    return std::find(trackingParameterNames.begin(), trackingParameterNames.end(),
                     QStringView(lowercasedName)) != trackingParameterNames.end();
}

// Characters of the e-mail pattern [A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}.
bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
// Neither this set nor the domain set holds "@", so a run of name characters always stops at the
// neighbouring "@".
bool isLocalPartCharacter(QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || QStringView(u"._%+-").contains(c);
}
bool isDomainCharacter(QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'.' || c == u'-';
}

// All matches of the e-mail pattern, leftmost first, as a backtracking regular-expression
// engine finds them; written out because the engine retries every start inside a long run
// of name characters, which is quadratic on a megabyte of them.
QList<QStringView> findEmailAddresses(QStringView text) {
    // Goes from "@" to "@" and widens each one to both sides. As a run can't cross another "@", a
    // character is passed only a few times, which keeps the work linear. The views returned point
    // into `text`.
    QList<QStringView> found;
    qsizetype scanFrom = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(u'@', at)) != -1) {
        // The walk back stops at scanFrom, the end of the previous match, so two addresses never
        // share characters.
        qsizetype start = at;
        while (start > scanFrom && isLocalPartCharacter(text[start - 1])) --start;
        qsizetype domainEnd = at + 1;
        while (domainEnd < text.size() && isDomainCharacter(text[domainEnd])) ++domainEnd;
        // The greedy domain part gives back characters until "." and two letters follow.
        qsizetype end = -1;
        // Without a character before the "@" there is no local part, and the domain need not be
        // examined.
        if (start < at) {
            // domainEnd - 3 is the last place where a dot still has two letters after it, and dot
            // > at + 1 leaves at least one character before it. In the domain "a.b.com1" the
            // search runs back to the second dot, takes "co", then extends over "m" and stops at
            // "1", giving "a.b.com".
            for (qsizetype dot = domainEnd - 3; dot > at + 1; --dot) {
                if (text[dot] == u'.' && isAsciiLetter(text[dot + 1]) && isAsciiLetter(text[dot + 2])) {
                    end = dot + 3;
                    while (end < domainEnd && isAsciiLetter(text[end])) ++end;
                    break;
                }
            }
        }
        if (end == -1) {
            ++at;  // no address around this "@"; a later one may start right after it
            continue;
        }
        found.append(text.sliced(start, end - start));
        scanFrom = end;
        at = std::max(end, at + 1);
    }
    return found;
}

// Query characters of RFC 3986 that percent-encoding leaves alone.
bool isQueryAllowed(char c) {
    // `c` is one byte of UTF-8. Bytes of a multi-byte character fail every range and get escaped;
    // so does "%", which means that encoding "%20" again gives "%2520".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~!$&'()*+,;=:@/?").find(c) != std::string_view::npos;
}

std::optional<QString> joinedUnlessWholeText(const QStringList& lines, const QString& text) {
    if (lines.isEmpty()) return std::nullopt;
    QString joined = lines.join(u'\n');
    // A result equal to the input would be no action at all. Two addresses separated by a blank
    // still differ from the joined form, which has a line break between them.
    if (joined == trimmed(text)) return std::nullopt;
    return joined;
}

}  // namespace

std::optional<QString> evaluateCalculation(const QString& text, const QLocale& locale) {
    const QStringView candidate = trimmed(text);
    // Every character the pattern allows is one code unit, a line break pair at most two.
    if (candidate.size() < 3 || candidate.size() > 200) return std::nullopt;
    // Counting grapheme clusters needs a pass over the text, so the size test above bounds it
    // first.
    const qsizetype characters = TextHelpers::characterCount(candidate);
    if (characters < 3 || characters > 100) return std::nullopt;
    // isNumber() accepts numerals of any script; the pattern below then admits only 0-9.
    const bool hasNumber = std::any_of(candidate.begin(), candidate.end(),
                                       [](QChar c) { return c.isNumber(); });
    const bool hasOperator = std::any_of(candidate.begin(), candidate.end(), [](QChar c) {
        return c == u'+' || c == u'-' || c == u'*' || c == u'/';
    });
    if (!hasNumber || !hasOperator) return std::nullopt;
    if (!calculatorInputPattern().match(candidate).hasMatch()) return std::nullopt;
    QString expression = candidate.toString();
    // The calculator gets one decimal sign only: "3,5*2" is evaluated as "3.5*2".
    expression.replace(u',', u'.');
    // Needed because the sign of "-12,5" has already satisfied the operator test. It must follow
    // the replacement, since isLoneNumber knows only the point.
    if (isLoneNumber(expression)) return std::nullopt;
    const std::optional<double> value = Calculator::evaluate(expression);
    if (!value) return std::nullopt;
    return LocaleFormats::decimalNumber(*value, locale);
}

std::optional<QString> removeTrackingParameters(const QString& text) {
    if (tooLongToScan(text)) return std::nullopt;
    const QStringView link = trimmed(text);
    // Index of the first character after "://", where the host starts.
    qsizetype afterScheme;
    if (link.startsWith(u"http://")) {
        afterScheme = 7;
    } else if (link.startsWith(u"https://")) {
        afterScheme = 8;
    } else {
        return std::nullopt;
    }
    // A blank inside means that the text is more than one link, for example a link followed by a
    // sentence.
    for (const QChar c : link) {
        if (c.isSpace() || c.category() == QChar::Other_Control) return std::nullopt;
    }
    // The fragment is cut off before the "?" is looked for: in "#x?utm_source=1" the "?" belongs
    // to the fragment and starts no query.
    const qsizetype fragmentAt = link.indexOf(u'#');
    const QStringView beforeFragment = fragmentAt == -1 ? link : link.first(fragmentAt);
    const qsizetype queryAt = beforeFragment.indexOf(u'?');
    const qsizetype hostEnd = std::min({queryAt == -1 ? link.size() : queryAt,
                                        fragmentAt == -1 ? link.size() : fragmentAt,
                                        link.indexOf(u'/', afterScheme) == -1
                                            ? link.size()
                                            : link.indexOf(u'/', afterScheme)});
    if (hostEnd <= afterScheme) return std::nullopt;
    if (queryAt == -1 || queryAt + 1 == beforeFragment.size()) return std::nullopt;

    const QStringView query = beforeFragment.sliced(queryAt + 1);
    // A broken escape means the query does not parse as query items at all.
    if (!percentDecodedBytes(query.toUtf8())) return std::nullopt;
    QStringList kept;
    bool dropped = false;
    // split() keeps empty items, so a doubled "&" between kept items survives the later join.
    for (const QStringView item : query.split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QStringView rawName = equals == -1 ? item : item.first(equals);
        // Only the name is decoded, and only for the comparison: "utm%5Fsource" is recognised as
        // "utm_source", while a kept item goes back in its original spelling.
        const auto name = percentDecodedBytes(rawName.toUtf8());
        if (!name) return std::nullopt;
        if (isTrackingParameter(QString::fromUtf8(*name).toLower())) {
            dropped = true;
        } else {
            kept.append(item.toString());
        }
    }
    if (!dropped) return std::nullopt;
    // Put together from raw pieces: "?id=7&utm_source=x#top" becomes "?id=7#top".
    QString result = link.first(queryAt).toString();
    if (!kept.isEmpty()) result += u'?' + kept.join(u'&');
    if (fragmentAt != -1) result += link.sliced(fragmentAt);
    return result;
}

std::optional<QString> percentDecoded(const QString& text) {
    if (tooLongToScan(text)) return std::nullopt;
    const QStringView encoded = trimmed(text);
    if (!containsPercentEscape(encoded)) return std::nullopt;
    // A "+" is copied as it is and does not become a space: "a%20b+c" gives "a b+c".
    const auto bytes = percentDecodedBytes(encoded.toUtf8());
    if (!bytes) return std::nullopt;
    auto decoded = strictUtf8(*bytes);
    if (!decoded || *decoded == encoded) return std::nullopt;
    return decoded;
}

std::optional<QString> percentEncoded(const QString& text) {
    if (tooLongToScan(text)) return std::nullopt;
    const QStringView plain = trimmed(text);
    if (plain.isEmpty()) return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = plain.toUtf8();
    QString encoded;
    // Worst case: every byte becomes a "%" and two digits.
    encoded.reserve(bytes.size() * 3);
    bool changed = false;
    for (const char c : bytes) {
        if (isQueryAllowed(c)) {
            encoded += QLatin1Char(c);
        } else {
            // Unsigned, because a negative char would give a negative index into kHex. "ü" is the
            // bytes C3 BC; 0xC3 splits into 12 and 3, and the result is "%C3%BC".
            const auto byte = static_cast<unsigned char>(c);
            encoded += u'%';
            encoded += QLatin1Char(kHex[byte >> 4]);
            encoded += QLatin1Char(kHex[byte & 0xF]);
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return encoded;
}

std::optional<QString> base64DecodedText(const QString& text) {
    if (tooLongToScan(text)) return std::nullopt;
    const QStringView encoded = trimmed(text);
    // Past the alphabet test every character is one code unit.
    if (encoded.size() < 8 || containsNonBase64Character(encoded)) return std::nullopt;
    if (encoded.size() % 4 != 0) return std::nullopt;
    // Without the abort option Qt skips bad characters and decodes the rest. toLatin1() loses
    // nothing, as the alphabet test has left only ASCII.
    const auto result = QByteArray::fromBase64Encoding(encoded.toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    auto decoded = strictUtf8(result.decoded);
    // Plain words can pass the alphabet and length tests too. "painting" decodes to bytes starting
    // with 0xA5, a continuation byte without a lead byte, so the strict UTF-8 step turns it down.
    if (!decoded || decoded->isEmpty() || containsInvisibleCharacters(*decoded)) return std::nullopt;
    return decoded;
}

bool containsNonBase64Character(QStringView text) {
    // Testing code units is enough: both halves of a surrogate pair lie outside these ranges.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return !((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                 u == u'+' || u == u'/' || u == u'=');
    });
}

bool containsInvisibleCharacters(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        // Pairs are joined because some default-ignorable characters, such as the tag characters,
        // lie above U+FFFF. An unpaired surrogate is tested by its own value.
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (scalar < 32 && scalar != 9 && scalar != 10 && scalar != 13) return true;
        if (u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> unixTimestampToDateText(const QString& text, const QLocale& locale,
                                               const QTimeZone& zone) {
    const QStringView digits = trimmed(text);
    if (digits.size() != 10 && digits.size() != 13) return std::nullopt;
    // After this test and the length test toLongLong() can't fail or overflow.
    if (!std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return std::nullopt;
    const qint64 number = digits.toLongLong();
    const bool milliseconds = digits.size() == 13;
    // The length alone decides the unit: 1710235800 and 1710235800000 both become 1710235800000.
    // Even ten nines times 1000 fit into 64 bits.
    const qint64 msecs = milliseconds ? number : number * 1000;
    // This also drops digit strings that are hardly times: "0123456789" is 123456789 seconds,
    // before the first accepted timestamp.
    if (msecs < kFirstTimestamp * 1000 || msecs > kLastTimestamp * 1000) return std::nullopt;
    return LocaleFormats::mediumDateShortTime(msecs, locale, zone);
}

std::optional<QString> unixTimestampForDateText(const QString& text, const QTimeZone& zone) {
    const QStringView candidate = trimmed(text);
    if (candidate.isEmpty() || TextHelpers::hasMoreCharactersThan(candidate, 40)) return std::nullopt;
    // Whole scalars, so that a numeral outside the basic plane is judged as one character and not
    // as two surrogates.
    const QList<uint> scalars = candidate.toUcs4();
    // A bare number such as "2024" is never taken for a date; "12.03.2024" passes because of its
    // dots.
    if (std::all_of(scalars.begin(), scalars.end(), [](uint s) { return QChar::isNumber(s); })) {
        return std::nullopt;
    }
    const auto dateTime = DateDetector::firstDate(candidate.toString(), zone);
    if (!dateTime || !dateTime->isValid()) return std::nullopt;
    return QString::number(dateTime->toMSecsSinceEpoch() / 1000);
}

std::optional<QString> extractEmailAddresses(const QString& text) {
    if (tooLongToScan(text)) return std::nullopt;
    QStringList addresses;
    QSet<QString> seen;
    for (const QStringView address : findEmailAddresses(text)) {
        // The lower-case form serves only as the key; the list receives the spelling of the first
        // occurrence.
        QString lowered = address.toString().toLower();
        if (seen.contains(lowered)) continue;
        seen.insert(std::move(lowered));
        addresses.append(address.toString());
    }
    return joinedUnlessWholeText(addresses, text);
}

std::optional<QString> extractLinks(const QString& text) {
    if (tooLongToScan(text)) return std::nullopt;
    QStringList links;
    QSet<QString> seen;
    // The reference is not const so that the link can be moved into the result.
    for (QString& link : LinkDetector::findLinks(text)) {
        if (!link.startsWith(u"http://") && !link.startsWith(u"https://")) continue;
        // Compared with case, unlike the addresses: two links that differ only in the case of
        // their path both stay.
        if (seen.contains(link)) continue;
        // The set takes its copy before the move, which leaves `link` without a usable value.
        seen.insert(link);
        links.append(std::move(link));
    }
    return joinedUnlessWholeText(links, text);
}

bool isJSON(const QString& text) {
    if (tooLongToScan(text)) return false;
    const QStringView candidate = trimmed(text);
    // Spares the parser on ordinary text. A bare number or quoted string is valid JSON too, but
    // does not count here.
    if (!candidate.startsWith(u'{') && !candidate.startsWith(u'[')) return false;
    return JsonFormatter::isValid(candidate.toUtf8());
}

std::optional<QString> reformatJSON(const QString& text, JsonWritingOptions options) {
    // Neither the first-character test nor the length limit of isJSON is applied; accepting or
    // refusing the text is left to the formatter.
    return JsonFormatter::reformat(trimmed(text).toUtf8(), options);
}

}  // namespace SmartActions
