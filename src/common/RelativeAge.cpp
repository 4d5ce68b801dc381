/*
 * Expresses the distance between two moments as a phrase in a given language. format() reduces the
 * distance to one whole unit, answers a zero distance itself for the program's languages and
 * passes the rest to an ICU formatter, with the sign telling past from future. formatterFor()
 * builds those formatters on demand and keeps them in a map guarded by a mutex; prepare() fills
 * the same map ahead of time.
 */
#include "RelativeAge.h"

#include "AppLanguage.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QHash>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// ICU formatters are costly to make and safe to share once made: one per language and style.
icu::RelativeDateTimeFormatter* formatterFor(const QString& localeIdentifier,
                                            RelativeAge::Style style) {
    // Entries are never removed or replaced, so the raw pointer handed out stays valid after the
    // lock is released.
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<icu::RelativeDateTimeFormatter>> formatters;
    const bool named = style == RelativeAge::Style::named;
    const QString key = localeIdentifier + (named ? QStringLiteral("|named") : QString());
    const std::lock_guard lock(mutex);
    auto found = formatters.find(key);
    if (found != formatters.end()) {
        return found->get();
    }
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_shared<icu::RelativeDateTimeFormatter>(
        icu::Locale(localeIdentifier.toUtf8().constData()), nullptr,
        named ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    // A failure is stored as null, so later requests for this key return null at once instead of
    // building again.
    if (U_FAILURE(status)) {
        formatter.reset();
    }
    formatters.insert(key, formatter);
    return formatter.get();
}

}  // namespace

// The style is part of the cache key, so preparing `abbreviated` does not prepare `named`.
void RelativeAge::prepare(const QString& localeIdentifier, Style style) {
    (void)formatterFor(localeIdentifier, style);
}

QString RelativeAge::format(const QDateTime& moment, const QDateTime& now,
                            const QString& localeIdentifier, Style style) {
    if (!moment.isValid() || !now.isValid()) {
        return {};
    }
    const qint64 seconds = moment.secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    // The largest unit that fits, as a whole number.
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    qint64 count = magnitude;
    // Tested from the largest unit down, as the first match wins. 10 days are 864000 seconds, less
    // than 30 days but more than 7, so 864000 / 604800 gives 1 week. The division drops the
    // remainder: 364 days give 12 months.
    if (magnitude >= 365LL * 86400) {
        unit = UDAT_REL_UNIT_YEAR;
        count = magnitude / (365LL * 86400);
    } else if (magnitude >= 30LL * 86400) {
        unit = UDAT_REL_UNIT_MONTH;
        count = magnitude / (30LL * 86400);
    } else if (magnitude >= 7LL * 86400) {
        unit = UDAT_REL_UNIT_WEEK;
        count = magnitude / (7LL * 86400);
    } else if (magnitude >= 86400) {
        unit = UDAT_REL_UNIT_DAY;
        count = magnitude / 86400;
    } else if (magnitude >= 3600) {
        unit = UDAT_REL_UNIT_HOUR;
        count = magnitude / 3600;
    } else if (magnitude >= 60) {
        unit = UDAT_REL_UNIT_MINUTE;
        count = magnitude / 60;
    }
    // ICU would say "vor 0 Sek." or "jetzt".
    if (count == 0) {
        // Each larger unit's threshold makes its count at least 1, so zero means a distance of
        // zero seconds. An identifier that AppLanguages does not know goes on to ICU.
        if (const std::optional<AppLanguage> language =
                AppLanguages::fromRawValue(localeIdentifier)) {
            return localized(QStringLiteral("gerade eben"), *language);
        }
    }
    icu::RelativeDateTimeFormatter* formatter = formatterFor(localeIdentifier, style);
    if (formatter == nullptr) {
        return {};
    }
    // A moment in the past has a negative offset ("vor 5 Min.").
    const double offset = seconds >= 0 ? -double(count) : double(count);
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    // format() may pick a word such as "gestern" for -1 day, while formatNumeric() keeps the
    // number.
    if (style == Style::named) {
        formatter->format(offset, unit, out, status);
    } else {
        formatter->formatNumeric(offset, unit, out, status);
    }
    if (U_FAILURE(status)) {
        return {};
    }
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}
