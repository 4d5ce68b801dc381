/*
 * Formats a moment through ICU, reusing formatters held in one process-wide cache. format() turns
 * away requests without a result, takes the cache's lock, finds or builds the formatter for its
 * key and holds the lock until the text is made. The helpers that translate Qt styles, locales and
 * zones into ICU's own run only while a formatter is being built.
 */
#include "LocaleDateFormatter.h"

#include <QMutex>

#include <map>
#include <memory>
#include <tuple>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

icu::DateFormat::EStyle icuStyle(LocaleDateFormatter::Style style) {
    switch (style) {
    case LocaleDateFormatter::Style::none: return icu::DateFormat::kNone;
    case LocaleDateFormatter::Style::shortStyle: return icu::DateFormat::kShort;
    case LocaleDateFormatter::Style::medium: return icu::DateFormat::kMedium;
    case LocaleDateFormatter::Style::longStyle: return icu::DateFormat::kLong;
    case LocaleDateFormatter::Style::full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

icu::Locale icuLocale(const QLocale& locale) {
    // The C locale has no region conventions; ICU's POSIX locale is its counterpart.
    if (locale.language() == QLocale::C) return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    // A tag ICU cannot parse falls back to the root locale, so a formatter can still be requested.
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

// The caller owns the returned zone. createTimeZone() answers an unknown id with the zone
// "Etc/Unknown" instead of null, which is why the id is compared.
icu::TimeZone* icuTimeZone(const QTimeZone& zone, const QDateTime& moment) {
    const std::string id = zone.id().toStdString();
    icu::TimeZone* result = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id));
    icu::UnicodeString resultID;
    if (result->getID(resultID) == icu::UnicodeString(u"Etc/Unknown")) {
        // Zones ICU does not know by name are fixed offsets ("UTC+01:00"): the offset at any
        // instant is the offset.
        delete result;
        // Qt counts the offset in seconds, ICU in milliseconds: "UTC+01:00" gives 3600 * 1000 =
        // 3600000.
        result = new icu::SimpleTimeZone(zone.offsetFromUtc(moment) * 1000,
                                         icu::UnicodeString::fromUTF8(id));
    }
    return result;
}

using Key = std::tuple<QString, LocaleDateFormatter::Style, LocaleDateFormatter::Style, QByteArray>;

struct FormatterCache {
    QMutex mutex;  // guards `formatters` and every use of them (ICU formatters are not reentrant)
    std::map<Key, std::unique_ptr<icu::DateFormat>> formatters;
};

FormatterCache& cache() {
    static FormatterCache instance;
    return instance;
}

}  // namespace

QString LocaleDateFormatter::format(const QDateTime& moment, Style dateStyle, Style timeStyle,
                                    const QLocale& locale, const QTimeZone& zone) {
    if (!moment.isValid() || (dateStyle == Style::none && timeStyle == Style::none)) return QString();
    FormatterCache& c = cache();
    QMutexLocker lock(&c.mutex);
    // A new key gets an empty entry here, which the block below fills through the reference. An
    // invalid zone enters the key as an empty id, which keeps local-zone formatters apart from
    // those with a zone of their own.
    auto& formatter = c.formatters[Key{locale.bcp47Name() + QLatin1Char('|') + locale.name(),
                                       dateStyle, timeStyle, zone.isValid() ? zone.id() : QByteArray()}];
    if (!formatter) {
        formatter.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle),
                                                                icuLocale(locale)));
        // The empty entry stays in the map, so the next call with this key tries to build again.
        if (!formatter) return QString();
        // The formatter takes ownership of the zone; without a valid one it keeps ICU's default
        // zone.
        if (zone.isValid()) formatter->adoptTimeZone(icuTimeZone(zone, moment));
    }
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
