#pragma once

#include <QString>
#include <QStringView>

// "Characters" in the program's rules are user-perceived characters (extended grapheme
// clusters); "scalars" are Unicode code points. These helpers are the one place that counts them.
namespace TextHelpers {

// Number of grapheme clusters in `text`.
qsizetype characterCount(QStringView text);

// The first `count` grapheme clusters of `text` (all of it when shorter).
QString prefixCharacters(const QString& text, qsizetype count);

// Number of Unicode scalars (code points) in `text`.
qsizetype scalarCount(QStringView text);

// True for U+0009 and the Unicode space separators (category Zs).
bool isSpaceOrTab(char32_t scalar);

// `text` without leading and trailing spaces and tabs (see isSpaceOrTab); line breaks stay.
QString trimmingSpacesAndTabs(const QString& text);

}  // namespace TextHelpers
