// The reading of a transcript inside the real session controller, over the composition root
// with every desktop part faked: what the controller hands the reading (the stored presets, the
// provider choice, the context) and where its messages go.

#include "VoiceSessionController.h"

#include <FakeEnvironmentTest.h>
#include <FakeVoicePanelHost.h>
#include <QtApplicationEnvironment.h>

#include <AIProviderKind.h>
#include <AIService.h>
#include <VoicePresetTable.h>

#include <QCoreApplication>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Runs at static initialization, before RUN_ALL_TESTS. googletest takes ownership of the
// environment object, so this pointer must not be deleted; it exists to give the registering call
// a place at namespace scope.
[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QCoreApplication>("voice-transcript-test"));

const QString kProviderOff = QStringLiteral("Für diese Anweisung KI aktivieren (Einstellungen → KI).");
const QString kNoContext = QStringLiteral("Kein Text als Kontext vorhanden.");

class VoiceTranscriptControllerTest : public FakeEnvironmentTest {
protected:
    FakeVoicePanelHost panelHost;
    std::unique_ptr<VoiceSessionController> controller;

    // The controller receives raw pointers to the environment, the panel host, the scheduler and
    // the window system, so the environment has to exist first and all four must outlive the
    // controller.
    void SetUp() override {
        env = std::make_unique<AppEnvironment>(fakeParts());
        VoiceSessionController::Parts parts;
        parts.environment = env.get();
        parts.panelHost = &panelHost;
        parts.scheduler = &scheduler;
        parts.windowSystem = &windowSystem;
        parts.clock = [this] { return now(); };
        controller = std::make_unique<VoiceSessionController>(std::move(parts));
    }

    // Reverse of SetUp: the controller goes first because it was given a plain pointer to the
    // environment.
    void TearDown() override {
        controller.reset();
        env.reset();
    }

    void choose(AIProviderKind provider) { env->aiService().setProvider(provider); }
};

// The store is empty here, so context is missing as well. Getting the provider message shows that
// the provider is checked before the context.
TEST_F(VoiceTranscriptControllerTest, InstructionWithProviderOffAsksToTurnOnAI) {
    choose(AIProviderKind::off);
    controller->handleVoiceTranscript("Mach es freundlicher");
    EXPECT_EQ(controller->phase(), VoicePhase::error(kProviderOff));
}

TEST_F(VoiceTranscriptControllerTest, InstructionWithoutContextSaysSo) {
    choose(AIProviderKind::local);
    controller->handleVoiceTranscript("Mach es freundlicher");
    EXPECT_EQ(controller->phase(), VoicePhase::error(kNoContext));
}

// "Sortiere" is a phrase of the local tables; stored as a preset it is an instruction for the
// model, which the provider switch then blocks.
TEST_F(VoiceTranscriptControllerTest, StoredPresetComesBeforeThePhraseTables) {
    // With no preset stored, the word is a local action that needs no provider, so the missing
    // context is what stops it. The two messages therefore tell which path was taken.
    choose(AIProviderKind::off);
    controller->handleVoiceTranscript("Sortiere");
    EXPECT_EQ(controller->phase(), VoicePhase::error(kNoContext));

    // Written after the controller was built and used once, so the test also requires presets to
    // be read anew for a later transcript.
    settingsBackend.setValue(QString(VoicePresetTable::kSettingsKey),
                             QVariantMap{{"Sortiere", "Ordne die Punkte nach Thema."}});
    controller->handleVoiceTranscript("Sortiere");
    EXPECT_EQ(controller->phase(), VoicePhase::error(kProviderOff));
}

TEST_F(VoiceTranscriptControllerTest, UnreadableStoredPresetsCountAsNone) {
    choose(AIProviderKind::off);
    // The entry's value is a number instead of an instruction text. Falling back to the local
    // action gives the context message; an accepted preset would give the provider message.
    settingsBackend.setValue(QString(VoicePresetTable::kSettingsKey),
                             QVariantMap{{"Sortiere", 42}});
    controller->handleVoiceTranscript("Sortiere");
    EXPECT_EQ(controller->phase(), VoicePhase::error(kNoContext));

    // Replaces the map under the same key with a bare string, so here the whole setting has the
    // wrong shape, not one entry.
    settingsBackend.setValue(QString(VoicePresetTable::kSettingsKey), QStringLiteral("Sortiere"));
    controller->handleVoiceTranscript("Sortiere");
    EXPECT_EQ(controller->phase(), VoicePhase::error(kNoContext));
}

TEST_F(VoiceTranscriptControllerTest, ErrorDoesNotShowThePanel) {
    choose(AIProviderKind::off);
    controller->handleVoiceTranscript("Mach es freundlicher");
    EXPECT_EQ(panelHost.showCount, 0);
}

}  // namespace
