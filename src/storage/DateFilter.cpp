/*
 * Turns the date conditions into their stored text and their label and back from the text, and
 * tests a moment against one. fromRawValue compares with what rawValue writes for the entries of
 * kAllDateFilters, so a new filter missing from that array could be stored but not read back.
 */
#include "DateFilter.h"

#include "AppLanguage.h"

namespace {

constexpr qint64 kWeekMSecs = 604800LL * 1000;
constexpr qint64 kMonthMSecs = 2592000LL * 1000;

QDate dayIn(const QDateTime& moment, const QTimeZone& zone) {
    // The zone decides the day: 23:30 UTC on 1 May is already 2 May at UTC+2.
    return moment.toTimeZone(zone).date();
}

}  // namespace

namespace DateFilters {

QString rawValue(DateFilter filter) {
    switch (filter) {
    case DateFilter::today: return QStringLiteral("today");
    case DateFilter::yesterday: return QStringLiteral("yesterday");
    case DateFilter::week: return QStringLiteral("week");
    case DateFilter::month: return QStringLiteral("month");
    }
    return QStringLiteral("today");
}

std::optional<DateFilter> fromRawValue(QStringView raw) {
    for (DateFilter filter : kAllDateFilters) {
        if (raw == rawValue(filter)) return filter;
    }
    return std::nullopt;
}

QString labelKey(DateFilter filter) {
    switch (filter) {
    case DateFilter::today: return QStringLiteral("Heute");
    case DateFilter::yesterday: return QStringLiteral("Gestern");
    case DateFilter::week: return QStringLiteral("Letzte 7 Tage");
    case DateFilter::month: return QStringLiteral("Letzte 30 Tage");
    }
    return QStringLiteral("Heute");
}

QString label(DateFilter filter) {
    return localized(labelKey(filter));
}

bool matches(DateFilter filter, const QDateTime& date, const QDateTime& now, const QTimeZone& zone) {
    if (!date.isValid() || !now.isValid() || !zone.isValid()) return false;
    switch (filter) {
    case DateFilter::today:
        return dayIn(date, zone) == dayIn(now, zone);
    case DateFilter::yesterday: {
        // Steps back a calendar day, not 24 hours, since a day with a clock change lasts longer or
        // shorter.
        const QDate previous = dayIn(now, zone).addDays(-1);
        return previous.isValid() && dayIn(date, zone) == previous;
    }
    case DateFilter::week:
        // A clip exactly 604800000 ms old fails, one a millisecond younger passes.
        return date.toMSecsSinceEpoch() > now.toMSecsSinceEpoch() - kWeekMSecs;
    case DateFilter::month:
        return date.toMSecsSinceEpoch() > now.toMSecsSinceEpoch() - kMonthMSecs;
    }
    return false;
}

}  // namespace DateFilters
