#include "LocaleFormats.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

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

namespace {

icu::Locale icuLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C) return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status)) return icu::Locale(locale.name().toStdString().c_str());
    return result;
}

icu::TimeZone* icuTimeZone(const QTimeZone& zone, qint64 msecsSinceEpoch) {
    const QByteArray id = zone.isValid() ? zone.id() : QByteArray("UTC");
    icu::TimeZone* result =
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString()));
    icu::UnicodeString resultID;
    if (result->getID(resultID) == icu::UnicodeString(u"Etc/Unknown") && zone.isValid()) {
        // Zones ICU does not know by name are fixed offsets ("UTC+01:00"): the offset at any
        // instant is the offset.
        delete result;
        const int offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch));
        result = new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString::fromUTF8(id.toStdString()));
    }
    return result;
}

}  // namespace

std::optional<QString> mediumDateShortTime(qint64 msecsSinceEpoch, const QLocale& locale,
                                           const QTimeZone& zone) {
    // Formatters are costly to build and not safe to share between threads.
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> cache;
    const std::string key = locale.bcp47Name().toStdString() + '|' + std::to_string(locale.language())
                            + '|' + zone.id().toStdString();
    auto found = cache.find(key);
    if (found == cache.end()) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
        if (!format) return std::nullopt;
        format->adoptTimeZone(icuTimeZone(zone, msecsSinceEpoch));
        found = cache.emplace(key, std::move(format)).first;
    }
    icu::UnicodeString text;
    found->second->format(static_cast<UDate>(msecsSinceEpoch), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace LocaleFormats
