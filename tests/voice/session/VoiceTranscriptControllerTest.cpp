// A spoken command on its whole road through the real session controller: the key goes down
// over a context, the fake engine hears the words, and the reading of the transcript pastes into
// the window that was in front, shows a message in the bar, or asks the language model.

#include "VoiceSessionTestSupport.h"

#include <QtApplicationEnvironment.h>

#include <AIProviderKind.h>
#include <AIService.h>
#include <BoardStore.h>
#include <Prompts.h>
#include <RecipientDetector.h>
#include <ReplyPrompt.h>
#include <SettingsStore.h>
#include <VoicePresetTable.h>

#include <QCoreApplication>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QCoreApplication>("voice-transcript-test"));

const QString kProviderOff = QStringLiteral("Für diese Anweisung KI aktivieren (Einstellungen → KI).");
const QString kNoContext = QStringLiteral("Kein Text als Kontext vorhanden.");
const QString kNotApplicable = QStringLiteral("Aktion auf diesen Inhalt nicht anwendbar.");

const QString kEmail = QStringLiteral(
    "Hallo Herr Meier,\n\nkönnen Sie mir bis Freitag die Unterlagen zum Projekt schicken?\n\n"
    "Freundliche Grüsse\nAnna Schmidt");

class VoiceTranscriptControllerTest : public VoiceSessionTest {
protected:
    // Holds the key in `mode` over `context` (none: the history decides, and it is empty),
    // says `words` and lets go; the paste's waits pass.
    void speakCommand(const QString& words, const std::optional<QString>& context,
                      Mode mode = Mode::command) {
        engines.setSegments({words});
        if (engines.lastEngine()) engines.lastEngine()->setSegments({words});
        press(mode, context, context ? std::optional<QString>(QStringLiteral("Kontext"))
                                     : std::nullopt);
        speak();
        release();
    }

    void addBoardItem(const QString& title, const QString& text) {
        BoardStore& boards = env->boardStore();
        const Board board = boards.createBoard(QStringLiteral("Vorlagen"),
                                               QStringLiteral("#EF5350"), std::nullopt, false);
        boards.addTextItem(text, title, *board.id);
    }

    void choose(AIProviderKind provider) { env->aiService().setProvider(provider); }

    QStringList pastedTexts() const {
        QStringList texts;
        for (const Paste& paste : pasted) texts.append(paste.text);
        return texts;
    }
};

TEST_F(VoiceTranscriptControllerTest, SpokenTitleIsPastedIntoTheWindowInFrontWithoutContext) {
    addBoardItem(QStringLiteral("Adresse"), QStringLiteral("Musterweg 1, 8000 Zürich"));
    speakCommand(QStringLiteral("Adresse"), std::nullopt);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.at(0).text, QStringLiteral("Musterweg 1, 8000 Zürich"));
    EXPECT_EQ(pasted.at(0).window, kFrontWindow);
    EXPECT_FALSE(host.isVisible());
}

TEST_F(VoiceTranscriptControllerTest, InsertRequestPastesTheNamedText) {
    addBoardItem(QStringLiteral("Adresse"), QStringLiteral("Musterweg 1, 8000 Zürich"));
    speakCommand(QStringLiteral("Füge die Adresse ein"), QStringLiteral("hallo welt"));
    EXPECT_EQ(pastedTexts(), QStringList{QStringLiteral("Musterweg 1, 8000 Zürich")});
}

TEST_F(VoiceTranscriptControllerTest, DictationPastesTheWordsEvenWhenTheyNameATitle) {
    addBoardItem(QStringLiteral("Adresse"), QStringLiteral("Musterweg 1, 8000 Zürich"));
    speakCommand(QStringLiteral("Adresse"), std::nullopt, Mode::dictation);
    EXPECT_EQ(pastedTexts(), QStringList{QStringLiteral("Adresse")});
}

// Rule commands need no language model.
TEST_F(VoiceTranscriptControllerTest, LocalActionIsAppliedAndPastedWithTheProviderOff) {
    choose(AIProviderKind::off);
    speakCommand(QStringLiteral("Alles groß bitte"), QStringLiteral("hallo welt"));
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.at(0).text, QStringLiteral("HALLO WELT"));
    EXPECT_EQ(pasted.at(0).window, kFrontWindow);
    EXPECT_FALSE(host.isVisible());
}

TEST_F(VoiceTranscriptControllerTest, MessagesShowInTheBarAndPasteNothing) {
    struct Row {
        const char* name;
        AIProviderKind provider;
        QString words;
        std::optional<QString> context;
        QString message;
    };
    const Row rows[] = {
        {"json on no json", AIProviderKind::off, "JSON formatieren", QStringLiteral("kein JSON"),
         kNotApplicable},
        {"instruction with the provider off", AIProviderKind::off, "Mach es freundlicher",
         QStringLiteral("hallo welt"), kProviderOff},
        {"instruction without context", AIProviderKind::local, "Mach es freundlicher",
         std::nullopt, kNoContext},
        {"local action without context", AIProviderKind::off, "Alles groß bitte", std::nullopt,
         kNoContext},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        build();
        pasted.clear();
        choose(row.provider);
        speakCommand(row.words, row.context);
        EXPECT_EQ(voice->phase(), VoicePhase::error(row.message));
        EXPECT_TRUE(host.isVisible());
        EXPECT_TRUE(pasted.isEmpty());
        host.destroy();
    }
}

TEST_F(VoiceTranscriptControllerTest, ReplyAsksTheModelWithTheReplyPromptAndTheFlag) {
    choose(AIProviderKind::local);
    speakCommand(QStringLiteral("Antworte freundlich"), kEmail);
    ASSERT_TRUE(voice->lastGeneration());
    const RecipientDetector detector(env->languageRecognizer());
    const QString replyInstruction =
        ReplyPrompt::replyPrompt(QStringLiteral("Antworte freundlich"), kEmail, std::nullopt,
                                 env->settings().salutationForms(), detector);
    EXPECT_EQ(voice->lastGeneration()->prompt, Prompts::userPrompt(replyInstruction, kEmail, {}));
    EXPECT_EQ(voice->lastGeneration()->instruction, QStringLiteral("Antworte freundlich"));
    EXPECT_EQ(voice->lastGeneration()->context, kEmail);
    EXPECT_TRUE(voice->lastGeneration()->enforceReply);
    EXPECT_TRUE(pasted.isEmpty());
}

TEST_F(VoiceTranscriptControllerTest, InstructionAsksTheModelAsSpoken) {
    choose(AIProviderKind::local);
    speakCommand(QStringLiteral("Mach es freundlicher"), QStringLiteral("hallo welt"));
    ASSERT_TRUE(voice->lastGeneration());
    EXPECT_EQ(voice->lastGeneration()->prompt,
              Prompts::userPrompt(QStringLiteral("Mach es freundlicher"),
                                  QStringLiteral("hallo welt"), {}));
    EXPECT_EQ(voice->lastGeneration()->instruction, QStringLiteral("Mach es freundlicher"));
    EXPECT_FALSE(voice->lastGeneration()->enforceReply);
}

TEST_F(VoiceTranscriptControllerTest, NothingToDoClosesThePanelSilently) {
    press(Mode::command, QStringLiteral("hallo welt"), QStringLiteral("Kontext"));
    ASSERT_TRUE(host.isVisible());
    voice->handleVoiceTranscript(QStringLiteral(" ...! "));
    settle();
    EXPECT_FALSE(host.isVisible());
    EXPECT_NE(voice->phase().kind, Kind::error);
    EXPECT_TRUE(pasted.isEmpty());
}

// "Sortiere" is a phrase of the local tables; stored as a preset it is an instruction for the
// model, with whatever follows the name added.
TEST_F(VoiceTranscriptControllerTest, StoredPresetComesBeforeThePhraseTables) {
    choose(AIProviderKind::local);
    speakCommand(QStringLiteral("Sortiere"), QStringLiteral("b\nA"));
    EXPECT_EQ(pastedTexts(), QStringList{QStringLiteral("A\nb")});

    pasted.clear();
    settingsBackend.setValue(QString(VoicePresetTable::kSettingsKey),
                             QVariantMap{{"Sortiere", "Ordne die Punkte nach Thema."}});
    speakCommand(QStringLiteral("Sortiere nach Datum"), QStringLiteral("b\nA"));
    ASSERT_TRUE(voice->lastGeneration());
    EXPECT_EQ(voice->lastGeneration()->instruction,
              QStringLiteral("Ordne die Punkte nach Thema.\nZusätzlich: nach Datum"));
    EXPECT_TRUE(pasted.isEmpty());
}

TEST_F(VoiceTranscriptControllerTest, UnreadableStoredPresetsCountAsNone) {
    choose(AIProviderKind::off);
    for (const QVariant& stored :
         {QVariant(QVariantMap{{"Sortiere", 42}}), QVariant(QStringLiteral("Sortiere"))}) {
        SCOPED_TRACE(stored.typeName());
        pasted.clear();
        settingsBackend.setValue(QString(VoicePresetTable::kSettingsKey), stored);
        speakCommand(QStringLiteral("Sortiere"), QStringLiteral("b\nA"));
        EXPECT_EQ(pastedTexts(), QStringList{QStringLiteral("A\nb")});
    }
}

}  // namespace
