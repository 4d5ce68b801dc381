#pragma once

#include <QColor>
#include <QString>
#include <optional>

// A board's colour text as a colour. The text, trimmed of white space and line breaks, is "#"
// and three (each digit doubled), six (opaque) or eight (the last pair is the opacity) hex
// digits; anything else is no colour.
class HexColor {
public:
    static std::optional<QColor> parse(const QString& text);
    // The characters after "#" of a colour text trimmed of white space and line breaks, three
    // of them doubled to six; none without "#" or unless six or eight characters result. The
    // characters themselves are not checked.
    static std::optional<QString> digitsOf(const QString& text);
};
