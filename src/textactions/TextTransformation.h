#pragma once

#include "AppLanguage.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The case and line transformations offered while pasting. Stored and identified by its raw
// value (the case name); `kAllTextTransformations` is the order of all cases.
enum class TextTransformation { uppercased, lowercased, titleCase, sentenceCase, singleLine, trimmed };

inline constexpr std::array<TextTransformation, 6> kAllTextTransformations = {
    TextTransformation::uppercased,   TextTransformation::lowercased,
    TextTransformation::titleCase,    TextTransformation::sentenceCase,
    TextTransformation::singleLine,   TextTransformation::trimmed};

namespace TextTransformations {

QString rawValue(TextTransformation transformation);
// Exact, case-sensitive match on the raw values; none for any other text.
std::optional<TextTransformation> fromRawValue(QStringView raw);
// German source title, the key of the text lookup ("GROSSBUCHSTABEN", ...).
QString titleKey(TextTransformation transformation);
// The title in `language` (the current interface language when none).
QString title(TextTransformation transformation,
              std::optional<AppLanguage> language = std::nullopt);

// Applies the transformation to `text`. Never fails; linear in the length of `text`.
// Case mappings are the full, context-sensitive Unicode mappings, independent of the locale
// ("ß" -> "SS"; "ΣΑΣ" lowers to "σας").
// - titleCase: a word starts at the first letter or number after white space, a line break or
//   the start of the text; that character is title-cased, every other letter lower-cased.
// - sentenceCase: raises the first letter (grapheme cluster) at the start and after ".", "!",
//   "?" or a lone line feed; never lowers a letter. "\r\n" is one character and not a line feed.
// - singleLine: the non-empty lines, trimmed of white space, joined by one space.
// - trimmed: without white space and line breaks at both ends.
QString apply(TextTransformation transformation, const QString& text);

}  // namespace TextTransformations
