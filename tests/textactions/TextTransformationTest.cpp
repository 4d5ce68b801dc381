/*
 * Checks the text transformations by comparing exact strings. A table of short inputs runs through
 * one parameterised test, each row becoming a test of its own, while two loops build very long
 * texts and derive their expected results alongside, so that length cannot change a mapping. The
 * remaining tests cover the raw names of the transformations and their titles in two languages.
 * The tests share only constant data, so they can run in any order.
 */
#include "TextTransformation.h"

#include "TextHelpers.h"

#include <gtest/gtest.h>

using namespace TextTransformations;

namespace {

struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    TextTransformation transformation;
    const char* input;
    const char* expected;
};

// Rows pin the complete output, including what must stay untouched. In "ΣΣ ΣΣΑ", title case keeps
// each word's first sigma capital; the second is final in the first word (ς) but medial in the
// other (σ), because Α follows it. A row added here is run without further registration.
const Case kCases[] = {
    {"UpperSharpSBecomesSS", TextTransformation::uppercased, "Straße", "STRASSE"},
    {"UpperKeepsCrlf", TextTransformation::uppercased, "a\r\nb", "A\r\nB"},
    {"LowerUmlauts", TextTransformation::lowercased, "ÄPFEL UND Öl", "äpfel und öl"},
    {"LowerDottedCapitalI", TextTransformation::lowercased, "İ", "i\u0307"},
    // Capital sigma lowers to the final form at the end of a word, by its neighbours.
    {"LowerFinalSigma", TextTransformation::lowercased, "ΣΑΣ", "σας"},
    {"LowerFinalSigmaInEveryWord", TextTransformation::lowercased, "ΟΔΟΣ ΣΑΣ.\nΣΑΣ", "οδος σας.\nσας"},
    {"LowerSigmaInsideWordIsMedial", TextTransformation::lowercased, "ΑΣΑ", "ασα"},
    {"LowerLoneSigmaIsMedial", TextTransformation::lowercased, "Σ", "σ"},
    {"LowerFinalSigmaAcrossMark", TextTransformation::lowercased, "ΑΣ\u0301 Σ\u0301Α", "ας\u0301 σ\u0301α"},
    {"UpperFinalSigma", TextTransformation::uppercased, "σας", "ΣΑΣ"},
    {"TitleFromCapitals", TextTransformation::titleCase, "HALLO SCHÖNE WELT", "Hallo Schöne Welt"},
    {"TitleAcrossCrlf", TextTransformation::titleCase, "eins\r\nzwei\tdrei", "Eins\r\nZwei\tDrei"},
    {"TitleSkipsLeadingPunctuation", TextTransformation::titleCase, "(hallo) IT'S", "(Hallo) It's"},
    {"TitleSharpSAtWordStart", TextTransformation::titleCase, "ßa", "Ssa"},
    {"TitleFinalSigma", TextTransformation::titleCase, "ΣΑΣ ΟΔΟΣ", "Σας Οδος"},
    {"TitleSigmaAfterTitleLetter", TextTransformation::titleCase, "ΣΣ ΣΣΑ", "Σς Σσα"},
    {"TitleLigatureAtWordStart", TextTransformation::titleCase, "ﬂUSS", "Fluss"},
    {"TitleDigraphAtWordStart", TextTransformation::titleCase, "ǆUNGLA", "ǅungla"},
    {"TitleDigitStartsWord", TextTransformation::titleCase, "3D MODELL", "3d Modell"},
    {"SentenceTwoSentences", TextTransformation::sentenceCase, "hallo welt. wie geht's? gut!",
     "Hallo welt. Wie geht's? Gut!"},
    {"SentenceNumberedItem", TextTransformation::sentenceCase, "1. punkt", "1. Punkt"},
    {"SentenceNeverLowers", TextTransformation::sentenceCase, "hELLO", "HELLO"},
    {"SentenceAfterLineFeed", TextTransformation::sentenceCase, "eins\nzwei", "Eins\nZwei"},
    // "\r\n" is one character, not a line feed.
    {"SentenceNotAfterCrlf", TextTransformation::sentenceCase, "eins\r\nzwei", "Eins\r\nzwei"},
    {"SentenceSharpS", TextTransformation::sentenceCase, "ok. ßo", "Ok. SSo"},
    {"SentenceDecomposedLetter", TextTransformation::sentenceCase, "e\u0301t\u00e9", "E\u0301t\u00e9"},
    {"SentenceEmpty", TextTransformation::sentenceCase, "", ""},
    {"SingleLineDropsEmptyLine", TextTransformation::singleLine, "eins\n\nzwei", "eins zwei"},
    {"SingleLineCrlfAndSpaces", TextTransformation::singleLine, "  a \r\n\tb\r\n\u2028c", "a b c"},
    {"TrimmedBothEnds", TextTransformation::trimmed, " \r\n\tx  y\u00a0\n\u2029", "x  y"},
    {"TrimmedOnlyWhite", TextTransformation::trimmed, " \n ", ""},
};

class Apply : public ::testing::TestWithParam<Case> {};

TEST_P(Apply, GivesExpectedText) {
    const Case& c = GetParam();
    EXPECT_EQ(apply(c.transformation, QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
}

// The generator replaces numeric suffixes with the row's name, giving for example
// TextTransformation/Apply.GivesExpectedText/UpperKeepsCrlf.
INSTANTIATE_TEST_SUITE_P(TextTransformation, Apply, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Long texts map like short ones: surrogate pairs and lengthening mappings survive anywhere.
TEST(TextTransformation, LongTextsMapLikeWholeTextMapping) {
    QString text, upper, lower;
    for (int i = 0; i < 30000; ++i) {  // about 170,000 UTF-16 units
        // False for every third round, starting with the first. Three rounds add 3 + 7 + 7 = 17
        // units, an odd period that shifts the surrogate pairs against even offsets.
        const bool word = i % 3;
        text += QString::fromUtf8(word ? "ßİ\U0001D400a\U00010400" : "Ǆx ");
        // Each ß grows to two letters, so the result is longer than the input; U+1D400 has no case
        // mapping and must come through whole.
        upper += QString::fromUtf8(word ? "SSİ\U0001D400A\U00010400" : "ǄX ");
        lower += QString::fromUtf8(word ? "ßi\u0307\U0001D400a\U00010428" : "ǆx ");
    }
    EXPECT_EQ(apply(TextTransformation::uppercased, text), upper);
    EXPECT_EQ(apply(TextTransformation::lowercased, text), lower);
}

// A word of any length has its sigma context: only its last sigma is final, wherever the
// text's length puts the end of a piece.
TEST(TextTransformation, LongWordsKeepTheirSigmaContext) {
    struct Unit {
        const char* upper;
        const char* lower;      // inside the word
        const char* lowerLast;  // at its end
    };
    // Neither a combining mark nor an apostrophe ends the word, so a sigma before the next
    // repetition stays medial.
    const Unit units[] = {{"ΑΣ", "ασ", "ας"},
                          {"ΑΑΑΣ", "ααασ", "ααας"},
                          {"ΑΣ\u0301", "ασ\u0301", "ας\u0301"},
                          {"Α'Σ", "α'σ", "α'ς"}};
    for (const Unit& unit : units) {
        for (const int count : {31, 32, 33, 40000, 40001}) {
            const QString word = QString::fromUtf8(unit.upper).repeated(count);
            // All repetitions but the last use the medial form: "ΑΣ" three times becomes "ασασας".
            // The count must be at least 1.
            const QString lowered = QString::fromUtf8(unit.lower).repeated(count - 1) +
                                    QString::fromUtf8(unit.lowerLast);
            // Taking one UTF-16 unit is enough because every unit starts with alpha, which is no
            // surrogate pair.
            const QString titled = TextHelpers::uppercased(lowered.first(1)) + lowered.mid(1);
            // The space gives the first copy a word end in mid-text, while the second ends with
            // the text.
            const QString text = word + QStringLiteral(" ") + word;
            EXPECT_EQ(apply(TextTransformation::lowercased, text), lowered + QStringLiteral(" ") + lowered)
                << unit.upper << " x " << count;
            EXPECT_EQ(apply(TextTransformation::titleCase, text), titled + QStringLiteral(" ") + titled)
                << unit.upper << " x " << count;
        }
    }
}

TEST(TextTransformation, RawValuesRoundTripInCaseOrder) {
    const char* expected[] = {"uppercased", "lowercased", "titleCase",
                              "sentenceCase", "singleLine", "trimmed"};
    // The names are matched by position, so the array above needs one entry per transformation, in
    // the same order.
    for (size_t i = 0; i < kAllTextTransformations.size(); ++i) {
        EXPECT_EQ(rawValue(kAllTextTransformations[i]), QLatin1String(expected[i]));
        EXPECT_EQ(fromRawValue(rawValue(kAllTextTransformations[i])), kAllTextTransformations[i]);
    }
    // Lookup is case-sensitive, and an unknown or empty name yields no value instead of a default.
    EXPECT_EQ(fromRawValue(u"Uppercased"), std::nullopt);
    EXPECT_EQ(fromRawValue(u""), std::nullopt);
}

TEST(TextTransformation, TitlesAreLookedUp) {
    EXPECT_EQ(title(TextTransformation::uppercased, AppLanguage::german), QStringLiteral("GROSSBUCHSTABEN"));
    EXPECT_EQ(title(TextTransformation::sentenceCase, AppLanguage::german),
              QStringLiteral("Satzanfang groß"));
    // Catches a transformation that has no English title, whatever its wording.
    for (const TextTransformation t : kAllTextTransformations) {
        EXPECT_FALSE(title(t, AppLanguage::english).isEmpty());
    }
    EXPECT_EQ(title(TextTransformation::uppercased, AppLanguage::english), QStringLiteral("UPPERCASE"));
}

}  // namespace
