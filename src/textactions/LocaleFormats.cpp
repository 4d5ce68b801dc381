#include "LocaleFormats.h"

#include "LocaleDateFormatter.h"


#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace LocaleFormats {

std::optional<QString> decimalNumber(double value, const QLocale& locale) {
    if (!std::isfinite(value)) return std::nullopt;
    // Ties cannot occur at the 7th decimal of a double (no decimal half is a binary fraction),
    // so the locale's rounding gives the same digits as half-to-even.
    if (std::round(value * 1e6) == 0) value = 0.0;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', 6);
    const QString point = plain.decimalPoint();
    const QString zero = plain.zeroDigit();
    const qsizetype pointAt = text.lastIndexOf(point);
    if (pointAt >= 0) {
        qsizetype end = text.size();
        while (end > pointAt + point.size() && QStringView(text).sliced(0, end).endsWith(zero)) {
            end -= zero.size();
        }
        if (end == pointAt + point.size()) end = pointAt;
        text.truncate(end);
    }
    return text;
}

std::optional<QString> mediumDateShortTime(qint64 msecsSinceEpoch, const QLocale& locale,
                                           const QTimeZone& zone) {
    const QString text = LocaleDateFormatter::format(
        QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, QTimeZone::utc()),
        LocaleDateFormatter::Style::medium, LocaleDateFormatter::Style::shortStyle, locale,
        zone.isValid() ? zone : QTimeZone::utc());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace LocaleFormats
