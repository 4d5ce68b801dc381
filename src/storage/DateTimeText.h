#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// The one stored form of a time: UTC text "yyyy-MM-dd HH:mm:ss.SSS" (milliseconds always
// present), so that comparing two texts in SQL compares the times.
//
// Only times of the years 1 to 9999 (UTC) have this form; nothing else is ever written.
class DateTimeText {
public:
    // True for a valid time whose UTC year lies in 1...9999.
    static bool isStorable(const QDateTime& time);
    // Converts to UTC first. A time that is not storable (invalid, or outside the years
    // 1...9999) gives an empty string.
    static QString toText(const QDateTime& time);
    // Reads the stored form as UTC. Also accepts a "T" between date and time and a missing
    // fractional part (older or hand-written rows); anything else gives none. The result is
    // independent of the local time zone (a time inside a local DST gap still reads).
    static std::optional<QDateTime> fromText(QStringView text);
};
