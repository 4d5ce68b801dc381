/*
 * Translates between color text and channel values from 0 to 1. parseColorString normalizes the
 * text and picks the hex, rgb or hsl reader; the function forms are first split into argument
 * texts, then checked for range and converted. A part that cannot be read or is out of range makes
 * the whole result none. The formatters go the other way from red, green, blue and alpha, and
 * leave alpha out once it reaches 1.
 */
#include "ColorString.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <initializer_list>

namespace {

bool isAsciiHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// A plain decimal floating-point number, nothing around it: "12", "-0.5", ".5", "1e3".
std::optional<double> parseDecimal(const QString& text) {
    static const QRegularExpression kDecimal(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!kDecimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "1e999" fits the pattern but not a double, and is refused here.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<RGBAColor> parseHexColor(const QString& text) {
    QString digits = text.mid(1);
    // The short form repeats each digit: "#f80" is read as "ff8800". A four-digit form is not
    // accepted.
    if (digits.size() == 3) {
        QString doubled;
        for (const QChar c : digits) doubled.append(c).append(c);
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    // Checked before toUInt, which would let a "0x" prefix through, as in "#0x1234".
    if (!std::all_of(digits.cbegin(), digits.cend(), isAsciiHexDigit)) return std::nullopt;
    bool ok = false;
    quint32 value = digits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // Six digits get an opaque alpha as lowest byte, so both lengths unpack alike: "ff8800"
    // becomes 0xff8800ff.
    if (digits.size() == 6) value = (value << 8) | 0xFFu;
    return RGBAColor{((value >> 24) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0,
                     ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// The argument texts of "name(...)" for the first name the text begins with (followed by "(").
// Without a closing ")" at the very end the answer is none, and no later name is tried.
std::optional<QStringList> colorFunctionComponents(const QString& text,
                                                   std::initializer_list<QStringView> names) {
    for (const QStringView name : names) {
        // With the "(" in the comparison, "rgb" does not match "rgba(", and a space before the
        // parenthesis matches no name.
        const QString opening = name.toString() + QLatin1Char('(');
        if (!text.startsWith(opening)) continue;
        if (!text.endsWith(QLatin1Char(')'))) return std::nullopt;
        QString inner = text.mid(opening.size(), text.size() - opening.size() - 1);
        // A slash before alpha counts as a space, so "255 0 0 / 50%" splits into four arguments.
        inner.replace(QLatin1Char('/'), QLatin1Char(' '));
        // Spaces may pad the list and the separators; a separator holds at most one comma, so
        // a comma at either end or two in a row leave an empty argument, which is refused.
        static const QRegularExpression kSeparator(QStringLiteral(" *, *| +"));
        qsizetype begin = 0;
        qsizetype end = inner.size();
        while (begin < end && inner[begin] == QLatin1Char(' ')) ++begin;
        while (end > begin && inner[end - 1] == QLatin1Char(' ')) --end;
        const QStringList arguments = inner.sliced(begin, end - begin).split(kSeparator);
        // A null QString equals an empty one, so this finds empty arguments.
        if (arguments.contains(QString())) return std::nullopt;
        return arguments;
    }
    return std::nullopt;
}

// `scale` is what 100% stands for; a number without "%" is returned unscaled. With a scale of 255,
// "50%" gives 127.5 and "50" gives 50. With a scale of 1, "50" stays 50 and fails the callers'
// unit range, so a saturation is written "50%" or "0.5".
std::optional<double> parseColorComponent(const QString& text, double scale) {
    if (text.endsWith(QLatin1Char('%'))) {
        const auto number = parseDecimal(text.chopped(1));
        if (!number) return std::nullopt;
        return scale * *number / 100.0;
    }
    return parseDecimal(text);
}

bool inUnitRange(double value) { return value >= 0.0 && value <= 1.0; }

std::optional<double> alphaFromComponents(const QStringList& arguments) {
    // The callers admit three or four arguments; without the fourth the color is opaque.
    if (arguments.size() < 4) return 1.0;
    const auto alpha = parseColorComponent(arguments[3], 1.0);
    if (!alpha || !inUnitRange(*alpha)) return std::nullopt;
    return alpha;
}

std::optional<RGBAColor> rgbFromComponents(const QStringList& arguments) {
    if (arguments.size() != 3 && arguments.size() != 4) return std::nullopt;
    double channels[3];
    for (int i = 0; i < 3; ++i) {
        const auto value = parseColorComponent(arguments[i], 255.0);
        // Values out of range are refused, not clamped: 256 or "101%" gives none.
        if (!value || *value < 0.0 || *value > 255.0) return std::nullopt;
        channels[i] = *value / 255.0;
    }
    const auto alpha = alphaFromComponents(arguments);
    if (!alpha) return std::nullopt;
    return RGBAColor{channels[0], channels[1], channels[2], *alpha};
}

std::optional<RGBAColor> hslFromComponents(const QStringList& arguments) {
    if (arguments.size() != 3 && arguments.size() != 4) return std::nullopt;
    // The unit may follow the number once; "1deg2" is no hue.
    QString hueText = arguments[0];
    if (hueText.endsWith(QLatin1String("deg"))) hueText.chop(3);
    const auto hue = parseDecimal(hueText);
    if (!hue || *hue < 0.0 || *hue > 360.0) return std::nullopt;
    const auto saturation = parseColorComponent(arguments[1], 1.0);
    const auto lightness = parseColorComponent(arguments[2], 1.0);
    if (!saturation || !inUnitRange(*saturation)) return std::nullopt;
    if (!lightness || !inUnitRange(*lightness)) return std::nullopt;
    const auto alpha = alphaFromComponents(arguments);
    if (!alpha) return std::nullopt;

    // The hue is counted in sixths of the circle; c is the spread between the largest and smallest
    // channel, x the middle channel before m lifts all three to the wanted lightness. For hue 210,
    // saturation 0.5 and lightness 0.4, h is 3.5, c 0.4, x 0.2 and m 0.2; case 3 then gives red
    // 0.2, green 0.4 and blue 0.6.
    const double h = *hue / 60.0;
    const double c = (1.0 - std::abs(2.0 * *lightness - 1.0)) * *saturation;
    const double x = c * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
    const double m = *lightness - c / 2.0;
    double r = 0, g = 0, b = 0;
    // h is not negative, so the cast rounds down to the sector. At a hue of exactly 360 x is 0,
    // and the color equals that of hue 0.
    switch (static_cast<int>(h)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;  // 5, and 6 for a hue of exactly 360
    }
    return RGBAColor{r + m, g + m, b + m, *alpha};
}

// Halves round away from zero: 127.5 becomes 128.
int roundedInt(double value) { return static_cast<int>(std::round(value)); }

// Two significant digits exactly as C's "%.2g" gives them (the binary value rounded, ties to
// even: 0.125 -> "0.12"), with a point whatever the C locale says.
QString formatAlpha(double alpha) {
    char digits[32];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), alpha,
                                      std::chars_format::general, 2);
    // to_chars writes no terminating zero, so the length comes from result.ptr.
    return QString::fromLatin1(digits, result.ptr - digits);
}

}  // namespace

std::optional<RGBAColor> parseColorString(const QString& text) {
    // The helpers compare with lower-case names and units only, so the case is folded here, once
    // for all forms.
    const QString normalized = text.trimmed().toLower();
    if (normalized.startsWith(QLatin1Char('#'))) return parseHexColor(normalized);
    if (normalized.startsWith(QLatin1String("rgb"))) {
        const auto arguments = colorFunctionComponents(normalized, {u"rgba", u"rgb"});
        return arguments ? rgbFromComponents(*arguments) : std::nullopt;
    }
    if (normalized.startsWith(QLatin1String("hsl"))) {
        const auto arguments = colorFunctionComponents(normalized, {u"hsla", u"hsl"});
        return arguments ? hslFromComponents(*arguments) : std::nullopt;
    }
    return std::nullopt;
}

QString formatColorHex(double red, double green, double blue, double alpha) {
    // Clamping keeps each channel at two digits: 1.2 would otherwise give 306, which needs three.
    const auto byte = [](double channel) { return std::clamp(roundedInt(channel * 255.0), 0, 255); };
    if (alpha >= 1.0) return QString::asprintf("#%02X%02X%02X", byte(red), byte(green), byte(blue));
    // Alpha comes last, in the order parseHexColor reads; 0.5 is written as 80. An alpha just
    // below 1 may round to FF and still keeps its two digits.
    return QString::asprintf("#%02X%02X%02X%02X", byte(red), byte(green), byte(blue), byte(alpha));
}

QString formatColorRGB(double red, double green, double blue, double alpha) {
    const int r = roundedInt(red * 255.0);
    const int g = roundedInt(green * 255.0);
    const int b = roundedInt(blue * 255.0);
    if (alpha >= 1.0) return QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(r).arg(g).arg(b).arg(formatAlpha(alpha));
}

QString formatColorHSL(double red, double green, double blue, double alpha) {
    // Reverses the conversion in hslFromComponents. Red 0.2, green 0.4 and blue 0.6 give a delta
    // of 0.4, a lightness of 0.4 and a saturation of 0.4 / 0.8 = 0.5; blue is largest, so the hue
    // is 60 * (-0.5 + 4) = 210.
    const double maximum = std::max({red, green, blue});
    const double minimum = std::min({red, green, blue});
    const double delta = maximum - minimum;
    const double lightness = (maximum + minimum) / 2.0;
    double hue = 0.0;
    double saturation = 0.0;
    // Greys keep hue and saturation at 0. Without this test they would divide by zero, black and
    // white in the saturation as well.
    if (delta != 0.0) {
        saturation = delta / (1.0 - std::abs(2.0 * lightness - 1.0));
        // Exact comparison works because maximum is a copy of one of the channels.
        if (red == maximum) {
            hue = 60.0 * std::fmod((green - blue) / delta, 6.0);
        } else if (green == maximum) {
            hue = 60.0 * ((blue - red) / delta + 2.0);
        } else {
            hue = 60.0 * ((red - green) / delta + 4.0);
        }
        // Red with more blue than green gives a negative angle: (1, 0, 0.5) yields -30, which
        // becomes 330.
        if (hue < 0.0) hue += 360.0;
    }
    // A hue from 359.5 up is written as 360, which hslFromComponents accepts.
    const int h = roundedInt(hue);
    const int s = roundedInt(saturation * 100.0);
    const int l = roundedInt(lightness * 100.0);
    // In "%2%" the first two characters are the marker and the last is the percent sign that stays
    // in the text.
    if (alpha >= 1.0) return QStringLiteral("hsl(%1, %2%, %3%)").arg(h).arg(s).arg(l);
    return QStringLiteral("hsla(%1, %2%, %3%, %4)").arg(h).arg(s).arg(l).arg(formatAlpha(alpha));
}
