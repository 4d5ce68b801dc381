/*
 * Pins the exact wording and layout of the texts that make up an AI request: system prompt, user
 * prompt, draft revision, tones, text actions and translations. Most tests compare whole strings
 * from tables, so a changed word or line break fails here. The lists of tones, actions and
 * languages are checked by position, which makes their order part of what is tested. The interface
 * language is shared state behind AppLanguages: tests that need English install a setting reader,
 * and the fixture takes it out again after each test because the others expect German texts.
 */
#include <AITextAction.h>
#include <AppLanguage.h>
#include <Prompts.h>
#include <TonePreset.h>
#include <TranslationLanguage.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Runs during static initialisation, so the environment is registered before the tests start.
// googletest takes ownership of the object, so nothing deletes it here; the variable exists only
// to make the call happen.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("PromptsTest"));

// Adjacent literals are joined without a separator, so the blank at the end of a piece belongs to
// the text and must stay when the lines are wrapped differently.
const QString kLine1 = QStringLiteral(
    "Du hilfst beim Verfassen und Umformen von Text. Antworte NUR mit dem Ergebnistext – ohne "
    "Einleitung, ohne Erklärung, ohne Anführungszeichen drumherum, ohne Markdown-Codeblöcke.");
const QString kLine2 = QStringLiteral(
    "Erfinde keine Fakten und keine Platzhalter wie [Name], außer eine Information fehlt "
    "wirklich. Antworte in der Sprache des Eingabetexts, sofern nicht anders verlangt.");

class PromptsTest : public ::testing::Test {
protected:
    // An empty function removes the reader. Since it is global, one left behind would turn the
    // German expectations of later tests into failures. googletest calls TearDown() also when an
    // ASSERT has ended the test early.
    void TearDown() override { AppLanguages::setSettingReader({}); }
    // Affects the calls made after it, within the same test too: the translation test checks its
    // German titles first and then reads the same rows in English.
    static void useEnglish() {
        AppLanguages::setSettingReader([] { return QStringLiteral("en"); });
    }
};

// The parts are joined by single line breaks in a fixed order, with the tone last. "A", "B" and
// the brief tone give five lines: two fixed ones, A, B and the tone's sentence.
TEST_F(PromptsTest, systemPromptIsTheFixedLinesSavedInstructionsAndToneLine) {
    struct Case {
        const char* name;
        QStringList saved;
        std::optional<TonePreset> tone;
        QString expected;
    };
    // Saved instructions go in untouched: "  Du-Form  " keeps its outer blanks, and an empty entry
    // leaves two line breaks in a row instead of vanishing. Without a tone nothing follows the
    // last instruction, not even a line break.
    const Case cases[] = {
        {"nothing added", {}, std::nullopt, kLine1 + "\n" + kLine2},
        {"instructions and a tone",
         {"A", "B"},
         TonePreset::brief,
         kLine1 + "\n" + kLine2 + "\nA\nB\nFasse dich sehr kurz – maximal wenige Sätze."},
        {"instructions kept as stored, an empty one an empty line",
         {"  Du-Form  ", "", "Ende"},
         std::nullopt,
         kLine1 + "\n" + kLine2 + "\n  Du-Form  \n\nEnde"},
        {"tone only", {}, TonePreset::swissGerman,
         kLine1 + "\n" + kLine2 + "\nSchreibe in Schweizer Hochdeutsch: kein ß, stattdessen ss."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Prompts::systemPrompt(c.saved, c.tone), c.expected) << c.name;
    }
}

// The separator "\n\n---\n" is written even when the instruction or the text is empty, so an empty
// instruction gives a prompt that starts with two line breaks. The snippet block with its heading
// appears only if there are snippets, each as its title in brackets with the content on the lines
// below.
TEST_F(PromptsTest, userPromptLaysOutInstructionSnippetsAndText) {
    struct Case {
        const char* name;
        QString instruction;
        QString text;
        QList<PromptSnippet> snippets;
        QString expected;
    };
    const Case cases[] = {
        {"short text, no snippets", "Kürze das.", "Hallo Welt", {},
         "Kürze das.\n\n---\nHallo Welt"},
        {"empty instruction", "", "Text", {}, "\n\n---\nText"},
        {"two snippets in order",
         "Antworte.",
         "Frage?",
         {{"Gruss", "Beste Grüsse"}, {"Adresse", "Hauptstr. 1\n8000 Zürich"}},
         "Antworte.\n\nVerwende folgende Textbausteine sinngemäß:\n[Gruss]\nBeste Grüsse"
         "\n[Adresse]\nHauptstr. 1\n8000 Zürich\n\n---\nFrage?"},
        {"empty text", "Tu was.", "", {}, "Tu was.\n\n---\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Prompts::userPrompt(c.instruction, c.text, c.snippets), c.expected) << c.name;
    }
}

// The limit counts characters as a reader sees them, not code units. The joined family emoji takes
// 8 UTF-16 units, so 6000 of them are 48000 units and must still pass uncut.
TEST_F(PromptsTest, textsLongerThan6000CharactersAreCutByGraphemes) {
    // Each unit is one user-perceived character of several code units.
    const QString units[] = {
        QStringLiteral("a"),
        QStringLiteral("\U0001F600"),                          // one astral scalar
        QStringLiteral("\U0001F44D\U0001F3FD"),                // emoji with skin tone
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),  // family joined by ZWJ
        QStringLiteral("e\u0301"),                              // e + combining acute
        QStringLiteral("\U0001F1E8\U0001F1ED"),                // flag: two regional indicators
    };
    for (const QString& unit : units) {
        // Repeating the flag gives 12000 regional indicators in a row. They have to be paired from
        // the start of the text, two to a flag, for the count to come out at 6000.
        const QString exactly = unit.repeated(6000);
        EXPECT_EQ(Prompts::userPrompt(QStringLiteral("I"), exactly, {}),
                  QStringLiteral("I\n\n---\n") + exactly)
            << unit.toStdString();
        // One character over the limit: the last unit goes and the marker is added on a line of
        // its own. At exactly 6000 no marker may appear.
        const QString longer = unit.repeated(6001);
        EXPECT_EQ(Prompts::userPrompt(QStringLiteral("I"), longer, {}),
                  QStringLiteral("I\n\n---\n") + exactly + QStringLiteral("\n[gekürzt]"))
            << unit.toStdString();
    }
    // Mixed: 5999 letters then a combining sequence as the 6000th and 6001st characters.
    const QString mixed = QString(5999, QLatin1Char('x')) + QStringLiteral("o\u0308\u0301") +
                          QStringLiteral("a\u0300");
    // The 5999 letters leave room for one character. The o with its two marks fills it and stays
    // whole, while the a with its accent is the 6001st and is cut. Cutting after 6000 code units
    // would have kept the o and lost its marks.
    EXPECT_EQ(Prompts::userPrompt(QString(), mixed, {}),
              QStringLiteral("\n\n---\n") + QString(5999, QLatin1Char('x')) +
                  QStringLiteral("o\u0308\u0301\n[gekürzt]"));
}

// The draft stands between two --- lines, which set it off from the sentences around it, and the
// requested change comes last, straight after the colon.
TEST_F(PromptsTest, draftRevisionInstructionWrapsTheDraft) {
    EXPECT_EQ(Prompts::draftRevisionInstruction(QStringLiteral("Hallo Anna"),
                                                QStringLiteral("förmlicher")),
              QStringLiteral("Hier ist mein bisheriger Entwurf:\n---\nHallo Anna\n---\n"
                             "Überarbeite diesen Entwurf gemäß folgender Anweisung, behalte "
                             "alles Übrige bei und gib NUR den überarbeiteten Text aus: "
                             "förmlicher"));
}

TEST_F(PromptsTest, tonePresetsInOrderWithTitlesAndLines) {
    struct Row {
        TonePreset tone;
        const char* raw;
        const char* title;
        const char* line;
    };
    // Rows must stand in the order of kAllTonePresets, since both are read with the same index.
    // The line of businessEnglish is English even while the interface is German.
    const Row rows[] = {
        {TonePreset::friendly, "friendly", "Freundlich", "Antworte warm und freundlich."},
        {TonePreset::brief, "brief", "Kurz", "Fasse dich sehr kurz – maximal wenige Sätze."},
        {TonePreset::professional, "professional", "Professionell",
         "Formuliere sachlich und professionell."},
        {TonePreset::apologetic, "apologetic", "Entschuldigend",
         "Zeige Verständnis und entschuldige dich angemessen."},
        {TonePreset::swissGerman, "swissGerman", "Schweizer Hochdeutsch",
         "Schreibe in Schweizer Hochdeutsch: kein ß, stattdessen ss."},
        {TonePreset::businessEnglish, "businessEnglish", "Business English",
         "Reply in polished business English."},
    };
    // This is an ASSERT because the loop indexes kAllTonePresets by row number and could read past
    // its end if the sizes differed. A preset added without a row also stops here.
    ASSERT_EQ(std::size(rows), kAllTonePresets.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(kAllTonePresets[i], row.tone) << row.raw;
        EXPECT_EQ(TonePresets::rawValue(row.tone), QString::fromUtf8(row.raw));
        // Together with the line above this checks the round trip, from value to raw text and back
        // to the same value.
        EXPECT_EQ(TonePresets::fromRawValue(QString::fromUtf8(row.raw)), row.tone);
        EXPECT_EQ(TonePresets::title(row.tone), QString::fromUtf8(row.title));
        EXPECT_EQ(TonePresets::instruction(row.tone), QString::fromUtf8(row.line));
    }
    // Raw values match exactly. Another case, an outer blank or an empty text gives nullopt and
    // not some default tone, so the caller has to handle the unknown value.
    for (const char* raw : {"Friendly", "BRIEF", "", "swissgerman", " brief"}) {
        EXPECT_EQ(TonePresets::fromRawValue(QString::fromUtf8(raw)), std::nullopt) << raw;
    }
}

TEST_F(PromptsTest, textActionsInOrderWithTitlesAndInstructions) {
    struct Row {
        AITextAction action;
        const char* title;
        const char* instruction;
    };
    const Row rows[] = {
        {AITextAction::improve, "Text verbessern",
         "Verbessere den folgenden Text sprachlich (Grammatik, Stil, Klarheit), ohne den Inhalt "
         "zu verändern."},
        {AITextAction::shorten, "Kürzen",
         "Kürze den folgenden Text deutlich, erhalte alle Kernaussagen."},
        {AITextAction::summarize, "Zusammenfassen",
         "Fasse den folgenden Text in wenigen Stichpunkten zusammen."},
        {AITextAction::subject, "Betreffzeile erstellen",
         "Erstelle eine prägnante E-Mail-Betreffzeile für den folgenden Text."},
        {AITextAction::todos, "To-dos extrahieren",
         "Extrahiere alle Aufgaben/To-dos aus dem folgenden Text als Liste."},
    };
    // The size check protects the indexing below and makes a new action without a row fail.
    ASSERT_EQ(std::size(rows), kAllAITextActions.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kAllAITextActions[i], rows[i].action) << rows[i].title;
        EXPECT_EQ(AITextActions::title(rows[i].action), QString::fromUtf8(rows[i].title));
        EXPECT_EQ(AITextActions::instruction(rows[i].action),
                  QString::fromUtf8(rows[i].instruction));
    }
    // prompt() lays out instruction and text as userPrompt() does without snippets: a blank line,
    // the --- line, then the text.
    EXPECT_EQ(AITextActions::prompt(AITextAction::shorten, QStringLiteral("Langer Text")),
              QStringLiteral("Kürze den folgenden Text deutlich, erhalte alle Kernaussagen."
                             "\n\n---\nLanger Text"));
}

TEST_F(PromptsTest, translationTargetsAndTheirInstructions) {
    struct Row {
        TranslationLanguage language;
        const char* raw;
        const char* title;
        const char* englishTitle;
    };
    const Row rows[] = {
        {TranslationLanguage::german, "german", "Deutsch", "German"},
        {TranslationLanguage::english, "english", "Englisch", "English"},
        {TranslationLanguage::french, "french", "Französisch", "French"},
        {TranslationLanguage::italian, "italian", "Italienisch", "Italian"},
        {TranslationLanguage::spanish, "spanish", "Spanisch", "Spanish"},
    };
    ASSERT_EQ(std::size(rows), kAllTranslationLanguages.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(kAllTranslationLanguages[i], row.language) << row.raw;
        EXPECT_EQ(TranslationLanguages::rawValue(row.language), QString::fromUtf8(row.raw));
        EXPECT_EQ(TranslationLanguages::fromRawValue(QString::fromUtf8(row.raw)), row.language);
        EXPECT_EQ(TranslationLanguages::title(row.language), QString::fromUtf8(row.title));
        // The inserted name is the title in the interface language, so sentence and name agree:
        // "nach Deutsch" here, "into German" in the English pass below.
        EXPECT_EQ(TranslationLanguages::instruction(row.language),
                  QStringLiteral("Übersetze den folgenden Text nach %1. Gib nur die Übersetzung "
                                 "aus.")
                      .arg(QString::fromUtf8(row.title)));
    }
    for (const char* raw : {"German", "ENGLISH", "", "deutsch", "french "}) {
        EXPECT_EQ(TranslationLanguages::fromRawValue(QString::fromUtf8(raw)), std::nullopt)
            << raw;
    }

    // Has to come after the German checks, because the reader stays in force until TearDown(). Raw
    // values are not read again; titles and instructions are what changes with the interface
    // language.
    useEnglish();
    for (const Row& row : rows) {
        EXPECT_EQ(TranslationLanguages::title(row.language), QString::fromUtf8(row.englishTitle));
        EXPECT_EQ(TranslationLanguages::instruction(row.language),
                  QStringLiteral("Translate the following text into %1. Output only the "
                                 "translation.")
                      .arg(QString::fromUtf8(row.englishTitle)));
    }
}

TEST_F(PromptsTest, englishInterfaceSendsEnglishInstructions) {
    useEnglish();
    const QString system = Prompts::systemPrompt({QStringLiteral("Sie-Form")}, TonePreset::brief);
    const QStringList lines = system.split(QLatin1Char('\n'));
    // Two fixed lines, one saved instruction and one tone line make four. ASSERT stops the test
    // before lines[3] would be read from a shorter list.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("You help")));
    // The user's own instruction passes through as saved, while the lines around it switch to
    // English.
    EXPECT_EQ(lines[2], QStringLiteral("Sie-Form"));
    EXPECT_EQ(lines[3], QStringLiteral("Be very brief – a few sentences at most."));
    EXPECT_EQ(Prompts::userPrompt(QStringLiteral("I"), QStringLiteral("T"),
                                  {{QStringLiteral("a"), QStringLiteral("b")}}),
              QStringLiteral("I\n\nUse the following text snippets in spirit:\n[a]\nb\n\n---\nT"));
    // The marker for a cut text follows the interface language as well; 6001 characters are the
    // shortest text that brings it out.
    EXPECT_TRUE(Prompts::userPrompt(QString(), QString(6001, QLatin1Char('x')), {})
                    .endsWith(QStringLiteral("\n[shortened]")));
}

}  // namespace
