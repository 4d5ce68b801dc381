#pragma once

#include <QString>
#include <string>
#include <string_view>

// Approximate matching of a spoken title in a transcript. Texts are compared in normalised
// form: lower-cased, diacritics folded (ß stays), only letters, marks and digits, one
// character per Unicode scalar. Lengths and positions count those characters. Pure functions.
namespace FuzzyMatcher {

// The normalised form of `text`, e.g. "Grüße, Jürgen!" -> "grußejurgen".
QString normalizedForMatching(const QString& text);

// Levenshtein distance (insert, delete, substitute, each 1) between two character lists.
// Memory linear in the length of `b`.
int editDistance(std::u32string_view a, std::u32string_view b);

// Edits tolerated for a normalised query of `queryLength` characters: 1 below 6, else
// queryLength / 6 rounded down.
int tolerance(qsizetype queryLength);

// Whether `query` occurs in `text` within the tolerance: as a substring of the normalised
// text, or as a window of exactly the query's length (the whole text when it is shorter) at
// an edit distance of at most the tolerance. An empty normalised query never matches.
// Linear in the length of `text` for a given query.
bool fuzzyMatches(const QString& text, const QString& query);

}  // namespace FuzzyMatcher
