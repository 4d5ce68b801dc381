#include "DateTimeText.h"

#include <QDate>
#include <QTime>

bool DateTimeText::isStorable(const QDateTime& time) {
    if (!time.isValid()) return false;
    const int year = time.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QString DateTimeText::toText(const QDateTime& time) {
    // "yyyy" of a later year has five digits, of an earlier one a sign: neither reads back.
    if (!isStorable(time)) return {};
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

// Reads `count` ASCII digits at `pos`; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, qsizetype count) {
    if (pos + count > text.size()) return -1;
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

std::optional<QDateTime> DateTimeText::fromText(QStringView text) {
    // yyyy-MM-dd HH:mm:ss[.SSS]; positions are fixed.
    if (text.size() != 19 && text.size() != 23) return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || (text[10] != u' ' && text[10] != u'T') ||
        text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2),
              second = digits(text, 17, 2);
    int millisecond = 0;
    if (text.size() == 23) {
        if (text[19] != u'.') return std::nullopt;
        millisecond = digits(text, 20, 3);
    }
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 ||
        millisecond < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // Built directly in UTC: parsing as local time first would lose times in a DST gap.
    return QDateTime(date, time, Qt::UTC);
}
