#pragma once

#include <QString>
#include <optional>

// A colour as four channels, each in 0...1 (alpha 1 is opaque).
struct RGBAColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const RGBAColor& other) const = default;
};

// Reads a colour written in one of the web notations, after trimming white space and line
// breaks and ignoring case:
//   "#rgb", "#rrggbb", "#rrggbbaa";
//   "rgb(...)" / "rgba(...)" with 3 or 4 arguments: channels 0...255 or 0%...100%, alpha 0...1
//   or a percentage;
//   "hsl(...)" / "hsla(...)" with 3 or 4 arguments: hue 0...360 (optionally followed by
//   "deg"), saturation and lightness 0...1 or a percentage, alpha as for rgb.
// Arguments are separated by commas and/or spaces, at most one comma between two arguments
// and none before the first or after the last; "/" counts as a space. The function name
// does not decide alpha: only the argument count does. Any other text, or an argument out of
// range or not a number, gives none. Pure; callable from any thread.
std::optional<RGBAColor> parseColorString(const QString& text);

// The formatters take channels in 0...1 and expect finite values. Integers are rounded to
// nearest, halves away from zero. An alpha of 1 or more selects the opaque notation; the
// alpha notations print alpha like C's "%.2g" (0.996 prints as 1 but stays in the alpha form).

// "#RRGGBB", or "#RRGGBBAA" when alpha is below 1; upper-case digits, each byte clamped to 0...255.
QString formatColorHex(double red, double green, double blue, double alpha);

// "rgb(R, G, B)", or "rgba(R, G, B, A)" when alpha is below 1; channels 0...255.
QString formatColorRGB(double red, double green, double blue, double alpha);

// "hsl(H, S%, L%)", or "hsla(H, S%, L%, A)" when alpha is below 1; hue in degrees.
QString formatColorHSL(double red, double green, double blue, double alpha);
