/*
 * Tests finding dates in running text, in two ways. The first table asks firstDate for the
 * earliest valid date and compares the exact moment, time and offset included. The second asks
 * allDates for each date with its place in the text, and compares the matched words and the
 * calendar day. The last test keeps the two apart: forms that allDates finds must stay unknown to
 * firstDate. Dates are read in Europe/Zurich, so the expected offsets change between +01:00 in
 * winter and +02:00 in summer.
 */
#include "DateDetector.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// An offset in the text is converted to Zurich time: 10:30-0500 is 15:30 UTC and so 16:30+01:00.
// An impossible time such as 25:00 discards its date as well, while an impossible day such as
// 31.02. is passed over and the search goes on to the next date.
struct Case {
    const char* name;
    const char* text;
    const char* expected;  // ISO 8601 with offset in Europe/Zurich, nullptr: no date
};

// One row at least for every form and every optional piece of the grammar.
const Case kCases[] = {
    {"iso_date", "2024-03-12", "2024-03-12T00:00:00+01:00"},
    {"iso_with_t_and_seconds", "am 2024-03-12T10:30:15 gebaut", "2024-03-12T10:30:15+01:00"},
    {"iso_with_space_and_fraction", "2024-03-12 10:30:15.250", "2024-03-12T10:30:15+01:00"},
    {"iso_utc", "2024-03-12T09:30Z", "2024-03-12T10:30:00+01:00"},
    {"iso_offset_with_colon", "2024-03-12T10:30+02:00", "2024-03-12T09:30:00+01:00"},
    {"iso_offset_without_colon", "2024-03-12T10:30-0500", "2024-03-12T16:30:00+01:00"},
    {"iso_offset_hours_only", "2024-03-12T10:30+01", "2024-03-12T10:30:00+01:00"},
    {"iso_z_starting_a_word_is_no_offset", "2024-03-12 10:30 zuerst", "2024-03-12T10:30:00+01:00"},
    {"iso_inside_longer_number", "12024-03-12", nullptr},
    {"numeric", "12.03.2024", "2024-03-12T00:00:00+01:00"},
    {"numeric_single_digits", "1.3.2024", "2024-03-01T00:00:00+01:00"},
    {"numeric_with_time", "12.03.2024 10:30", "2024-03-12T10:30:00+01:00"},
    {"numeric_comma_um_uhr", "12.03.2024, um 10:30 Uhr", "2024-03-12T10:30:00+01:00"},
    {"numeric_with_seconds", "12.03.2024 10:30:45", "2024-03-12T10:30:45+01:00"},
    {"numeric_summer_time", "01.07.2024 16:00", "2024-07-01T16:00:00+02:00"},
    {"numeric_version_number", "Version 1.2.2024.5", nullptr},
    {"numeric_invalid_day", "31.02.2024", nullptr},
    {"numeric_invalid_time_is_no_date", "12.03.2024 25:00", nullptr},
    {"german_month", "12. März 2024", "2024-03-12T00:00:00+01:00"},
    {"german_month_without_space", "12.März 2024", "2024-03-12T00:00:00+01:00"},
    {"german_abbreviation_with_point", "3. Okt. 2024 um 8:05", "2024-10-03T08:05:00+02:00"},
    {"german_austrian_january", "5. Jänner 2024", "2024-01-05T00:00:00+01:00"},
    {"german_case_insensitive", "12. MÄRZ 2024", "2024-03-12T00:00:00+01:00"},
    {"german_month_inside_word", "12. Maiglöckchen 2024", nullptr},
    {"english_month", "March 12, 2024", "2024-03-12T00:00:00+01:00"},
    {"english_abbreviation_no_comma", "Mar 12 2024", "2024-03-12T00:00:00+01:00"},
    {"english_ordinal", "December 1st, 2024", "2024-12-01T00:00:00+01:00"},
    {"english_with_pm", "March 12, 2024 at 10:30 pm", "2024-03-12T22:30:00+01:00"},
    {"english_twelve_am_is_midnight", "March 12, 2024, 12:15 a.m.", "2024-03-12T00:15:00+01:00"},
    {"english_twelve_pm_is_noon", "March 12, 2024 12:15 PM", "2024-03-12T12:15:00+01:00"},
    {"english_thirteen_pm_is_no_date", "March 12, 2024 13:00 pm", nullptr},
    {"english_month_inside_word", "Summary 12, 2024", nullptr},
    {"first_of_two_dates_wins", "2024-05-01 oder 12.03.2024", "2024-05-01T00:00:00+02:00"},
    {"earlier_form_wins_over_pattern_order", "am 12.03.2024 oder 2024-05-01", "2024-03-12T00:00:00+01:00"},
    {"invalid_then_valid", "31.02.2024 dann 1.3.2024", "2024-03-01T00:00:00+01:00"},
    {"no_date", "nächste Woche", nullptr},
};

class DateDetectorTable : public testing::TestWithParam<Case> {};

TEST_P(DateDetectorTable, FindsFirstDate) {
    const Case& c = GetParam();
    // Needs the system's time zone data. The zone is passed in, so the results do not depend on
    // the zone of the machine running the test.
    const QTimeZone zurich("Europe/Zurich");
    const auto found = DateDetector::firstDate(QString::fromUtf8(c.text), zurich);
    // Converted to Zurich before printing, so that the text carries that zone's offset whatever
    // offset the input named. Qt::ISODate leaves out milliseconds, so the row with .250 shows that
    // a fraction is accepted, not that it is kept.
    const std::string actual =
        found ? found->toTimeZone(zurich).toString(Qt::ISODate).toStdString() : std::string("none");
    // Both sides use the word none for no date, since a std::string must not be built from a null
    // pointer and a failure then reads clearly.
    EXPECT_EQ(actual, c.expected ? std::string(c.expected) : std::string("none"));
}

INSTANTIATE_TEST_SUITE_P(DateDetector, DateDetectorTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Slashed dates are read day first, and month first only where that fails: 12/03/85 is 12 March,
// but 07/14/2001 is 14 July because there is no month 14. Two-digit years fall in either century:
// 85 is 1985 and 05 is 2005.
struct AllDatesCase {
    const char* name;
    const char* text;
    // In the order of the text, which the comparison checks too. An empty list means that nothing
    // may be found.
    std::vector<std::pair<const char*, const char*>> expected;  // found text, ISO date
};

// Every date with its place in the text; the French, Italian and slash forms are searched
// here only.
const AllDatesCase kAllDatesCases[] = {
    {"none", "nächste Woche", {}},
    {"every_form_in_text_order",
     "12.03.2024, 2024-05-01 und 3. Okt. 2024 oder March 12, 2024",
     {{"12.03.2024", "2024-03-12"},
      {"2024-05-01", "2024-05-01"},
      {"3. Okt. 2024", "2024-10-03"},
      {"March 12, 2024", "2024-03-12"}}},
    {"french", "né le 12 mars 1980, 1er janvier 2001, 3 févr. 2002",
     {{"12 mars 1980", "1980-03-12"}, {"1er janvier 2001", "2001-01-01"},
      {"3 févr. 2002", "2002-02-03"}}},
    {"italian", "nato il 1° maggio 1975 e il 3 DICEMBRE 1999",
     {{"1° maggio 1975", "1975-05-01"}, {"3 DICEMBRE 1999", "1999-12-03"}}},
    {"slashes_day_first_then_month_first", "14/07/2001 und 07/14/2001",
     {{"14/07/2001", "2001-07-14"}, {"07/14/2001", "2001-07-14"}}},
    {"out_of_range_skipped", "31.02.2024, 30 février 2024, 32/01/2024, 1.3.2024",
     {{"1.3.2024", "2024-03-01"}}},
    {"time_belongs_to_the_date", "am 12.03.2024 um 10:30 Uhr.", {{"12.03.2024 um 10:30 Uhr", "2024-03-12"}}},
    {"month_name_inside_word_is_none", "12 marsupial 2024 und 3 setole 2020", {}},
    {"english_day_first", "born on 12 March 1980, the 1st of May, 2024 or 3 Sept. 1999",
     {{"12 March 1980", "1980-03-12"}, {"1st of May, 2024", "2024-05-01"},
      {"3 Sept. 1999", "1999-09-03"}}},
    {"two_digit_years", "Geburtsdatum: 7.7.85, DOB 12/03/85, Stichtag 1.1.05",
     {{"7.7.85", "1985-07-07"}, {"12/03/85", "1985-03-12"}, {"1.1.05", "2005-01-01"}}},
    {"two_digit_year_not_inside_longer_numbers", "Version 2.10.3.4, 192.168.1.10, 31.2.85, 1.2.345",
     {}},
    {"utf16_positions_after_emoji", "😀 12.03.2024", {{"12.03.2024", "2024-03-12"}}},
};

class AllDatesTable : public testing::TestWithParam<AllDatesCase> {};

// Cutting the found range out of the text checks start and length together: a range that is off by
// one shows up as different words.
TEST_P(AllDatesTable, FindsEveryDateWithItsRange) {
    const AllDatesCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    std::vector<std::pair<std::string, std::string>> actual;
    for (const DateDetector::Found& found : DateDetector::allDates(text, QTimeZone("Europe/Zurich"))) {
        // start and length count UTF-16 units, as QString does. An emoji outside the basic plane
        // takes two, so in the last row the date starts at 3, after the emoji and a space. The
        // time is dropped here, so a row with a time checks only that the range covers it.
        actual.emplace_back(text.mid(found.start, found.length).toStdString(),
                            found.dateTime.date().toString(Qt::ISODate).toStdString());
    }
    std::vector<std::pair<std::string, std::string>> expected;
    // Copied into std::string because comparing the const char* pairs would compare addresses, not
    // text.
    for (const auto& [found, date] : c.expected) expected.emplace_back(found, date);
    EXPECT_EQ(actual, expected);
}

// Shares its prefix with the instantiation above; the differing suite names keep the full test
// names apart.
INSTANTIATE_TEST_SUITE_P(DateDetector, AllDatesTable, testing::ValuesIn(kAllDatesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The four forms are the ISO date, the dotted numeric date, the German month name and the English
// month name before the day. Both texts here are dates that allDates finds in the table above, so
// extending the patterns for one function must not widen the other.
TEST(DateDetector, FirstDateKeepsItsFourForms) {
    const QTimeZone zurich("Europe/Zurich");
    EXPECT_FALSE(DateDetector::firstDate(QStringLiteral("né le 12 mars 1980"), zurich));
    EXPECT_FALSE(DateDetector::firstDate(QStringLiteral("14/07/2001"), zurich));
}

}  // namespace
