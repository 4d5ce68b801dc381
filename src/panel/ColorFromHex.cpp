/*
 * Reads a board's colour text in two stages: HexColor::digitsOf yields the characters to read, and
 * scanHex turns their leading hex digits into a number. That number is then laid out as red,
 * green, blue and opacity, one byte each from the top.
 */
#include "ColorFromHex.h"

#include "HexColor.h"

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The value of the hex digits at the start of `digits`, after blanks and an optional "0x";
// none when there is no digit.
std::optional<quint64> scanHex(const QString& digits) {
    qsizetype i = 0;
    while (i < digits.size() && digits[i].isSpace()) ++i;
    // The prefix is skipped only when a hex digit follows it. Otherwise the "0" is read as a digit
    // and reading stops at the "x", giving 0.
    if (i + 1 < digits.size() && digits[i] == QLatin1Char('0') &&
        (digits[i + 1] == QLatin1Char('x') || digits[i + 1] == QLatin1Char('X')) &&
        i + 2 < digits.size() && hexDigit(digits[i + 2]) >= 0) {
        i += 2;
    }
    quint64 value = 0;
    bool any = false;
    for (; i < digits.size(); ++i) {
        const int digit = hexDigit(digits[i]);
        if (digit < 0) break;
        any = true;
        // Eight characters at most: no overflow.
        value = value * 16 + quint64(digit);
    }
    if (!any) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<QColor> colorFromHex(const QString& text) {
    const std::optional<QString> digits = HexColor::digitsOf(text);
    if (!digits) {
        return std::nullopt;
    }
    std::optional<quint64> value = scanHex(*digits);
    if (!value) {
        return std::nullopt;
    }
    // Depends on the number of characters, not on how many were read. "FF8000" becomes 0xFF8000FF,
    // opaque orange; "0x12AB" also has six and becomes 0x0012ABFF, so red is 0.
    if (digits->size() == 6) {
        *value = *value * 256 + 255;
    }
    const quint32 rgba = quint32(*value & 0xFFFFFFFFu);
    return QColor::fromRgb(int((rgba >> 24) & 0xFF), int((rgba >> 16) & 0xFF),
                           int((rgba >> 8) & 0xFF), int(rgba & 0xFF));
}
