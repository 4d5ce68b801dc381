#pragma once

#include <QString>
#include <QStringView>
#include <string>

// "Characters" in the program's rules are user-perceived characters (extended grapheme
// clusters); "scalars" are Unicode code points. These helpers are the one place that counts them.
namespace TextHelpers {

// Number of grapheme clusters in `text`.
qsizetype characterCount(QStringView text);

// The first `count` grapheme clusters of `text` (all of it when shorter).
QString prefixCharacters(const QString& text, qsizetype count);

// True when `text` has more than `limit` grapheme clusters. Looks at no more of a long text
// than it needs, so guards on megabyte texts stay cheap.
bool hasMoreCharactersThan(QStringView text, qsizetype limit);

// The last `count` grapheme clusters of `text` (all of it when shorter).
QString suffixCharacters(const QString& text, qsizetype count);

// Number of Unicode scalars (code points) in `text`.
qsizetype scalarCount(QStringView text);

// True for U+0009 and the Unicode space separators (category Zs).
bool isSpaceOrTab(char32_t scalar);

// `text` without leading and trailing spaces and tabs (see isSpaceOrTab); line breaks stay.
QString trimmingSpacesAndTabs(const QString& text);

// True for the line-break scalars: U+000A to U+000D, next line (U+0085), line separator
// (U+2028) and paragraph separator (U+2029).
bool isLineBreak(char32_t scalar);

// `text` with its diacritics removed (ä -> a, é -> e, Zoë -> Zoe): every scalar whose canonical
// decomposition is a base plus non-spacing marks becomes that base, and non-spacing marks
// are dropped. Letters without such a decomposition (ß, ø, ł, Hangul) stay as they are.
QString foldingDiacritics(const QString& text);

// The scalars of `text` that are letters, marks or numbers (Unicode categories L*, M*, N*),
// in their order; spaces, punctuation and symbols are dropped.
QString keepingAlphanumerics(QStringView text);

// One element per Unicode scalar of `text`, in order (a letter followed by a combining mark
// gives two elements). An unpaired surrogate becomes U+FFFD.
std::u32string characterPerScalar(QStringView text);

// Full, context-sensitive Unicode case mappings of `text` (ICU, root locale, so independent of
// the user's locale): "ß" -> "SS", "İ" -> "i̇", and a capital sigma lowers to "ς" at the end of
// a word ("ΣΑΣ" -> "σας"). Linear in the length of `text`.
QString uppercased(const QString& text);
QString lowercased(const QString& text);

// Appends `word` to `out` with its first scalar in its full title-case form ("ß" -> "Ss",
// "ǆ" -> "ǅ") and everything after it lowered as by lowercased(), with `word` as the context
// (what stands around `word` does not count). Linear in the length of `word`.
void appendTitlecasedWord(QString& out, QStringView word);

}  // namespace TextHelpers
