#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times in the conventions of a region (ICU date and time styles), in the local time
// zone as the process saw it when the first formatter was made. One formatter per locale and
// style pair is built on first use and kept; calls are thread-safe.
class LocaleDateFormatter {
public:
    enum class Style { none, shortStyle, medium, longStyle, full };

    // `moment` formatted with `dateStyle` and `timeStyle` (`none` leaves that part out) for
    // `locale`, which defaults to the program's current locale. An invalid moment or both
    // styles `none` give empty text.
    static QString format(const QDateTime& moment, Style dateStyle, Style timeStyle,
                          const QLocale& locale = QLocale());
};
