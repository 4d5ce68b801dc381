/*
 * Checks the fuzzy text search from its parts up to the whole: scalar helpers, normalization, edit
 * distance, the number of edits allowed for a query length, then the match decision. A plain
 * reference matcher that tries the windows one by one is compared with the real one on random
 * strings. Because that reference calls the library's own editDistance and tolerance, those two
 * are pinned by tables of their own.
 */
#include "FuzzyMatcher.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <random>

using namespace FuzzyMatcher;

namespace {

// One char32_t per scalar keeps a character outside the BMP from counting as two surrogates in the
// distance.
std::u32string scalars(const char* utf8) { return TextHelpers::characterPerScalar(QString::fromUtf8(utf8)); }

TEST(FuzzyMatcher, ScalarHelpers) {
    // The combining accent and the superscript two survive as alphanumerics, while hyphen, space,
    // exclamation mark and emoji are dropped.
    EXPECT_EQ(TextHelpers::keepingAlphanumerics(QString::fromUtf8("a-b c!1\u0301²😀")),
              QString::fromUtf8("abc1\u0301²"));
    EXPECT_EQ(TextHelpers::keepingAlphanumerics(u""), QString());
    EXPECT_EQ(TextHelpers::characterPerScalar(QString::fromUtf8("e\u0301😀")),
              (std::u32string{U'e', U'\u0301', U'\U0001F600'}));
    // ǖ loses both of its marks at once; ß, ø and the Hangul syllable have to come back as they
    // were.
    EXPECT_EQ(TextHelpers::foldingDiacritics(QString::fromUtf8("Zoë Ångström ǖ ß ø 한")),
              QString::fromUtf8("Zoe Angstrom u ß ø 한"));
}

// Case, accents, spaces and punctuation vanish, but ß does not become ss. Input of punctuation
// alone ends up empty, which matters for queries.
TEST(FuzzyMatcher, Normalization) {
    EXPECT_EQ(normalizedForMatching(QString::fromUtf8("Grüße, Jürgen!")), QString::fromUtf8("grußejurgen"));
    EXPECT_EQ(normalizedForMatching(QString::fromUtf8("Cafe\u0301 No. 5")), QStringLiteral("cafeno5"));
    EXPECT_EQ(normalizedForMatching(QStringLiteral("?! ...")), QString());
}

// Swapping neighbours has no cheaper price: "ab" to "ba" costs 2. "grusse" to "gruße" also costs
// 2, one substitution and one deletion.
TEST(FuzzyMatcher, EditDistance) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"", "", 0}, {"", "abc", 3}, {"abcd", "", 4}, {"haus", "maus", 1},
        {"kiste", "kasten", 2}, {"jürgen", "jürgen", 0}, {"ab", "ba", 2}, {"grusse", "gruße", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editDistance(scalars(c.a), scalars(c.b)), c.expected) << c.a << " / " << c.b;
    }
}

// The values fit one edit per six characters with a minimum of one: 11 / 6 gives 1, 12 / 6 gives
// 2, 18 / 6 gives 3.
TEST(FuzzyMatcher, Tolerance) {
    EXPECT_EQ(tolerance(1), 1);
    EXPECT_EQ(tolerance(5), 1);
    EXPECT_EQ(tolerance(11), 1);
    EXPECT_EQ(tolerance(12), 2);
    EXPECT_EQ(tolerance(17), 2);
    EXPECT_EQ(tolerance(18), 3);
}

// A query that is empty after normalization matches nothing, yet a query of one character matches
// even empty text, since its one allowed edit covers it. "hans" against "maus" needs two
// substitutions where four characters allow one.
TEST(FuzzyMatcher, Matches) {
    const struct {
        const char* text;
        const char* query;
        bool expected;
    } cases[] = {
        {"irgendwas", "", false},
        {"irgendwas", "?!", false},
        {"haus", "maus", true},
        {"hans", "maus", false},
        {"füge die Rechnungsvorlage ein", "rechnungsvorlage", true},
        {"abcdefghijXY", "abcdefghijkl", true},    // 12 characters, 2 substitutions
        {"abcdefghiXYZ", "abcdefghijkl", false},   // 3 substitutions
        {"", "x", true},
        {"völlig anders", "q", true},
        {"abc", "abcdefgh", false},                // too short for 1 edit
        {"abcdefg", "abcdefgh", true},             // shorter by one: the whole text is the window
        {"bitte meine Adresse Bern einfügen", "Adresse, Bern", true},
        {"schick die Grüße an Jürgen", "GRÜSSE an Jurgen", false},  // ß against ss costs 2 of 2, "e" a third
        {"schick die Grüße an Jürgen", "grüße an jurgen", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fuzzyMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.query)), c.expected)
            << c.text << " / " << c.query;
    }
}

// The window filter and banded distance must decide exactly like trying every window with
// the full distance.
bool referenceMatches(const std::u32string& text, const std::u32string& query) {
    if (query.empty()) return false;
    const qsizetype q = query.size();
    const qsizetype t = text.size();
    const int k = tolerance(q);
    // An edit changes the length by at most one, so a text shorter than this cannot be within k:
    // "abc" has 3 characters where a query of 8 needs at least 7.
    if (t < q - k) return false;
    if (text.find(query) != std::u32string::npos) return true;
    if (t <= q) return editDistance(text, query) <= k;
    // Windows have exactly the length of the query, so a text with one character inserted is still
    // measured against q characters.
    for (qsizetype start = 0; start + q <= t; ++start) {
        if (editDistance(std::u32string_view(text).substr(start, q), query) <= k) return true;
    }
    return false;
}

// The fixed seed makes a failure repeatable. Three letters make near matches frequent, and
// normalization leaves them alone, so the reference can work on the raw strings. Query lengths of
// 1 to 14 reach tolerances 1 and 2; texts may be empty.
TEST(FuzzyMatcher, AgreesWithTryingEveryWindow) {
    std::mt19937 random(7);
    const auto randomText = [&](int length) {
        std::u32string text;
        for (int i = 0; i < length; ++i) text.push_back(U'a' + random() % 3);
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::u32string text = randomText(random() % 30);
        const std::u32string query = randomText(1 + random() % 14);
        const bool expected = referenceMatches(text, query);
        const QString textString = QString::fromUcs4(text.data(), text.size());
        const QString queryString = QString::fromUcs4(query.data(), query.size());
        ASSERT_EQ(fuzzyMatches(textString, queryString), expected)
            << textString.toStdString() << " / " << queryString.toStdString();
    }
}

}  // namespace
