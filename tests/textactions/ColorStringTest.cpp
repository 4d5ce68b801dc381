/*
 * Tests reading colours from hex, rgb and hsl notation and writing them back. parseColorString
 * gets a table for each notation, with an empty expectation where the text must be refused; the
 * three formatters share one table that gives each colour in all three notations. A further table
 * pins down how a translucent alpha is printed, where rounding is subtle. The round trips at the
 * end join both directions and show what survives of the digits. Channels are fractions from 0 to
 * 1 throughout, not bytes.
 */
#include <ColorString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

struct ParseCase {
    const char* input;
    // Empty when the input must be refused as a whole; there is no partly read colour.
    std::optional<RGBAColor> expected;
};

// GoogleTest finds this overload through the argument's namespace and shows the input text in its
// messages; without it a row would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

constexpr RGBAColor kRed{1, 0, 0, 1};
constexpr RGBAColor kGreen{0, 1, 0, 1};
constexpr RGBAColor kWhite{1, 1, 1, 1};

class ParseColorStringTest : public ::testing::TestWithParam<ParseCase> {};

// Runs for the rows of the four tables below, so a new notation needs another instantiation and no
// new test body.
TEST_P(ParseColorStringTest, ReadsOrRefuses) {
    const ParseCase& c = GetParam();
    // The inputs hold non-ASCII characters, such as the full-width letters among the hex rows, so
    // they must be decoded as UTF-8.
    const auto result = parseColorString(QString::fromUtf8(c.input));
    // Must be fatal: the lines below read both optionals, which is valid only when the two agree
    // and the result is not empty.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    if (!result) return;
    // The tolerance absorbs floating-point error but is far smaller than one step of an 8-bit
    // channel (1 / 255, about 0.004), so a channel that is off by one step still fails.
    EXPECT_NEAR(result->red, c.expected->red, 1e-9);
    EXPECT_NEAR(result->green, c.expected->green, 1e-9);
    EXPECT_NEAR(result->blue, c.expected->blue, 1e-9);
    EXPECT_NEAR(result->alpha, c.expected->alpha, 1e-9);
}

// Three digits are doubled one by one, so #123 means 0x11, 0x22 and 0x33. In the eight-digit form
// the last pair is alpha: 0x80 is 128 / 255, about 0.502 and not exactly 0.5. Space around the
// text is ignored, but space after the # is not.
INSTANTIATE_TEST_SUITE_P(
    Hex, ParseColorStringTest,
    ::testing::Values(
        ParseCase{"#fff", kWhite},
        ParseCase{"  #FFF\n", kWhite},
        ParseCase{"#00FF00", kGreen},
        ParseCase{"#FF000080", RGBAColor{1, 0, 0, 128 / 255.0}},
        ParseCase{"#123", RGBAColor{0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1}},
        ParseCase{"#abcd", std::nullopt},        // no four-digit short form
        ParseCase{"#abcde", std::nullopt},
        ParseCase{"#abcdef012", std::nullopt},
        ParseCase{"#ggg", std::nullopt},
        ParseCase{"#12345g", std::nullopt},
        ParseCase{"#", std::nullopt},
        ParseCase{"#ｆｆｆ", std::nullopt},      // full-width digits are not read as a number
        ParseCase{"# fff", std::nullopt}));

// Channels run from 0 to 255 or 0% to 100%, alpha from 0 to 1 or up to 100%. Values outside are
// refused, not clamped: 256, -1 and 101% give none. Fractions are kept, so 127.5 becomes 127.5 /
// 255 = 0.5. Both function names take three or four arguments. In the last row the slash counts as
// a space, so the comma before it leaves no argument empty.
INSTANTIATE_TEST_SUITE_P(
    Rgb, ParseColorStringTest,
    ::testing::Values(
        ParseCase{"rgb(255, 0, 0)", kRed},
        ParseCase{"rgb(255 0 0)", kRed},
        ParseCase{"rgb(100%,0%,0%)", kRed},
        ParseCase{" RGB( 255 ,0 , 0 ) \n", kRed},
        ParseCase{"rgb(255 0 0 / 50%)", RGBAColor{1, 0, 0, 0.5}},
        ParseCase{"rgb(255, 0, 0, 0.25)", RGBAColor{1, 0, 0, 0.25}},
        ParseCase{"rgba(10, 20, 30)", RGBAColor{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}},
        ParseCase{"rgb(127.5, 0, 0)", RGBAColor{0.5, 0, 0, 1}},
        ParseCase{"rgb(256, 0, 0)", std::nullopt},
        ParseCase{"rgb(-1, 0, 0)", std::nullopt},
        ParseCase{"rgb(101%, 0, 0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0, 1.5)", std::nullopt},
        ParseCase{"rgb(255, 0, 0, 101%)", std::nullopt},
        ParseCase{"rgb(255, 0, 0", std::nullopt},
        ParseCase{"rgba(255, 0, 0", std::nullopt},
        ParseCase{"rgb(255, 0)", std::nullopt},
        ParseCase{"rgb(1, 2, 3, 0.5, 1)", std::nullopt},
        ParseCase{"rgb()", std::nullopt},
        ParseCase{"rgb(a, b, c)", std::nullopt},
        ParseCase{"rgb(0x10, 0, 0)", std::nullopt},
        ParseCase{"rgb(nan, 0, 0)", std::nullopt},
        ParseCase{"rgb(255, 0, 0) x", std::nullopt},
        ParseCase{"rgbx(255, 0, 0)", std::nullopt},
        // Commas only stand between arguments: none may be left empty.
        ParseCase{"rgb(,,255,0,0)", std::nullopt},
        ParseCase{"rgb(,255,0,0)", std::nullopt},
        ParseCase{"rgb(255,0,0,)", std::nullopt},
        ParseCase{"rgb(255, 0, 0 , )", std::nullopt},
        ParseCase{"rgb(255,,0,0)", std::nullopt},
        ParseCase{"rgb(255, ,0, 0)", std::nullopt},
        ParseCase{"rgb(,)", std::nullopt},
        // Every separator the notation allows: commas, spaces, both, and "/" as a space.
        ParseCase{"rgb(255,0,0)", kRed},
        ParseCase{"rgb(255 ,0 ,0)", kRed},
        ParseCase{"rgb(  255  0  0  )", kRed},
        ParseCase{"rgb(255, 0, 0 / 0.5)", RGBAColor{1, 0, 0, 0.5}},
        ParseCase{"rgb(255 0 0/0.5)", RGBAColor{1, 0, 0, 0.5}},
        ParseCase{"rgba(255,0,0,/0.5)", RGBAColor{1, 0, 0, 0.5}}));

// The hue runs from 0 to 360 with both ends allowed and both red; saturation and lightness are
// percentages or fractions up to 1. For 240, 100%, 25% the spread between the channels is 1 - |2 *
// 0.25 - 1| = 0.5, which gives blue 0.5 and the others 0. The last row shows that an exponent may
// precede the unit: 0.5e2 is hue 50, in the sector from red to yellow, so green is 50 / 60.
INSTANTIATE_TEST_SUITE_P(
    Hsl, ParseColorStringTest,
    ::testing::Values(
        ParseCase{"hsl(120, 100%, 50%)", kGreen},
        ParseCase{"hsl(120deg 1 0.5)", kGreen},
        ParseCase{"HSLA(120DEG, 100%, 50%, 50%)", RGBAColor{0, 1, 0, 0.5}},
        ParseCase{"hsl(120 100% 50% / 0.25)", RGBAColor{0, 1, 0, 0.25}},
        ParseCase{"hsl(360, 100%, 50%)", kRed},
        ParseCase{"hsl(0, 100%, 50%)", kRed},
        ParseCase{"hsl(240, 100%, 25%)", RGBAColor{0, 0, 0.5, 1}},
        ParseCase{"hsl(300, 100%, 50%)", RGBAColor{1, 0, 1, 1}},
        ParseCase{"hsl(0, 0%, 50%)", RGBAColor{0.5, 0.5, 0.5, 1}},
        ParseCase{"hsl(120, 100, 50)", std::nullopt},   // bare 100 is out of 0...1
        ParseCase{"hsl(361, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(-1, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(50%, 1, 0.5)", std::nullopt},    // a hue is no percentage
        ParseCase{"hsl(120, 1, 0.5, 2)", std::nullopt},
        ParseCase{"hsl(120, 1)", std::nullopt},
        ParseCase{"hsl(120, 1, 0.5", std::nullopt},
        // "deg" is a unit after the number, nothing else.
        ParseCase{"hsl(1deg2, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(deg120, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(120degdeg, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(deg, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(120 deg, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(120deg%, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(,120, 100%, 50%)", std::nullopt},
        ParseCase{"hsl(120, 100%, 50%,)", std::nullopt},
        ParseCase{"hsl(0.5e2deg, 100%, 50%)", RGBAColor{1, 50 / 60.0, 0, 1}}));

// Empty text, colour names and a colour inside a longer text are refused: the whole trimmed input
// has to be the notation.
INSTANTIATE_TEST_SUITE_P(
    Other, ParseColorStringTest,
    ::testing::Values(ParseCase{"", std::nullopt}, ParseCase{"   \n", std::nullopt},
                      ParseCase{"red", std::nullopt}, ParseCase{"color: #fff", std::nullopt}));

// One colour and its expected text in each notation. Alpha shows up only when it is below 1: as a
// fourth hex pair, or as the rgba and hsla forms.
struct FormatCase {
    RGBAColor color;
    const char* hex;
    const char* rgb;
    const char* hsl;
};

class ColorFormatterTest : public ::testing::TestWithParam<FormatCase> {};

// The expectations are not fatal, so one failing row reports each notation that is wrong.
TEST_P(ColorFormatterTest, WritesEachNotation) {
    const FormatCase& c = GetParam();
    const RGBAColor& k = c.color;
    EXPECT_EQ(formatColorHex(k.red, k.green, k.blue, k.alpha), QString::fromUtf8(c.hex));
    EXPECT_EQ(formatColorRGB(k.red, k.green, k.blue, k.alpha), QString::fromUtf8(c.rgb));
    EXPECT_EQ(formatColorHSL(k.red, k.green, k.blue, k.alpha), QString::fromUtf8(c.hsl));
}

// Channels are scaled by 255 and rounded: 0.25 gives 63.75, so 64 or 0x40, and 0.75 gives 191.25,
// so 191 or 0xBF. An alpha of 1.5 counts as opaque. For 0.996 the hex pair is 253.98, so FE, while
// the two-digit decimal already reads 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorFormatterTest,
    ::testing::Values(
        FormatCase{{1, 0, 0, 1}, "#FF0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)"},
        FormatCase{{0, 1, 0, 1.5}, "#00FF00", "rgb(0, 255, 0)", "hsl(120, 100%, 50%)"},
        FormatCase{{0, 0, 1, 0.5}, "#0000FF80", "rgba(0, 0, 255, 0.5)", "hsla(240, 100%, 50%, 0.5)"},
        FormatCase{{1, 0, 1, 1}, "#FF00FF", "rgb(255, 0, 255)", "hsl(300, 100%, 50%)"},
        // Halves round away from zero: 127.5 -> 128, lightness 50.
        FormatCase{{0.5, 0.5, 0.5, 1}, "#808080", "rgb(128, 128, 128)", "hsl(0, 0%, 50%)"},
        FormatCase{{0, 0, 0, 0}, "#00000000", "rgba(0, 0, 0, 0)", "hsla(0, 0%, 0%, 0)"},
        FormatCase{{1, 1, 1, 0.25}, "#FFFFFF40", "rgba(255, 255, 255, 0.25)", "hsla(0, 0%, 100%, 0.25)"},
        FormatCase{{1, 1, 1, 1.0 / 3.0}, "#FFFFFF55", "rgba(255, 255, 255, 0.33)", "hsla(0, 0%, 100%, 0.33)"},
        // Just below 1: printed as 1 but still the alpha form.
        FormatCase{{1, 0, 0, 0.996}, "#FF0000FE", "rgba(255, 0, 0, 1)", "hsla(0, 100%, 50%, 1)"},
        // Hue 359.58 rounds up to 360.
        FormatCase{{1, 0, 0.007, 1}, "#FF0002", "rgb(255, 0, 2)", "hsl(360, 100%, 50%)"},
        FormatCase{{0.25, 0.5, 0.75, 1}, "#4080BF", "rgb(64, 128, 191)", "hsl(210, 50%, 50%)"}));

// Alpha is printed exactly as C's "%.2g" prints it: ties of the binary value round to even.
struct AlphaCase {
    // Below 1 in each row, because an opaque colour is written without alpha and would not match
    // the rgba and hsla texts the test builds.
    double alpha;
    const char* printed;
};

void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.alpha; }

class AlphaFormatTest : public ::testing::TestWithParam<AlphaCase> {};

// Red stays fixed so that alpha is the only part that varies, and both decimal notations must
// print it alike.
TEST_P(AlphaFormatTest, PrintsTwoSignificantDigitsLikePrintf) {
    const AlphaCase& c = GetParam();
    const QString printed = QString::fromUtf8(c.printed);
    EXPECT_EQ(formatColorRGB(1, 0, 0, c.alpha), QStringLiteral("rgba(255, 0, 0, %1)").arg(printed));
    EXPECT_EQ(formatColorHSL(1, 0, 0, c.alpha), QStringLiteral("hsla(0, 100%, 50%, %1)").arg(printed));
}

// Eighths are exact in binary, so 0.125 and 0.375 are true ties and go to the even digit: 0.12 and
// 0.38. 1e-05 shows that very small values switch to exponent form.
INSTANTIATE_TEST_SUITE_P(
    Table, AlphaFormatTest,
    ::testing::Values(AlphaCase{0.125, "0.12"}, AlphaCase{0.375, "0.38"},
                      AlphaCase{0.625, "0.62"}, AlphaCase{0.875, "0.88"},
                      AlphaCase{1.0 / 3.0, "0.33"},
                      AlphaCase{0.995, "0.99"},  // the double lies just below 0.995
                      AlphaCase{0.996, "1"}, AlphaCase{1e-05, "1e-05"},
                      AlphaCase{0.5, "0.5"}, AlphaCase{0, "0"}));

// 0x80 is read as 128 / 255 = 0.50196, which prints as 0.5 with two significant digits.
TEST(ColorStringRoundTrip, HexWithAlphaPrintsAsHalfAlphaRgba) {
    const auto color = parseColorString(QStringLiteral("#FF000080"));
    ASSERT_TRUE(color);
    EXPECT_EQ(formatColorRGB(color->red, color->green, color->blue, color->alpha),
              QStringLiteral("rgba(255, 0, 0, 0.5)"));
    // The parsed value still holds the exact byte, so hex gives 80 again. Parsing the rgba text
    // would not prove this, since 0.5 * 255 = 127.5 reaches 128 only by rounding.
    EXPECT_EQ(formatColorHex(color->red, color->green, color->blue, color->alpha),
              QStringLiteral("#FF000080"));
}

// The colour passes through red 0.25, green 0.5 and blue 0.75. The way back must give 210, 50% and
// 50% despite the conversion, which relies on the formatter rounding to whole numbers.
TEST(ColorStringRoundTrip, HslReadBackIsTheSameColour) {
    const auto color = parseColorString(QStringLiteral("hsl(210, 50%, 50%)"));
    ASSERT_TRUE(color);
    EXPECT_EQ(formatColorHSL(color->red, color->green, color->blue, color->alpha),
              QStringLiteral("hsl(210, 50%, 50%)"));
}

}  // namespace
