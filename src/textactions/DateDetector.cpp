/*
 * Finds dates in running text by running one regular expression for each written form. A match
 * only shows that the text has the shape of a date; a reader function then takes the numbers from
 * the capture groups and rejects what is no real day or time. firstDate() takes the first accepted
 * match of each of four forms and returns the earliest, while allDates() gathers the accepted
 * matches of six patterns, sorts them and drops overlaps. Patterns and readers are tied together
 * by group numbers, so the two must change together.
 */
#include "DateDetector.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct MonthName {
    // A lower-case literal that is used twice: placed unescaped into a pattern, and compared with
    // what that pattern captured. It must therefore hold no character that has a meaning in a
    // regular expression.
    const char16_t* name;
    // 1 to 12, as QDate counts months; monthNumber() uses 0 to say that no name fits.
    int month;
};

// Longer names first: the alternation takes the first that fits.
constexpr std::array kGermanMonths = {
    MonthName{u"september", 9}, MonthName{u"dezember", 12}, MonthName{u"november", 11},
    MonthName{u"februar", 2},   MonthName{u"oktober", 10},  MonthName{u"januar", 1},
    MonthName{u"jänner", 1},    MonthName{u"august", 8},    MonthName{u"maerz", 3},
    MonthName{u"april", 4},     MonthName{u"märz", 3},      MonthName{u"juni", 6},
    MonthName{u"juli", 7},      MonthName{u"sept", 9},      MonthName{u"jan", 1},
    MonthName{u"feb", 2},       MonthName{u"mär", 3},       MonthName{u"mrz", 3},
    MonthName{u"apr", 4},       MonthName{u"mai", 5},       MonthName{u"jun", 6},
    MonthName{u"jul", 7},       MonthName{u"aug", 8},       MonthName{u"sep", 9},
    MonthName{u"okt", 10},      MonthName{u"nov", 11},      MonthName{u"dez", 12},
};

constexpr std::array kEnglishMonths = {
    MonthName{u"september", 9}, MonthName{u"february", 2}, MonthName{u"november", 11},
    MonthName{u"december", 12}, MonthName{u"january", 1},  MonthName{u"october", 10},
    MonthName{u"august", 8},    MonthName{u"march", 3},    MonthName{u"april", 4},
    MonthName{u"june", 6},      MonthName{u"july", 7},     MonthName{u"sept", 9},
    MonthName{u"jan", 1},       MonthName{u"feb", 2},      MonthName{u"mar", 3},
    MonthName{u"apr", 4},       MonthName{u"may", 5},      MonthName{u"jun", 6},
    MonthName{u"jul", 7},       MonthName{u"aug", 8},      MonthName{u"sep", 9},
    MonthName{u"oct", 10},      MonthName{u"nov", 11},     MonthName{u"dec", 12},
};

// French and Italian names for the all-dates search only; firstDate() keeps its four forms.
constexpr std::array kFrenchMonths = {
    MonthName{u"septembre", 9}, MonthName{u"décembre", 12}, MonthName{u"decembre", 12},
    MonthName{u"novembre", 11}, MonthName{u"février", 2},   MonthName{u"fevrier", 2},
    MonthName{u"juillet", 7},   MonthName{u"janvier", 1},   MonthName{u"octobre", 10},
    MonthName{u"avril", 4},     MonthName{u"févr", 2},      MonthName{u"fevr", 2},
    MonthName{u"janv", 1},      MonthName{u"juil", 7},      MonthName{u"sept", 9},
    MonthName{u"août", 8},      MonthName{u"aout", 8},      MonthName{u"mars", 3},
    MonthName{u"juin", 6},      MonthName{u"avr", 4},       MonthName{u"mai", 5},
    MonthName{u"oct", 10},      MonthName{u"nov", 11},      MonthName{u"déc", 12},
    MonthName{u"dec", 12},
};

// The entries feb, mar, apr and nov are in the English table too, with the same months. That
// agreement matters: allDates() asks the English, French and Italian tables in turn and takes the
// first hit, so a shared spelling with a different month here would have no effect.
constexpr std::array kItalianMonths = {
    MonthName{u"settembre", 9}, MonthName{u"novembre", 11}, MonthName{u"dicembre", 12},
    MonthName{u"febbraio", 2},  MonthName{u"gennaio", 1},   MonthName{u"ottobre", 10},
    MonthName{u"maggio", 5},    MonthName{u"giugno", 6},    MonthName{u"luglio", 7},
    MonthName{u"agosto", 8},    MonthName{u"aprile", 4},    MonthName{u"marzo", 3},
    MonthName{u"gen", 1},       MonthName{u"feb", 2},       MonthName{u"mar", 3},
    MonthName{u"apr", 4},       MonthName{u"mag", 5},       MonthName{u"giu", 6},
    MonthName{u"lug", 7},       MonthName{u"ago", 8},       MonthName{u"set", 9},
    MonthName{u"ott", 10},      MonthName{u"nov", 11},      MonthName{u"dic", 12},
};

// Gives the inside of a group, such as september|february|november, without parentheses. The
// caller adds those, which lets dayFirstPattern() join three lists in one group.
template <std::size_t N>
QString alternation(const std::array<MonthName, N>& months) {
    QStringList names;
    for (const MonthName& month : months) names.append(QString::fromUtf16(month.name));
    return names.join(u'|');
}

// Compares whole names and ignores case as the patterns do, so MÄRZ gives 3. An unknown name gives
// 0, which makes the QDate built from it invalid.
template <std::size_t N>
int monthNumber(const std::array<MonthName, N>& months, QStringView name) {
    for (const MonthName& month : months) {
        if (name.compare(QStringView(month.name), Qt::CaseInsensitive) == 0) return month.month;
    }
    return 0;
}

// Time of day after a numeric, German or English date; captures hour, minute, second, a/p.
const QString& timeSuffix() {
    // The whole suffix is optional, so a date with no time after it still matches and leaves these
    // groups empty. Its four capturing groups come after the three of the date and become groups 4
    // to 7; the others are non-capturing to keep those numbers fixed. In "12.03.2024, 14:30 Uhr"
    // group 4 is 14, group 5 is 30, and 6 and 7 are empty.
    static const QString suffix = QStringLiteral(
        R"((?:(?:\s*,\s*|\s+)(?:(?:um|at)\s+)?(\d{1,2}):(\d{2})(?::(\d{2}))?(?!\d))"
        R"((?:\s*(?:uhr(?!\p{L})|([ap])\.?m\.?(?!\p{L})))?)?)");
    return suffix;
}

// The patterns are fixed: one that does not compile is a programming error.
QRegularExpression compiled(const QString& source) {
    // Ignoring case lets the lower-case tables match März and MARCH. With Unicode properties \s
    // also takes a no-break space, for instance between day and month.
    QRegularExpression pattern(source, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid()) {
        qFatal("Tavrin: DateDetector: pattern does not compile: %s",
               qPrintable(pattern.errorString()));
    }
    return pattern;
}

const QRegularExpression& isoPattern() {
    // Built once, on first use, even when several threads arrive together. Groups 1 to 3 are year,
    // month and day, 4 to 6 the time and 7 the zone. A fraction of a second is matched so that a
    // zone after it can still be reached, but it is not captured and so is dropped.
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\d.\-/])(\d{4})-(\d{2})-(\d{2}))"
                       R"((?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d{1,9})?)?(?!\d))"
                       R"((?:\s*(z(?!\p{L})|[+-]\d{2}(?::?\d{2})?)(?![\d:]))?)?(?!\d))"));
    return pattern;
}

const QRegularExpression& numericPattern() {
    // The look-behind and the last look-ahead refuse a piece of a longer dotted number: 1.2.2024.5
    // gives no match, while the full stop in "on 1.2.2024." does no harm.
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\d.])(\d{1,2})\.(\d{1,2})\.(\d{4})(?!\d)(?!\.\d))") +
            timeSuffix());
    return pattern;
}

const QRegularExpression& germanPattern() {
    // The two raw strings open and close group 2 around the month names. Group 1 is the day and 3
    // the year; in englishPattern() the name is group 1 and the day group 2.
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\d.])(\d{1,2})\.\s*()") + alternation(kGermanMonths) +
            QStringLiteral(R"()\.?\s+(\d{4})(?!\d))") + timeSuffix());
    return pattern;
}

const QRegularExpression& englishPattern() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<!\p{L})()") + alternation(kEnglishMonths) +
            QStringLiteral(R"()\.?\s+(\d{1,2})(?:st|nd|rd|th)?(?!\d),?\s+(\d{4})(?!\d))") +
            timeSuffix());
    return pattern;
}

// What allDates() searches beyond firstDate()'s forms, each in one pass over the text.
// Day, month and year with dots, the year with four digits or two (7.7.85); a version number
// "1.2.10" reads the same, and callers that want only some dates look at what stands beside
// them.
const QRegularExpression& dottedDatePattern() {
    // Four digits are tried before two, and no digit may follow, so 1.2.198 is refused instead of
    // being read with the year 19.
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\d.])(\d{1,2})\.(\d{1,2})\.(\d{4}|\d{2})(?!\d)(?!\.\d))") +
        timeSuffix());
    return pattern;
}

// The same with slashes: 12/03/2024, 12/03/85. Day first, as written in Europe; a month-first
// date is read that way when the day-first reading is out of range.
const QRegularExpression& slashedDatePattern() {
    // No time is read after this form: 12/03/2024 10:30 gives midnight, and the match ends with
    // the year.
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\d/.])(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?![\d/]))"));
    return pattern;
}

// The day before the month name in English, French and Italian: "12 March 1980", "1st of May,
// 2024", "12 mars 2024", "1er janvier 2024", "1° maggio 1975", "3 Sept. 1999".
const QRegularExpression& dayFirstPattern() {
    // The look-ahead after the names is what makes one joined list work. In "12 mars 2024" the
    // English "mar" fits first, but the "s" behind it is a letter, so the search goes back and
    // takes the French "mars".
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"((?<![\d.\p{L}])(\d{1,2})(?:st|nd|rd|th|er|[°º])?\s+(?:of\s+)?()") +
        alternation(kEnglishMonths) + u'|' + alternation(kFrenchMonths) + u'|' +
        alternation(kItalianMonths) + QStringLiteral(R"()(?!\p{L})\.?,?\s+(\d{4})(?!\d))"));
    return pattern;
}

// A two-digit year in the hundred years 1930 to 2029.
int fullYear(int twoDigits) { return twoDigits >= 30 ? 1900 + twoDigits : 2000 + twoDigits; }

struct Candidate {
    qsizetype start = 0;
    qsizetype length = 0;
    QDateTime dateTime;
};

int number(const QRegularExpressionMatch& match, int group) {
    return match.capturedView(group).toInt();
}

// Time from the groups hour, hour+1 (minute), hour+2 (second), hour+3 (a/p); midnight when
// the hour group is empty; invalid when out of range.
QTime timeOfDay(const QRegularExpressionMatch& match, int hourGroup, bool hasMeridiem) {
    // The length decides, not the number: in 00:15 the hour is also 0, but its group is two
    // characters long and the minutes are kept.
    if (match.capturedLength(hourGroup) == 0) return QTime(0, 0);
    int hour = number(match, hourGroup);
    const int minute = number(match, hourGroup + 1);
    const int second = match.capturedLength(hourGroup + 2) ? number(match, hourGroup + 2) : 0;
    if (hasMeridiem && match.capturedLength(hourGroup + 3) > 0) {
        // With am or pm only the hours 1 to 12 exist. The invalid time for 13:00 pm makes the
        // caller refuse the whole date instead of keeping it at midnight.
        if (hour < 1 || hour > 12) return QTime();
        const bool pm = match.capturedView(hourGroup + 3).compare(u"p", Qt::CaseInsensitive) == 0;
        // 12 % 12 is 0, so 12 am becomes 0 and 12 pm becomes 12; 3 pm becomes 3 + 12 = 15.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return QTime(hour, minute, second);
}

std::optional<QDateTime> isoDate(const QRegularExpressionMatch& match, const QTimeZone& zone) {
    const QDate date(number(match, 1), number(match, 2), number(match, 3));
    // No am or pm here: group 7, where the other forms have it, holds the zone.
    const QTime time = timeOfDay(match, 4, false);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QStringView offset = match.capturedView(7);
    if (offset.isEmpty()) return QDateTime(date, time, zone);
    if (offset.compare(u"z", Qt::CaseInsensitive) == 0) return QDateTime(date, time, QTimeZone::utc());
    const int sign = offset[0] == u'-' ? -1 : 1;
    // The pattern ensures a sign and two digits, so both slices stay inside the text. For +05:30
    // the hours are 5 and the rest, ":30", loses its colon; for +0530 the rest is "30" at once;
    // for -05 it is empty and counts as 0.
    const int hours = offset.sliced(1, 2).toInt();
    QStringView minutesText = offset.sliced(3);
    if (minutesText.startsWith(u':')) minutesText = minutesText.sliced(1);
    const int minutes = minutesText.isEmpty() ? 0 : minutesText.toInt();
    if (hours > 14 || minutes > 59) return std::nullopt;
    // The sign covers the minutes too: -05:30 gives -(5 * 3600 + 30 * 60) = -19800 seconds.
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
}

// Shared by forms whose groups stand in a different order, so the caller passes the group numbers
// and a month already turned into a number. A month of 0 or a day such as 31 February ends in
// none.
std::optional<QDateTime> dayMonthYear(const QRegularExpressionMatch& match, int dayGroup,
                                      int month, int yearGroup, int hourGroup,
                                      const QTimeZone& zone) {
    const QDate date(number(match, yearGroup), month, number(match, dayGroup));
    const QTime time = timeOfDay(match, hourGroup, true);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, zone);
}

// The first match of `pattern` that `read` accepts.
template <typename Reader>
std::optional<Candidate> firstAccepted(const QRegularExpression& pattern, const QString& text,
                                   Reader read) {
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    // A refused match does not end the search, so 31.02.2024 is passed over and a valid date
    // further on can still be found.
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (auto dateTime = read(match)) {
            return Candidate{match.capturedStart(0), match.capturedLength(0), *dateTime};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QDateTime> DateDetector::firstDate(const QString& text, const QTimeZone& zone) {
    const std::array candidates = {
        firstAccepted(isoPattern(), text,
                      [&](const QRegularExpressionMatch& m) { return isoDate(m, zone); }),
        firstAccepted(numericPattern(), text,
                      [&](const QRegularExpressionMatch& m) {
                          return dayMonthYear(m, 1, number(m, 2), 3, 4, zone);
                      }),
        firstAccepted(germanPattern(), text,
                      [&](const QRegularExpressionMatch& m) {
                          return dayMonthYear(m, 1, monthNumber(kGermanMonths, m.capturedView(2)),
                                              3, 4, zone);
                      }),
        firstAccepted(englishPattern(), text,
                      [&](const QRegularExpressionMatch& m) {
                          return dayMonthYear(m, 2, monthNumber(kEnglishMonths, m.capturedView(1)),
                                              3, 4, zone);
                      }),
    };
    std::optional<Candidate> best;
    for (const auto& candidate : candidates) {
        if (!candidate) continue;
        // An earlier start wins before length is looked at. Both comparisons are strict, so on a
        // full tie the form listed first above stays.
        if (!best || candidate->start < best->start ||
            (candidate->start == best->start && candidate->length > best->length)) {
            best = candidate;
        }
    }
    if (!best) return std::nullopt;
    return best->dateTime;
}

namespace {

// Appends to the list without clearing it, so several calls can fill one list, and goes through
// the whole text where firstAccepted() stops at a hit.
template <typename Reader>
void collectAccepted(const QRegularExpression& pattern, const QString& text, Reader read,
                     QList<DateDetector::Found>& out) {
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (auto dateTime = read(match)) {
            out.append({match.capturedStart(0), match.capturedLength(0), *dateTime});
        }
    }
}

}  // namespace

QList<DateDetector::Found> DateDetector::allDates(const QString& text, const QTimeZone& zone) {
    QList<Found> all;
    // The number of digits written decides, not the value: "85" becomes 1985 and "07" becomes
    // 2007, while four digits are taken as they stand.
    const auto year = [](const QRegularExpressionMatch& m, int group) {
        const int written = number(m, group);
        return m.capturedLength(group) == 2 ? fullYear(written) : written;
    };
    collectAccepted(isoPattern(), text,
                    [&](const QRegularExpressionMatch& m) { return isoDate(m, zone); }, all);
    collectAccepted(dottedDatePattern(), text,
                    [&](const QRegularExpressionMatch& m) -> std::optional<QDateTime> {
                        const QDate date(year(m, 3), number(m, 2), number(m, 1));
                        const QTime time = timeOfDay(m, 4, true);
                        if (!date.isValid() || !time.isValid()) return std::nullopt;
                        return QDateTime(date, time, zone);
                    },
                    all);
    collectAccepted(germanPattern(), text,
                    [&](const QRegularExpressionMatch& m) {
                        return dayMonthYear(m, 1, monthNumber(kGermanMonths, m.capturedView(2)), 3,
                                            4, zone);
                    },
                    all);
    collectAccepted(englishPattern(), text,
                    [&](const QRegularExpressionMatch& m) {
                        return dayMonthYear(m, 2, monthNumber(kEnglishMonths, m.capturedView(1)),
                                            3, 4, zone);
                    },
                    all);
    collectAccepted(dayFirstPattern(), text,
                    [&](const QRegularExpressionMatch& m) -> std::optional<QDateTime> {
                        const QStringView name = m.capturedView(2);
                        int month = monthNumber(kEnglishMonths, name);
                        if (month == 0) month = monthNumber(kFrenchMonths, name);
                        if (month == 0) month = monthNumber(kItalianMonths, name);
                        const QDate date(number(m, 3), month, number(m, 1));
                        if (!date.isValid()) return std::nullopt;
                        return QDateTime(date, QTime(0, 0), zone);
                    },
                    all);
    collectAccepted(slashedDatePattern(), text,
                    [&](const QRegularExpressionMatch& m) -> std::optional<QDateTime> {
                        const int y = year(m, 3);
                        const QDate dayFirst(y, number(m, 2), number(m, 1));
                        const QDate monthFirst(y, number(m, 1), number(m, 2));
                        // Day first wins whenever it is a real date, so 12/03/2024 is 12 March. In
                        // 03/25/2024 there is no month 25, so the other reading, 25 March, is
                        // taken. When neither is valid, as in 31/31/2024, the match is dropped.
                        const QDate date = dayFirst.isValid() ? dayFirst : monthFirst;
                        if (!date.isValid()) return std::nullopt;
                        return QDateTime(date, QTime(0, 0), zone);
                    },
                    all);

    // The loop below depends on this order: it keeps the first of several overlapping entries, so
    // the preferred one has to come first.
    std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    QList<Found> dates;
    qsizetype end = 0;
    for (const Found& found : std::as_const(all)) {
        // The end is exclusive, so a date may begin right where the last one stops. In "1 May
        // 2024-03-12" the day-first match covers 0 to 10 and the ISO match starts at 6, so the ISO
        // one is dropped. A dropped entry does not move the end and cannot push out a later one.
        if (!dates.isEmpty() && found.start < end) continue;
        dates.append(found);
        end = found.start + found.length;
    }
    return dates;
}
