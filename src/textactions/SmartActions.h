#pragma once

#include "JsonFormatter.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <array>
#include <optional>

// Local text converters: each recognises one kind of copied text and turns it into something
// else, or gives none when it does not apply (none is how a caller learns that an action is
// not on offer). Pure functions: no state, no file, no network; callable from any thread.
//
// Unless a function says otherwise it first trims white space and line breaks from both ends
// of the text ("the trimmed text"). "Characters" are grapheme clusters.
//
// The command palette runs the converters on every rebuild, so those whose work grows with the
// text give none for a text of more than kMaxScannedCharacters characters (as given, before
// trimming): removeTrackingParameters, percentDecoded, percentEncoded, base64DecodedText,
// extractEmailAddresses, extractLinks and isJSON. The others have tight length limits of their
// own; reformatJSON, run on request only, takes any length.
namespace SmartActions {

inline constexpr qsizetype kMaxScannedCharacters = 20000;

// Query-item names that only track the visitor (compared with the lowercased, percent-decoded
// name). Besides these, every name beginning "utm_" is a tracking parameter.
inline constexpr std::array<QStringView, 21> trackingParameterNames = {
    u"fbclid",  u"gclid",  u"gclsrc",   u"dclid",  u"msclkid", u"mc_cid",  u"mc_eid",
    u"igshid",  u"igsh",   u"si",       u"ref_src", u"ref_url", u"vero_id", u"yclid",
    u"wickedid", u"twclid", u"ttclid",  u"srsltid", u"_hsenc", u"_hsmi",   u"s_cid"};

// The result of a calculation of 3 to 100 characters made of digits, + - * / ** ( ) . , % and
// white space, holding a number and one of + - * /. "," is a decimal point; "x%" is x*0.01
// (see Calculator). Formatted in `locale`: at most 6 fraction digits, no grouping ("7/2" is
// "3.5", "3,5" in German). None for a lone signed number ("-12.5"), for what the calculator
// can't evaluate and for a non-finite result.
std::optional<QString> evaluateCalculation(const QString& text, const QLocale& locale = QLocale());

// An "http"/"https" link (scheme case-sensitive, a host, no white space or control characters)
// without its tracking query items. The items kept, the rest of the link and the fragment
// stay byte for byte; with no item left the "?" goes too. None when nothing was removed, when
// there is no query, or when the query holds a "%" not followed by two hex digits.
std::optional<QString> removeTrackingParameters(const QString& text);

// The percent-decoded text (UTF-8). None unless the text holds "%" and two hex digits; none
// when any "%" lacks its two hex digits or the bytes are not valid UTF-8.
std::optional<QString> percentDecoded(const QString& text);

// The text percent-encoded as UTF-8: letters, digits, - . _ ~ ! $ & ' ( ) * + , ; = : @ / ?
// stay, everything else becomes %XX (upper-case hex). None for an empty text or when nothing
// changes.
std::optional<QString> percentEncoded(const QString& text);

// The decoded text of standard Base64 (RFC 4648, "=" fill, no line breaks) of at least 8
// characters and a multiple of 4. None unless the bytes are non-empty valid UTF-8 without
// invisible characters.
std::optional<QString> base64DecodedText(const QString& text);

// True when one scalar of `text` lies outside A-Z a-z 0-9 + / = (white space included).
// False for an empty text. Not trimmed.
bool containsNonBase64Character(QStringView text);

// True when one scalar of `text` is default-ignorable (zero-width space and joiners, soft
// hyphen, ...) or a C0 control other than tab, line feed and carriage return. Delete and the
// C1 controls count as visible. Not trimmed.
bool containsInvisibleCharacters(QStringView text);

// A text of exactly 10 digits (seconds) or 13 digits (milliseconds) since 1970 between
// 1 January 2001 and 1 January 2100, 00:00 UTC (both included), as the locale's medium date
// and short time in `zone` ("12.03.2024, 10:30").
std::optional<QString> unixTimestampToDateText(const QString& text, const QLocale& locale = QLocale(),
                                               const QTimeZone& zone = QTimeZone::systemTimeZone());

// The seconds since 1970 (cut toward zero) of the first date that DateDetector finds in a text
// of at most 40 characters that is not all numerals; a date without an offset is read in `zone`.
std::optional<QString> unixTimestampForDateText(const QString& text,
                                                const QTimeZone& zone = QTimeZone::systemTimeZone());

// The e-mail addresses of the text (not trimmed; pattern
// [A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}), each the first time its lower-case form
// occurs, one a line. None when there is none or the text is nothing but these addresses.
std::optional<QString> extractEmailAddresses(const QString& text);

// The http and https links that LinkDetector finds in the text (not trimmed), each once, one a
// line. None when there is none or the text is nothing but these links.
std::optional<QString> extractLinks(const QString& text);

// True when the trimmed text begins with "{" or "[" and is JSON.
bool isJSON(const QString& text);

// The trimmed text, a JSON object or array, written with `options`; none when it isn't one.
std::optional<QString> reformatJSON(const QString& text, JsonWritingOptions options);

}  // namespace SmartActions
