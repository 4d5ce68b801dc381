#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Dates and times in the conventions of a region (ICU date and time styles). One formatter per
// locale, style pair and time zone is built on first use and kept; calls are thread-safe.
class LocaleDateFormatter {
public:
    enum class Style { none, shortStyle, medium, longStyle, full };

    // `moment` formatted with `dateStyle` and `timeStyle` (`none` leaves that part out) for
    // `locale`, which defaults to the program's current locale, in `zone` (an invalid zone
    // means the local zone as the process saw it when the first formatter was made). The C
    // locale uses the POSIX English forms. An invalid moment, both styles `none` or a locale
    // ICU cannot serve give empty text.
    static QString format(const QDateTime& moment, Style dateStyle, Style timeStyle,
                          const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone());
};
