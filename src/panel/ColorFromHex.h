#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The colour of a board's colour text: after trimming white space and line breaks, "#" and
// three (each doubled), six (opaque) or eight (the last pair is the opacity) characters.
//
// The characters are read the lenient way colour texts have always been read here: leading
// blanks are skipped, an optional "0x" is taken, and reading stops at the first character that
// is not a hex digit, keeping the digits read so far ("#12G456" is 0x12, a dark blue). None
// without "#", for another length, or when not one digit can be read. Unlike
// parseColorString, it takes no rgb() or hsl() form.
std::optional<QColor> colorFromHex(const QString& text);
