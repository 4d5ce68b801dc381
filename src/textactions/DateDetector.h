#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

// Finds the first calendar date (with an optional time of day) in running text.
//
// Date forms (month names in any letter case):
//   ISO          2024-03-12, optionally "T" or a space and 10:30, 10:30:15 or 10:30:15.250,
//                optionally followed by "Z" or an offset (+01:00, +0100, -05)
//   numeric      12.03.2024 or 1.3.2024 (day.month.four-digit year)
//   German       12. März 2024, 12.März 2024, 12. Mär. 2024 (full names, "Jänner", "Maerz"
//                and the usual abbreviations)
//   English      March 12, 2024, Mar 12 2024, March 12th, 2024
// The numeric, German and English forms may be followed by a time: a comma or spaces, an
// optional "um" or "at", then 10:30 or 10:30:15, optionally "Uhr", "am" or "pm" (also "a.m.").
// A date or time out of range (31.02.2024, 24:00, 13:00 pm) is no date; the search goes on.
// A date without a time means midnight; without an offset the time is read in `zone`.
// Where several forms start at the same place the longest match wins. Linear in the text; the
// patterns are compiled once. Callable from any thread.
class DateDetector {
public:
    static std::optional<QDateTime> firstDate(const QString& text, const QTimeZone& zone);

    // One date found by allDates(): where it stands, in UTF-16 units of the text searched.
    struct Found {
        qsizetype start = 0;
        qsizetype length = 0;
        QDateTime dateTime;
    };

    // Every date in `text`, in text order, none overlapping another: the forms above plus
    // French and Italian day-month-year dates ("12 mars 2024", "1er janvier 2024",
    // "12 marzo 2024", "1° maggio 2024"), English with the day first ("12 March 1980",
    // "1st of May 2024"), day/month/year with slashes (12/03/2024), and day and month with a
    // two-digit year (7.7.85, 12/03/85; 30 to 99 are 1930 to 1999, 00 to 29 are 2000 to
    // 2029). Where two candidates overlap, the one that starts first wins, at the same start
    // the longer.
    // Dates out of range are skipped as in firstDate(), which keeps its own four forms.
    static QList<Found> allDates(const QString& text, const QTimeZone& zone);
};
