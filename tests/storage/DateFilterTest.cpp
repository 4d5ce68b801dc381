/*
 * Checks how a date filter is stored, labelled and applied to a timestamp. matches() gets the
 * current time and the zone as arguments, so the cases run on fixed dates and do not depend on the
 * clock or zone of the machine. Today and yesterday are judged by calendar day in that zone, week
 * and month by elapsed seconds. Labels depend on shared state, the standard settings backend,
 * which the label test installs and removes again.
 */
#include "DateFilter.h"
#include "FakeSettingsBackend.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone kZurich("Europe/Zurich");

QDateTime zurich(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kZurich);
}

}  // namespace

TEST(DateFilter, RawValuesAreExact) {
    QStringList raws;
    for (DateFilter f : kAllDateFilters) raws << DateFilters::rawValue(f);
    EXPECT_EQ(raws, QStringList({"today", "yesterday", "week", "month"}));
    EXPECT_EQ(DateFilters::fromRawValue(u"week"), DateFilter::week);
    // Matching is exact: a capital letter, a trailing space, the empty string and an unknown word
    // each give nullopt and no default filter.
    for (const char16_t* raw : {u"Week", u"week ", u"", u"year"}) {
        EXPECT_EQ(DateFilters::fromRawValue(raw), std::nullopt) << QString::fromUtf16(raw).toStdString();
    }
}

TEST(DateFilter, LabelsFollowTheInterfaceLanguage) {
    FakeSettingsBackend settings;
    SettingsBackend::setStandard(&settings);
    QStringList german, english;
    for (DateFilter f : kAllDateFilters) german << DateFilters::label(f);
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    for (DateFilter f : kAllDateFilters) english << DateFilters::label(f);
    // The backend is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    SettingsBackend::setStandard(nullptr);
    EXPECT_EQ(german, QStringList({"Heute", "Gestern", "Letzte 7 Tage", "Letzte 30 Tage"}));
    EXPECT_EQ(english, QStringList({"Today", "Yesterday", "Last 7 Days", "Last 30 Days"}));
}

// The week and month limits are exclusive: an age of 604799 s is still in the week, 604800 s is
// not. Neither has an upper bound, so future dates match both.
TEST(DateFilter, Matches) {
    // Ten minutes past midnight, so 23:55 the day before is only 15 minutes old and still counts
    // as yesterday.
    const QDateTime now = zurich(2024, 3, 5, 0, 10);
    // The day after daylight saving started (2024-03-31 had 23 hours in Zurich).
    const QDateTime afterDst = zurich(2024, 4, 1, 0, 30);
    struct Case {
        const char* name;
        QDateTime date;
        QDateTime now;
        bool today, yesterday, week, month;
    };
    // In the last two cases, 86400 s before 00:30 on 1 April is 23:30 on 30 March, because 31
    // March had 23 hours. Finding yesterday by subtracting seconds would therefore pick the wrong
    // day.
    const std::vector<Case> cases = {
        {"23:55 the day before", zurich(2024, 3, 4, 23, 55), now, false, true, true, true},
        {"same minute", now, now, true, false, true, true},
        {"two days ago", zurich(2024, 3, 3, 12, 0), now, false, false, true, true},
        {"exactly 604800 s old", now.addSecs(-604800), now, false, false, false, true},
        {"604799 s old", now.addSecs(-604799), now, false, false, true, true},
        {"29 days 23 hours old", now.addSecs(-(29 * 86400 + 23 * 3600)), now, false, false, false, true},
        {"exactly 30 days old", now.addSecs(-2592000), now, false, false, false, false},
        {"30 days 1 second old", now.addSecs(-2592001), now, false, false, false, false},
        {"future, same day", zurich(2024, 3, 5, 22, 0), now, true, false, true, true},
        {"future, next day", zurich(2024, 3, 6, 1, 0), now, false, false, true, true},
        {"yesterday across DST change", zurich(2024, 3, 31, 0, 5), afterDst, false, true, true, true},
        {"start of yesterday across DST", zurich(2024, 3, 30, 23, 59), afterDst, false, false, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateFilters::matches(DateFilter::today, c.date, c.now, kZurich), c.today) << c.name;
        EXPECT_EQ(DateFilters::matches(DateFilter::yesterday, c.date, c.now, kZurich), c.yesterday) << c.name;
        EXPECT_EQ(DateFilters::matches(DateFilter::week, c.date, c.now, kZurich), c.week) << c.name;
        EXPECT_EQ(DateFilters::matches(DateFilter::month, c.date, c.now, kZurich), c.month) << c.name;
    }
}

TEST(DateFilter, DayBoundariesAreTheZones) {
    // 23:30 UTC on 4 March is already 00:30 on 5 March in Zurich.
    const QDateTime date(QDate(2024, 3, 4), QTime(23, 30), QTimeZone::utc());
    // This is 09:00 on 5 March in Zurich, so both moments share a day there but not in UTC.
    const QDateTime now(QDate(2024, 3, 5), QTime(8, 0), QTimeZone::utc());
    EXPECT_TRUE(DateFilters::matches(DateFilter::today, date, now, kZurich));
    EXPECT_FALSE(DateFilters::matches(DateFilter::today, date, now, QTimeZone::utc()));
    EXPECT_TRUE(DateFilters::matches(DateFilter::yesterday, date, now, QTimeZone::utc()));
}

TEST(DateFilter, InvalidInputMatchesNothing) {
    const QDateTime now = zurich(2024, 3, 5, 12, 0);
    // QDateTime::secsTo() gives 0 when either side is invalid, so an age check alone would take a
    // missing date for a brand new one.
    for (DateFilter f : kAllDateFilters) {
        EXPECT_FALSE(DateFilters::matches(f, QDateTime(), now, kZurich));
        EXPECT_FALSE(DateFilters::matches(f, now, QDateTime(), kZurich));
    }
}
