/*
 * Pins down how a spoken transcript becomes a command, by calling the interpreter's static
 * functions with fixed German and English texts. Larger rule sets are tables: a struct holds one
 * row, a parameterised fixture hands it to a single test body, and the row's name becomes the test
 * name. The sections run from title matching and its tie-break, through insert requests and the
 * phrase length limit, to the parser that picks preset, phrase table, translation or model text,
 * and then to reply detection and local text actions. State shared between tests is limited to
 * constants and Qt's default locale, which the sorting tests change and must put back to C.
 */
#include "VoiceCommandInterpreter.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Interpreter = VoiceCommandInterpreter;
using Resource = VoiceCommandInterpreter::TitledResource;
using Kind = VoiceAction::Kind;

// A received e-mail: a greeting at the start and a closing at the end, over 80 characters.
const QString kEmail = QStringLiteral(
    "Hallo Herr Meier,\n\nkönnen Sie mir bis Freitag die Unterlagen zum Projekt schicken?\n\n"
    "Freundliche Grüsse\nAnna Schmidt");
// A short note: no e-mail.
const QString kNote = QStringLiteral("Treffen um 10 Uhr");

// Builds a text of exactly count UTF-16 units by appending whole copies until it is long enough
// and cutting the surplus. The text must not be empty when count is positive, or the loop would
// never end. For characters outside the basic plane count has to be even: 20 units give ten emoji,
// while 19 would split the last surrogate pair.
QString repeated(const QString& text, qsizetype count) {
    QString result;
    while (result.size() < count) result += text;
    return result.left(count);
}

// The third value marks a board item and the fourth its membership in the work context. The
// context defaults to true, so a test that doesn't mention it compares items that are equal in
// that respect.
Resource board(const QString& title, const QString& content, bool inContext = true) {
    return {title, content, true, inContext};
}

// Differs from board() only in the board flag and is fixed as being in context, so a clip and a
// board item with the same title differ in rank by that flag alone.
Resource clip(const QString& title, const QString& content) { return {title, content, false, true}; }

// --- Spoken title -------------------------------------------------------------------------

struct TitleCase {
    // Becomes part of the GoogleTest name through the lambda at the end of the table, so it may
    // hold only letters, digits and underscores and must be unique within its table.
    const char* name;
    QString transcript;
    QString title;
    bool matches;
};

class SpokenTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(SpokenTitleTest, MatchesWithinTheToleranceOfTheLongerLength) {
    const TitleCase& c = GetParam();
    EXPECT_EQ(Interpreter::spokenTitleMatches(c.transcript, c.title), c.matches)
        << c.transcript.toStdString() << " / " << c.title.toStdString();
}

// The allowed distance is the longer length divided by six, rounded down, but one error passes
// even where that gives zero. "Kunda" against "Kunde" has length 5, so 5 / 6 = 0, yet distance 1
// is below 2 and matches. "Termine" against "Termin" is one insertion at longer length 7, and 7 /
// 6 = 1 allows it. The minimum length applies after normalising: "A G" shrinks to two characters
// and is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SpokenTitleTest,
    testing::Values(
        // Five characters: one wrong letter is tolerated (d < 2), two are not.
        TitleCase{"five_exact", "Kunde", "Kunde", true},
        TitleCase{"five_one_wrong", "Kunda", "Kunde", true},
        TitleCase{"five_two_wrong", "Kxnda", "Kunde", false},
        // Six characters: 6 / 6 = 1.
        TitleCase{"six_one_wrong", "Termen", "Termin", true},
        TitleCase{"six_two_wrong", "Tarmen", "Termin", false},
        TitleCase{"six_one_longer", "Termine", "Termin", true},
        // Twelve characters: 12 / 6 = 2.
        TitleCase{"twelve_two_wrong", "Kontoktdatan", "Kontaktdaten", true},
        TitleCase{"twelve_three_wrong", "Kontoktdotan", "Kontaktdaten", false},
        // Normalised: case, diacritics, spaces and punctuation do not count.
        TitleCase{"punctuation_and_case", "  adresse!", "Adresse", true},
        TitleCase{"diacritics", "Jurgen", "Jürgen", true},
        TitleCase{"words_joined", "Bank Verbindung.", "Bankverbindung", true},
        TitleCase{"three_characters", "IBAN", "Iban", true},
        TitleCase{"three_characters_title", "Abo", "Abo", true},
        // Two characters or fewer never match, even exactly.
        TitleCase{"two_characters_exact", "AG", "AG", false},
        TitleCase{"two_characters_spaced", "A G", "AG", false},
        // Nothing left after normalising: no match.
        TitleCase{"title_only_punctuation", "...", "...", false},
        TitleCase{"transcript_only_punctuation", "!!!", "Kunde", false},
        TitleCase{"other_text", "Mach daraus eine Liste", "Adresse", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each transcript is identical to the title offered, so distance can't be the reason for a
// refusal. Only the step from 60 to 61 characters separates the two expectations.
TEST(SpokenTitleMatch, TranscriptOfMoreThanSixtyCharactersNeverNamesATitle) {
    const QString sixty = repeated(QStringLiteral("abcdefghij"), 60);
    const QString sixtyOne = sixty + u'k';
    EXPECT_TRUE(Interpreter::spokenTitleMatch(sixty, {board(sixty, "a")}));
    EXPECT_FALSE(Interpreter::spokenTitleMatch(sixtyOne, {board(sixtyOne, "b")}));
}

TEST(SpokenTitleMatch, BoardItemBeatsAClipWithTheSameTitle) {
    // The clip stands first in the list, so a search that simply kept the first hit would return
    // it and fail here.
    const auto match = Interpreter::spokenTitleMatch(
        "Adresse", {clip("Adresse", "clip"), board("Adresse", "board")});
    // A fatal assertion is needed because the next line dereferences the optional, which would be
    // undefined behaviour if it were empty.
    ASSERT_TRUE(match);
    EXPECT_EQ(match->content, "board");
}

TEST(SpokenTitleMatch, NoMatchGivesNone) {
    EXPECT_FALSE(Interpreter::spokenTitleMatch("Signatur", {board("Adresse", "a")}));
    EXPECT_FALSE(Interpreter::spokenTitleMatch("Adresse", {}));
}

// --- Tie-break --------------------------------------------------------------------------

struct TieCase {
    const char* name;
    // The candidate met later in the list, compared with the best match so far. The two roles are
    // not interchangeable: on a full tie the later one must lose, which is how the earlier entry
    // is kept.
    Resource later;
    Resource best;
    bool replaces;
};

class TieBreakTest : public testing::TestWithParam<TieCase> {};

// The criteria apply strictly in the order the test name gives, and a later one counts only when
// those before it are equal.
TEST_P(TieBreakTest, BoardThenLongerTitleThenWorkContextThenEarlier) {
    const TieCase& c = GetParam();
    EXPECT_EQ(Interpreter::replacesBestMatch(c.later, c.best), c.replaces);
}

// Rows set the criteria against each other. A clip titled "Adresse privat" (14 characters) still
// loses to a board item "Adr" (3), so kind outranks length. "Firma AG" (8) out of context beats
// "Firma" (5) in context, so length outranks context. "Büro" and "Home" both have four characters,
// which leaves the context to decide, and only a later item that is in context while the best is
// not takes over.
INSTANTIATE_TEST_SUITE_P(
    Table, TieBreakTest,
    testing::Values(
        TieCase{"board_over_clip", board("Adresse", ""), clip("Adresse", ""), true},
        TieCase{"clip_never_over_board", clip("Adresse privat", ""), board("Adr", ""), false},
        TieCase{"longer_board", board("Firma AG", ""), board("Firma", ""), true},
        TieCase{"shorter_board", board("Firma", ""), board("Firma AG", ""), false},
        TieCase{"longer_clip", clip("Firma AG", ""), clip("Firma", ""), true},
        // Length in characters of the title as stored (spaces count).
        TieCase{"space_counts", board("Firma AG", ""), board("FirmaAG", ""), true},
        TieCase{"equal_in_context", board("Büro", "", true), board("Home", "", false), true},
        TieCase{"equal_both_in_context", board("Büro", "", true), board("Home", "", true), false},
        TieCase{"equal_out_of_context", board("Büro", "", false), board("Home", "", true), false},
        TieCase{"equal_both_out", board("Büro", "", false), board("Home", "", false), false},
        TieCase{"longer_out_of_context", board("Firma AG", "", false), board("Firma", "", true),
                true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both titles occur in the transcript and the shorter is listed first, so neither presence nor
// list order can explain the expected result.
TEST(InsertRequestMatch, LongerTitleWinsAmongBoardItems) {
    const auto match = Interpreter::insertRequestMatch(
        "Füge Firma AG ein", {board("Firma", "short"), board("Firma AG", "long")});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->content, "long");
}

// In the first call the item outside the work context comes first, so context has to override list
// order. In the second both items are in context through the default argument, and only their
// position is left to decide.
TEST(InsertRequestMatch, EqualLengthsTakeTheWorkContextElseTheEarlier) {
    const auto inContext = Interpreter::insertRequestMatch(
        "Hol die Adresse",
        {board("Adresse", "other group", false), board("Adresse", "active group", true)});
    ASSERT_TRUE(inContext);
    EXPECT_EQ(inContext->content, "active group");

    const auto earlier = Interpreter::insertRequestMatch(
        "Hol die Adresse", {board("Adresse", "first"), board("Adresse", "second")});
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->content, "first");
}

// An exact occurrence doesn't help a title of two characters. With "AGB" added, the clip wins
// although it is one letter away from the spoken "AG" and a board item would normally outrank it,
// because "AG" never becomes a candidate.
TEST(InsertRequestMatch, TwoCharacterTitleNeverMatches) {
    EXPECT_FALSE(Interpreter::insertRequestMatch("Füge AG ein", {board("AG", "x")}));
    const auto match =
        Interpreter::insertRequestMatch("Füge AG ein", {board("AG", "x"), clip("AGB", "terms")});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->content, "terms");
}

// The misspelled word lacks one letter and sits in the middle of a sentence, so the tolerance has
// to work on a part of the transcript and not only on the whole.
TEST(InsertRequestMatch, TitleFoundFuzzilyInTheTranscript) {
    const auto match =
        Interpreter::insertRequestMatch("Füge die Adrese ein", {board("Adresse", "Musterweg 1")});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->content, "Musterweg 1");
}

// --- Insert request -----------------------------------------------------------------------

struct InsertCase {
    const char* name;
    QString transcript;
    bool isInsert;
};

class InsertRequestTest : public testing::TestWithParam<InsertCase> {};

// Two conditions meet here: an insert word must be present, and a composing word cancels it, since
// such a sentence asks for new text and not for a stored item.
TEST_P(InsertRequestTest, InsertWordWithoutComposingWord) {
    const InsertCase& c = GetParam();
    EXPECT_EQ(Interpreter::isInsertRequest(c.transcript), c.isInsert) << c.transcript.toStdString();
}

// The short forms "füg" and "hol" count only with a space after them, which keeps "Fügadresse" and
// "Holding" out. The insert word need not come first, as "Adresse einfügen" shows. The last two
// rows mark the length limit: "Füge " has 5 characters, so 75 more give 80 and pass, while 76 give
// 81 and fail despite the insert word.
INSTANTIATE_TEST_SUITE_P(
    Table, InsertRequestTest,
    testing::Values(
        InsertCase{"fuege", "Füge die Adresse ein", true},
        InsertCase{"fueg_space", "Füg Adresse ein", true},
        InsertCase{"fueg_without_space", "Fügadresse", false},
        InsertCase{"einfuegen", "Adresse einfügen", true},
        InsertCase{"hole", "Hole die IBAN", true},
        InsertCase{"hol_space", "Hol die IBAN", true},
        InsertCase{"hol_without_space", "Holding", false},
        InsertCase{"gib_mir", "Gib mir die Telefonnummer", true},
        InsertCase{"insert", "INSERT address", true},
        InsertCase{"paste", "paste the signature", true},
        InsertCase{"no_insert_word", "Adresse", false},
        InsertCase{"antworte", "Antworte und füge die Adresse ein", false},
        InsertCase{"schreibe", "Schreibe die Adresse ins Formular", false},
        InsertCase{"fasse", "Fasse zusammen und hol die Zahlen", false},
        InsertCase{"formuliere", "Formuliere neu und füge ein", false},
        InsertCase{"uebersetze", "Übersetze und füge ein", false},
        InsertCase{"erstelle", "Erstelle eine Liste und füge sie ein", false},
        InsertCase{"kuerze", "Kürze und füge ein", false},
        InsertCase{"eighty", "Füge " + repeated(QStringLiteral("x"), 75), true},
        InsertCase{"eighty_one", "Füge " + repeated(QStringLiteral("x"), 76), false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Phrase limit -------------------------------------------------------------------------

TEST(ContainsAnyPhrase, AtMostSixtyCharacters) {
    const QStringList phrases = {QStringLiteral("alles klein")};
    const QString sixty = "alles klein " + repeated(QStringLiteral("x"), 48);
    // Guards the arithmetic of the boundary: 12 characters of phrase and space plus 48 of filler.
    // If the prefix were edited without adjusting the filler, the two checks below would no longer
    // test 60 against 61.
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_TRUE(Interpreter::containsAnyPhrase(sixty, phrases));
    EXPECT_FALSE(Interpreter::containsAnyPhrase(sixty + u'x', phrases));
    EXPECT_FALSE(Interpreter::containsAnyPhrase("alles gross", phrases));
    EXPECT_FALSE(Interpreter::containsAnyPhrase("alles klein", {}));
}

TEST(ContainsAnyPhrase, CountsCharactersNotCodeUnits) {
    // 60 characters, of them 10 emoji of two UTF-16 units each.
    const QString text = "alles klein " + repeated(QStringLiteral("x"), 38) +
                         repeated(QStringLiteral("\U0001F600"), 20);
    // 12 + 38 + 20 = 70 units but only 12 + 38 + 10 = 60 characters. A limit based on
    // QString::size() would refuse this text, so the count has to go by code points.
    ASSERT_EQ(text.size(), 70);
    EXPECT_TRUE(Interpreter::containsAnyPhrase(text, {QStringLiteral("alles klein")}));
}

// --- parseVoiceInstruction ----------------------------------------------------------------

struct ParseCase {
    const char* name;
    QString transcript;
    QList<VoicePreset> presets;
    // Empty means that the transcript holds no instruction at all, which differs from a text that
    // no rule recognises: that one is passed on as a model instruction.
    std::optional<VoiceInstruction> expected;
};

class ParseVoiceInstructionTest : public testing::TestWithParam<ParseCase> {};

// Turns a result into text so that two results can be compared with one string check and a failure
// shows readable values. The three forms start differently, so an empty result, a model
// instruction and a local action can't be mistaken for one another.
std::string describe(const std::optional<VoiceInstruction>& instruction) {
    if (!instruction) return "none";
    if (instruction->kind == VoiceInstruction::Kind::ai) {
        return "ai(" + instruction->instruction.toStdString() + ")";
    }
    // The transformation and the language are compared even for kinds that don't use them, so the
    // parser must leave them at the same values as the factory functions that build the expected
    // action.
    return "local(" + std::to_string(static_cast<int>(instruction->action.kind)) + "," +
           std::to_string(static_cast<int>(instruction->action.transformation)) + "," +
           std::to_string(static_cast<int>(instruction->action.language)) + ")";
}

TEST_P(ParseVoiceInstructionTest, Table) {
    const ParseCase& c = GetParam();
    const auto result = Interpreter::parseVoiceInstruction(c.transcript, c.presets);
    EXPECT_EQ(describe(result), describe(c.expected)) << c.transcript.toStdString();
}

VoiceInstruction local(Kind kind) { return VoiceInstruction::local(VoiceAction::of(kind)); }
VoiceInstruction transform(TextTransformation t) {
    return VoiceInstruction::local(VoiceAction::transform(t));
}
VoiceInstruction translate(TranslationLanguage l) {
    return VoiceInstruction::local(VoiceAction::translate(l));
}
VoiceInstruction ai(const QString& text) { return VoiceInstruction::ai(text); }

// The name is stored in lower case while the transcripts say "Mail" or "MAIL!", so the rows using
// it also check that case is ignored.
const QList<VoicePreset> kMail = {{"mail", "Schreibe eine kurze E-Mail dazu."}};

// Punctuation and white space are stripped together, in any mixture, before the transcript is
// judged to be empty. The row with a preset shows that a stored preset doesn't turn such a
// transcript into a command.
INSTANTIATE_TEST_SUITE_P(
    Nothing, ParseVoiceInstructionTest,
    testing::Values(ParseCase{"empty", "", {}, std::nullopt},
                    ParseCase{"full_stops", "...", {}, std::nullopt},
                    ParseCase{"exclamation_marks", "!!", kMail, std::nullopt},
                    ParseCase{"mixed_punctuation", " .!, \n", {}, std::nullopt},
                    ParseCase{"white_space", " \n\t", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A preset applies when its normalised name is the whole transcript or is followed by a space;
// "Mailing" and a tab after the name both fall through to the model. For "Mail an Anna." the outer
// punctuation goes, "mail" and the space are cut off, and "an Anna" is appended after "Zusätzlich:
// " in its spoken case. Presets come before phrase tables and translations. Among several fitting
// names the longest wins in any list order, and names equal after normalising are settled by code
// point: "G" (U+0047) comes before "g" (U+0067).
INSTANTIATE_TEST_SUITE_P(
    Presets, ParseVoiceInstructionTest,
    testing::Values(
        ParseCase{"name_alone", "Mail.", kMail, ai("Schreibe eine kurze E-Mail dazu.")},
        ParseCase{"name_upper_spaced", "  MAIL!  ", kMail, ai("Schreibe eine kurze E-Mail dazu.")},
        ParseCase{"rest_keeps_its_case", "Mail an Anna bitte freundlich", kMail,
                  ai("Schreibe eine kurze E-Mail dazu.\nZusätzlich: an Anna bitte freundlich")},
        ParseCase{"rest_without_final_stop", "Mail an Anna.", kMail,
                  ai("Schreibe eine kurze E-Mail dazu.\nZusätzlich: an Anna")},
        ParseCase{"no_space_after_name", "Mailing", kMail, ai("Mailing")},
        ParseCase{"tab_after_name", "Mail\tan Anna", kMail, ai("Mail\tan Anna")},
        ParseCase{"stored_name_normalised", "mail an Anna", {{"  Mail!", "X"}},
                  ai("X\nZusätzlich: an Anna")},
        ParseCase{"preset_before_phrase_table", "Als Liste", {{"als liste", "Eine Tabelle."}},
                  ai("Eine Tabelle.")},
        ParseCase{"preset_before_translation", "Englisch übersetzen",
                  {{"Englisch", "Übersetze britisch."}}, ai("Übersetze britisch.\nZusätzlich: übersetzen")},
        ParseCase{"preset_without_length_limit", "Mail " + repeated(QStringLiteral("x"), 100),
                  kMail,
                  ai("Schreibe eine kurze E-Mail dazu.\nZusätzlich: " +
                     repeated(QStringLiteral("x"), 100))},
        ParseCase{"longest_name_wins", "Mail an Anna bitte",
                  {{"mail", "short"}, {"mail an anna", "long"}}, ai("long\nZusätzlich: bitte")},
        ParseCase{"longest_name_wins_in_any_order", "Mail an Anna bitte",
                  {{"mail an anna", "long"}, {"mail", "short"}}, ai("long\nZusätzlich: bitte")},
        ParseCase{"equal_names_earlier_code_point", "gruss",
                  {{"gruss", "lower"}, {"Gruss", "upper"}}, ai("upper")},
        ParseCase{"diacritics_in_name", "Grüße an alle", {{"Grüße", "G"}},
                  ai("G\nZusätzlich: an alle")}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows without presets, so the phrase tables are reached. A phrase may stand anywhere in the
// transcript, and when two tables fit, their order decides and not the position in the sentence:
// "sortiere als liste" gives bullets although the sort word is spoken first. The limit is measured
// on the trimmed text: two spaces, 60 characters and "!!" make 64, of which 60 remain and match.
// With 12 + 49 = 61 the tables are skipped and the whole text goes to the model.
INSTANTIATE_TEST_SUITE_P(
    PhraseTables, ParseVoiceInstructionTest,
    testing::Values(
        ParseCase{"als_plain_text", "Als plain text", {}, transform(TextTransformation::trimmed)},
        ParseCase{"ohne_formatierung", "ohne Formatierung bitte", {},
                  transform(TextTransformation::trimmed)},
        ParseCase{"kleinbuchstaben", "In Kleinbuchstaben", {},
                  transform(TextTransformation::lowercased)},
        ParseCase{"lowercase", "lowercase", {}, transform(TextTransformation::lowercased)},
        ParseCase{"alles_gross_bitte", "Alles groß bitte", {},
                  transform(TextTransformation::uppercased)},
        ParseCase{"grossbuchstaben", "GROSSBUCHSTABEN!", {},
                  transform(TextTransformation::uppercased)},
        ParseCase{"eine_zeile", "Mach eine Zeile daraus", {},
                  transform(TextTransformation::singleLine)},
        ParseCase{"einzeilig", "einzeilig", {}, transform(TextTransformation::singleLine)},
        ParseCase{"liste", "Mach daraus eine Liste", {}, local(Kind::bullets)},
        ParseCase{"stichpunkte", "Stichpunkte", {}, local(Kind::bullets)},
        ParseCase{"sortiere", "Sortiere", {}, local(Kind::sortLines)},
        ParseCase{"alphabetisch", "alphabetisch bitte", {}, local(Kind::sortLines)},
        ParseCase{"duplikate", "Duplikate entfernen", {}, local(Kind::removeDuplicates)},
        ParseCase{"doppelte_zeilen", "Doppelte Zeilen weg", {}, local(Kind::removeDuplicates)},
        ParseCase{"json", "JSON formatieren", {}, local(Kind::formatJSON)},
        ParseCase{"pretty_print", "pretty print", {}, local(Kind::formatJSON)},
        ParseCase{"link", "Link säubern", {}, local(Kind::cleanLink)},
        ParseCase{"tracking", "Tracking entfernen", {}, local(Kind::cleanLink)},
        ParseCase{"aufraeumen", "Aufräumen.", {}, local(Kind::tidy)},
        ParseCase{"leerzeichen", "Leerzeichen bereinigen", {}, local(Kind::tidy)},
        // The first table in order decides.
        ParseCase{"first_table_wins", "plain text in kleinbuchstaben", {},
                  transform(TextTransformation::trimmed)},
        ParseCase{"bullets_before_sort", "sortiere als liste", {}, local(Kind::bullets)},
        // No word boundaries.
        ParseCase{"inside_a_word", "bulletpoints", {}, local(Kind::bullets)},
        // Sixty characters after trimming still run a table, sixty-one never do.
        ParseCase{"sixty_after_trimming",
                  "  alles klein " + repeated(QStringLiteral("x"), 48) + "!!", {},
                  transform(TextTransformation::lowercased)},
        ParseCase{"sixty_one", "alles klein " + repeated(QStringLiteral("x"), 49), {},
                  ai("alles klein " + repeated(QStringLiteral("x"), 49))}),
    [](const auto& info) { return std::string(info.param.name); });

// A translation needs both a request word and a known language; with only one of them the text
// goes to the model unchanged. The phrase limit of 60 doesn't apply here: "Übersetze ins Englische
// " has 24 characters and the filler brings it to 84. Languages are tried in a fixed order, so
// "from german to english" yields English even though German is named first.
INSTANTIATE_TEST_SUITE_P(
    Translations, ParseVoiceInstructionTest,
    testing::Values(
        ParseCase{"englische", "Übersetze das ins Englische", {},
                  translate(TranslationLanguage::english)},
        ParseCase{"english", "translate this to English", {}, translate(TranslationLanguage::english)},
        ParseCase{"deutsch", "übersetze nach Deutsch", {}, translate(TranslationLanguage::german)},
        ParseCase{"franzoesisch", "Übersetz auf Französisch", {},
                  translate(TranslationLanguage::french)},
        ParseCase{"italian", "translate to italian", {}, translate(TranslationLanguage::italian)},
        ParseCase{"spanisch", "übersetze ins Spanische", {}, translate(TranslationLanguage::spanish)},
        ParseCase{"english_tested_first", "translate from german to english", {},
                  translate(TranslationLanguage::english)},
        ParseCase{"no_length_limit",
                  "Übersetze ins Englische " + repeated(QStringLiteral("x"), 60), {},
                  translate(TranslationLanguage::english)},
        ParseCase{"no_language", "Übersetze", {}, ai("Übersetze")},
        ParseCase{"language_without_request", "Auf Englisch", {}, ai("Auf Englisch")}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback when nothing else fits. Only outer white space is removed, and case and punctuation
// stay, because this text is handed on as the instruction itself. That differs from preset and
// phrase matching, which ignore outer punctuation.
INSTANTIATE_TEST_SUITE_P(
    ModelInstructions, ParseVoiceInstructionTest,
    testing::Values(
        ParseCase{"keeps_case_and_punctuation", "  Mach es freundlicher!\n", {},
                  ai("Mach es freundlicher!")},
        ParseCase{"keeps_leading_punctuation", ", fasse zusammen.", {}, ai(", fasse zusammen.")},
        ParseCase{"reply", "Antworte freundlich", {}, ai("Antworte freundlich")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Translation targets ------------------------------------------------------------------

TEST(TranslationTargetLanguage, NeedsARequestAndALanguage) {
    using L = TranslationLanguage;
    // The target isn't derived from words such as "nach": in "übersetze deutsch nach spanisch"
    // German is found first and wins. A language outside the known set gives no target, even with
    // a clear request. Because matching is case-sensitive, callers have to lower-case the
    // transcript beforehand.
    const std::vector<std::pair<QString, std::optional<L>>> table = {
        {"ins englische übersetzen", L::english},
        {"translate into french", L::french},
        {"übersetzung italienisch", L::italian},
        {"übersetze deutsch nach spanisch", L::german},
        {"übersetze", std::nullopt},
        {"englisch", std::nullopt},
        {"übersetze ins japanische", std::nullopt},
        // Lower-case text only: the tests are case-sensitive.
        {"Übersetze ins Englische", std::nullopt},
    };
    for (const auto& [text, language] : table) {
        EXPECT_EQ(Interpreter::translationTargetLanguage(text), language) << text.toStdString();
    }
}

// --- Reply detection ----------------------------------------------------------------------

TEST(ReplyInstruction, AntworteAndAntwortDaraufAlwaysReply) {
    EXPECT_TRUE(Interpreter::isReplyInstruction("Antworte freundlich", kNote));
    EXPECT_TRUE(Interpreter::isReplyInstruction("Kurze Antwort darauf", kNote));
    // A null context must be accepted, since this opening decides without looking at the context.
    EXPECT_TRUE(Interpreter::isReplyInstruction("antworte", QString()));
    // "antworte" counts unconditionally only at the start of the instruction. Further inside it
    // falls under the phrases that need an e-mail as context.
    EXPECT_FALSE(Interpreter::isReplyInstruction("Bitte antworte", kNote));
}

TEST(ReplyInstruction, ReplyPhrasesOnlyOnAnEmail) {
    const QStringList phrases = {"antworte", "antwort", "reply", "schreib zurück",
                                 "schreibe zurück", "sag ", "sage ", "sag,", "teile mit",
                                 "teile ihm", "teile ihr", "bestätige", "bedanke", "bedank dich",
                                 "informiere", "lass ihn wissen", "lass sie wissen"};
    // Makes a change to the list deliberate: adding or dropping a phrase here fails until the
    // number is adjusted as well.
    ASSERT_EQ(phrases.size(), 17);
    for (const QString& phrase : phrases) {
        // The leading "Bitte " keeps "antworte" away from the start, where it would count for any
        // context, so the context alone decides each pair of checks. The trailing "x" shows that a
        // phrase needs no word boundary after it.
        const QString instruction = "Bitte " + phrase + "x";
        EXPECT_TRUE(Interpreter::isReplyInstruction(instruction, kEmail)) << phrase.toStdString();
        EXPECT_FALSE(Interpreter::isReplyInstruction(instruction, kNote)) << phrase.toStdString();
    }
    EXPECT_TRUE(Interpreter::isReplyInstruction("Sag ihm zu", kEmail));
    EXPECT_FALSE(Interpreter::isReplyInstruction("Sag ihm zu", kNote));
    // "Sagen" contains "sag" but neither the space nor the comma that the phrases require, so even
    // an e-mail doesn't make this a reply.
    EXPECT_FALSE(Interpreter::isReplyInstruction("Sagen wir", kEmail));
    EXPECT_FALSE(Interpreter::isReplyInstruction("Fasse zusammen", kEmail));
}

// --- Local actions ------------------------------------------------------------------------

struct ActionCase {
    const char* name;
    VoiceAction action;
    QString context;
    // Empty means the action can't be carried out locally on this context. That is different from
    // an unchanged text, which is a valid result.
    std::optional<QString> expected;
};

class AppliedLocallyTest : public testing::TestWithParam<ActionCase> {};

TEST_P(AppliedLocallyTest, Table) {
    const ActionCase& c = GetParam();
    EXPECT_EQ(Interpreter::appliedLocally(c.action, c.context), c.expected);
}

// Line actions trim each line and drop blank ones; duplicates are found regardless of case and the
// first spelling stays. Tidying keeps one blank line: four newlines become two. JSON comes back
// with sorted keys, two-space indentation and an unescaped slash, and a bare "42" is refused
// because only objects and arrays qualify. Link cleaning never refuses: without a link the text
// returns as it was, outer spaces included. Upper-casing may lengthen the text, as "ß" becomes
// "SS".
INSTANTIATE_TEST_SUITE_P(
    Table, AppliedLocallyTest,
    testing::Values(
        ActionCase{"trimmed", VoiceAction::transform(TextTransformation::trimmed), "  Hallo \n",
                   "Hallo"},
        ActionCase{"uppercased", VoiceAction::transform(TextTransformation::uppercased),
                   "Straße", "STRASSE"},
        ActionCase{"lowercased", VoiceAction::transform(TextTransformation::lowercased), "ABC",
                   "abc"},
        ActionCase{"single_line", VoiceAction::transform(TextTransformation::singleLine),
                   "eins\n\n zwei \ndrei", "eins zwei drei"},
        ActionCase{"bullets", VoiceAction::of(Kind::bullets), "Brot\n\n Milch ", "• Brot\n• Milch"},
        ActionCase{"sort", VoiceAction::of(Kind::sortLines), "b\n\nA\nc", "A\nb\nc"},
        ActionCase{"duplicates", VoiceAction::of(Kind::removeDuplicates), "Apfel\napfel\n\nBirne",
                   "Apfel\nBirne"},
        ActionCase{"json", VoiceAction::of(Kind::formatJSON), R"({"b":1,"a":"x/y"})",
                   "{\n  \"a\" : \"x/y\",\n  \"b\" : 1\n}"},
        ActionCase{"no_json", VoiceAction::of(Kind::formatJSON), "kein JSON", std::nullopt},
        ActionCase{"json_scalar", VoiceAction::of(Kind::formatJSON), "42", std::nullopt},
        ActionCase{"clean_link", VoiceAction::of(Kind::cleanLink),
                   "https://example.com/a?id=7&utm_source=mail", "https://example.com/a?id=7"},
        ActionCase{"clean_link_nothing_removed", VoiceAction::of(Kind::cleanLink),
                   "https://example.com/a?id=7", "https://example.com/a?id=7"},
        ActionCase{"clean_link_no_link", VoiceAction::of(Kind::cleanLink), " nur Text ",
                   " nur Text "},
        ActionCase{"tidy", VoiceAction::of(Kind::tidy), "  a  b \n\n\n\nc ", "a b\n\nc"},
        ActionCase{"translate_is_not_local", VoiceAction::translate(TranslationLanguage::english),
                   "Hallo", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeats the same expectations under several locales. The parameter is a locale name that is
// installed as Qt's default before each test body runs.
class SortedLinesTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    // The default locale belongs to the whole process, so without this reset the last locale used
    // here would carry over into tests that run later.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(SortedLinesTest, CaseInsensitiveWithoutEmptyLines) {
    EXPECT_EQ(Interpreter::sortedLines("b\nA\n\n  c  \n"), "A\nb\nc");
    // Equal apart from case: the order of the text stays.
    EXPECT_EQ(Interpreter::sortedLines("b\nB\na"), "a\nb\nB");
    // Mirrors the check above with the two equal lines swapped. A sort that always put one case
    // first would pass one of the two but not both, so together they require a stable sort.
    EXPECT_EQ(Interpreter::sortedLines("B\nb\na"), "a\nB\nb");
    EXPECT_EQ(Interpreter::sortedLines(""), "");
}

// The C locale and the language locales may compare characters by different rules, yet for plain
// letters the result has to be the same.
INSTANTIATE_TEST_SUITE_P(Locales, SortedLinesTest, testing::Values("C", "de_DE", "en_US"));

// By code point "Ä" (U+00C4) lies after "Z" (U+005A) and "Äpfel" would come last. German collation
// places it with "A", so this order shows that the default locale is really used.
TEST(SortedLines, GermanLocaleSortsUmlautsWithTheirLetter) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Interpreter::sortedLines("Zebra\nÄpfel\nBirne"), "Äpfel\nBirne\nZebra");
    // There is no fixture here to restore the locale. The check above is an EXPECT and not an
    // ASSERT, so this line is reached even when the comparison fails.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
