#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <array>
#include <optional>

// The date condition of a search or a smart collection. Stored as its raw value, which equals
// the case name.
enum class DateFilter { today, yesterday, week, month };

inline constexpr std::array<DateFilter, 4> kAllDateFilters = {
    DateFilter::today, DateFilter::yesterday, DateFilter::week, DateFilter::month};

namespace DateFilters {

QString rawValue(DateFilter filter);
// Exact, case-sensitive match on the raw values; none for any other text.
std::optional<DateFilter> fromRawValue(QStringView raw);
// German source label ("Heute", "Gestern", "Letzte 7 Tage", "Letzte 30 Tage") and its
// localized form.
QString labelKey(DateFilter filter);
QString label(DateFilter filter);

// Whether a clip created at `date` passes `filter` at time `now`. `today` and `yesterday`
// compare calendar days in `zone` (its day boundaries and daylight-saving changes); `week` and
// `month` are fixed windows of 604800 and 2592000 seconds before `now`, exclusive, so future
// dates pass them. An invalid date, time or zone matches nothing. Pure.
bool matches(DateFilter filter, const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

}  // namespace DateFilters
