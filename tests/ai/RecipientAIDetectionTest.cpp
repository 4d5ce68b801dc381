/*
 * Checks the two halves of asking an AI whom a reply goes to: building the prompt and reading the
 * answer back into Fields. The prompt demands four lines with fixed keys, and the parser looks for
 * the same keys, so a changed key has to change on both sides. parseAIAnswer() edits the fields it
 * is given, which is why each table row holds their state before and after.
 */
#include "RecipientAIDetection.h"

#include <gtest/gtest.h>

namespace {

using RecipientAIDetection::Fields;
using G = SalutationGender;
using L = SalutationLanguage;

// Several sources are joined by the same --- line that separates the instruction from the text, so
// the model sees each source as a block of its own.
TEST(RecipientAIDetectionTest, PromptIsTheGermanInstructionOverTheJoinedSources) {
    const QString expectedInstruction = QStringLiteral(
        "Bestimme aus dem folgenden Text die Person, an die eine Antwort gerichtet würde (bei einer "
        "E-Mail: der Absender). Antworte in GENAU diesem Format, vier Zeilen, nichts anderes:\n"
        "VORNAME: <Vorname oder ->\n"
        "NACHNAME: <Nachname oder ->\n"
        "GESCHLECHT: <m oder w oder unbekannt>\n"
        "SPRACHE: <de oder en oder it oder fr>");
    EXPECT_EQ(RecipientAIDetection::instruction(), expectedInstruction);
    EXPECT_EQ(RecipientAIDetection::userPrompt(
                  {QStringLiteral("Hallo Anna,\nbis morgen."), QStringLiteral("Tom Berger")}),
              expectedInstruction +
                  QStringLiteral("\n\n---\nHallo Anna,\nbis morgen.\n---\nTom Berger"));
    // Long sources are cut like every other prompt text.
    const QString prompt = RecipientAIDetection::userPrompt({QString(7000, QLatin1Char('x'))});
    EXPECT_TRUE(prompt.endsWith(QString(6000, QLatin1Char('x')) + QStringLiteral("\n[gekürzt]")));
}

struct ParseCase {
    const char* name;
    Fields before;
    const char* answer;
    Fields after;
};

// An empty string stands for a name still to be filled. A single blank does not: the row with " "
// as first name expects it to survive the answer "VORNAME: Anna".
Fields fields(std::optional<G> gender, L language, const char* first, const char* last) {
    return Fields{gender, language, QString::fromUtf8(first), QString::fromUtf8(last)};
}

// Names and gender are filled only while empty, so of two VORNAME lines the first wins. The
// language always has a value and is replaced by each line that holds a known code: "en" followed
// by "it" ends as Italian, while "es" and "deutsch" leave it alone. The key ends at the first
// colon, so "VORNAME: A:B" gives the name "A:B".
const ParseCase kParseCases[] = {
    {"AllFourOnEmptyFields", fields({}, L::german, "", ""),
     "VORNAME: Anna\nNACHNAME: Schmidt\nGESCHLECHT: w\nSPRACHE: en",
     fields(G::female, L::english, "Anna", "Schmidt")},
    {"AnyOrderAnyKeyCaseDashSkipped", fields({}, L::german, "", ""),
     "SPRACHE: FR\nGESCHLECHT: W\nNACHNAME: -\nvorname: Anna",
     fields(G::female, L::french, "Anna", "")},
    {"NamesAndGenderOnlyWhereEmpty", fields(G::male, L::german, "Max", "Muster"),
     "VORNAME: Anna\nNACHNAME: Schmidt\nGESCHLECHT: w\nSPRACHE: it",
     fields(G::male, L::italian, "Max", "Muster")},
    {"BlankNameCountsAsPresent", fields({}, L::german, " ", ""),
     "VORNAME: Anna\nNACHNAME: Schmidt", fields({}, L::german, " ", "Schmidt")},
    {"ValueKeepsFurtherColons", fields({}, L::german, "", ""), "VORNAME: A:B",
     fields({}, L::german, "A:B", "")},
    {"BlanksAndTabsAroundKeyAndValue", fields({}, L::german, "", ""),
     "  \tNachname \t:  von Berg \t\r\n Geschlecht:männlich",
     fields(G::male, L::german, "", "von Berg")},
    {"WeiblichWritten", fields({}, L::german, "", ""), "GESCHLECHT: Weiblich",
     fields(G::female, L::german, "", "")},
    {"UnknownGenderAndLanguageChangeNothing", fields({}, L::french, "", ""),
     "GESCHLECHT: unbekannt\nSPRACHE: es\nSPRACHE: deutsch", fields({}, L::french, "", "")},
    {"MalformedLinesIgnored", fields({}, L::german, "", ""),
     "Hier ist das Ergebnis\n: Anna\nVORNAME:\nVORNAME:   \nNAME: Anna\nVORNAME - Anna",
     fields({}, L::german, "", "")},
    {"EmptyAnswer", fields({}, L::english, "", ""), "", fields({}, L::english, "", "")},
    {"FirstWellFormedLineWins", fields({}, L::german, "", ""), "VORNAME: Anna\nVORNAME: Julia",
     fields({}, L::german, "Anna", "")},
    {"LaterLanguageLineWins", fields({}, L::german, "", ""), "SPRACHE: en\nSPRACHE: it",
     fields({}, L::italian, "", "")},
};

class RecipientAIAnswerCases : public ::testing::TestWithParam<ParseCase> {};

// The row is const and the parser writes into its argument, hence the copy. Comparing field by
// field lets a failure show which field is wrong.
TEST_P(RecipientAIAnswerCases, Parses) {
    const ParseCase& c = GetParam();
    Fields values = c.before;
    RecipientAIDetection::parseAIAnswer(QString::fromUtf8(c.answer), values);
    EXPECT_EQ(values.firstName, c.after.firstName);
    EXPECT_EQ(values.lastName, c.after.lastName);
    EXPECT_EQ(values.gender, c.after.gender);
    EXPECT_EQ(values.language, c.after.language);
}

INSTANTIATE_TEST_SUITE_P(Table, RecipientAIAnswerCases, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
