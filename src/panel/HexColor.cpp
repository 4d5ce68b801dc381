/*
 * Turns a colour text into a QColor in two steps: digitsOf settles the length, then parse checks
 * the characters and splits the number into bytes.
 */
#include "HexColor.h"

std::optional<QString> HexColor::digitsOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('#'))) {
        return std::nullopt;
    }
    QString digits = trimmed.mid(1);
    if (digits.size() == 3) {
        QString doubled;
        for (const QChar c : digits) {
            doubled += c;
            doubled += c;
        }
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    return digits;
}

std::optional<QColor> HexColor::parse(const QString& text) {
    const std::optional<QString> maybeDigits = digitsOf(text);
    if (!maybeDigits) {
        return std::nullopt;
    }
    const QString& digits = *maybeDigits;
    // toUInt alone is not strict enough: with base 16 it accepts a "0x" prefix, so "#0xFFFF", six
    // characters long, would pass as a colour.
    for (const QChar c : digits) {
        const char16_t u = c.toLower().unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    if (digits.size() == 6) {
        return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }
    // The opacity comes last: "#11223380" gives red 0x11, green 0x22, blue 0x33 and alpha 0x80.
    return QColor::fromRgb((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                           value & 0xFF);
}
