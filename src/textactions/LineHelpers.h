#pragma once

#include <QString>
#include <QStringList>

// Line and white-space helpers for texts before they are pasted. Pure functions, linear in the
// length of the text; none fails.
//
// White space means tab and the Unicode space separators (TextHelpers::isSpaceOrTab); line
// breaks are the scalars of TextHelpers::isLineBreak.
namespace LineHelpers {

// The pieces between line-break scalars (so "\r\n" leaves an empty piece between the two),
// each trimmed of white space, without the empty ones, in order.
QStringList nonEmptyLines(const QString& text);

// The non-empty lines, each kept only the first time its lower-cased form occurs, joined by
// "\n". The first spelling of a line stays.
QString uniqueLines(const QString& text);

// The non-empty lines, each preceded by "• ", joined by "\n". Empty text gives empty text.
QString bulletList(const QString& text);

// Runs of spaces (U+0020; tabs stay) become one space; runs of three or more line ends
// become two (at most one empty line between paragraphs); every line loses the white space
// at both ends; the whole text loses white space and line breaks at both ends.
// A line end is "\n" or "\r\n"; a "\r\n" keeps its form, so Windows text stays Windows text.
QString tidyWhitespace(const QString& text);

}  // namespace LineHelpers
