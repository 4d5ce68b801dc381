#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

// Locale-dependent number and date texts of the text converters. Dates go through ICU (its
// medium date style has no QLocale counterpart); ICU formatters are cached per locale and time
// zone and per thread.
namespace LocaleFormats {

// Decimal style, at most 6 fraction digits (trailing zeros dropped), no grouping separator,
// the locale's decimal separator and digits: 3.5 in "de" is "3,5", 1234567 is "1234567".
// A value that rounds to zero is written without a minus sign. None for a non-finite value.
std::optional<QString> decimalNumber(double value, const QLocale& locale);

// The instant `msecsSinceEpoch` in `zone`, as the locale's medium date style followed by its
// short time style ("12.03.2024, 10:30" in "de_CH"). The C locale uses the POSIX English forms.
// None when ICU can't build a formatter for the locale.
std::optional<QString> mediumDateShortTime(qint64 msecsSinceEpoch, const QLocale& locale,
                                           const QTimeZone& zone);

}  // namespace LocaleFormats
