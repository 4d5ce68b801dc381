#pragma once

// The voice panel over the composition root with fakes: a session controller whose phase the
// test sets, a transcriber that is ready (fake microphone and speech engine, one installed
// model), and the desktop host that builds the panel's window with VoiceBar.qml. QML warnings
// are collected for the test to check. Link tavrin_voice_ui, tavrin_voice_fake,
// tavrin_platform_fake, tavrin_test_support_app and tavrin_test_support_quick.

#include <FakeEnvironmentTest.h>
#include "../TestSpeechModel.h"
#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <FakeAudioSource.h>
#include <FakeColorSchemeSource.h>
#include <FakeSpeechEngine.h>

#include <AIService.h>
#include <MaskingSession.h>
#include <PIICategory.h>
#include <PIIMatch.h>
#include <PIIReviewModel.h>
#include <QmlVoicePanelHost.h>
#include <SettingsBackend.h>
#include <VoiceBarModel.h>
#include <VoiceFeature.h>
#include <VoicePanel.h>
#include <VoiceSessionController.h>
#include <VoiceTranscriber.h>
#include <WhisperModelInfo.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

class VoicePanelTest : public FakeEnvironmentTest {
protected:
    // Where the controller would put a new panel on a 1920 × 1080 screen.
    static inline const QRectF kFrame{640, 607, 640, 150};

    void SetUp() override {
        useBasicControlsStyle();
        ASSERT_TRUE(dir.isValid());
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts parts = fakeParts();
        parts.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(parts));
        makeTranscriber();

        QmlVoicePanelHost::Desktop desktop;
        desktop.colorScheme = &scheme;
        host = std::make_unique<QmlVoicePanelHost>(desktop);
        VoiceSessionController::Parts controllerParts;
        controllerParts.environment = env.get();
        controllerParts.panelHost = host.get();
        controllerParts.scheduler = &scheduler;
        controllerParts.windowSystem = &windowSystem;
        controllerParts.transcriber = transcriber.get();
        controllerParts.clock = [this] { return now(); };
        controller = std::make_unique<VoiceSessionController>(controllerParts);
        host->setController(controller.get());
    }

    void TearDown() override {
        host->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The controller may close its panel as it goes: the host outlives it.
        controller.reset();
        host.reset();
        transcriber.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    void makeTranscriber() {
        transcriber = TestSpeechModel::readyTranscriber(
            dir.filePath(QStringLiteral("Models/whisper")), settingsBackend, taskRunner, audio,
            engines);
        ASSERT_NE(transcriber, nullptr);
    }

    // A panel as the controller builds one: at `frame`, shown in front. Its bar.
    VoiceBarModel* openPanel(const QRectF& frame = kFrame) {
        host->create(frame, [this] { ++escapes; });
        host->showInFront();
        VoiceBarModel* bar = host->bar();
        if (bar != nullptr) {
            QObject::connect(bar, &VoiceBarModel::heightRequested,
                             [this](bool centered, double height) {
                                 lastRequest = {centered, height};
                             });
        }
        return bar;
    }

    // Plays loud speech into a recording so that the level meter moves.
    void recordWithLevel() {
        std::vector<float> samples(16000);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = float(0.6 * std::sin(double(i) * 0.07));
        }
        audio.setInput({16000, 1}, std::move(samples));
        transcriber->startRecording();
        audio.play(4);
        for (int i = 0; i < 3; ++i) taskRunner.runAll();
    }

    // A review of a prompt with personal data, as a cloud request shows it.
    std::unique_ptr<PIIReviewModel> review() {
        const QList<PIIMatch> found = {
            {QStringLiteral("Anna Keller"), PIICategory::name},
            {QStringLiteral("anna.keller@example.ch"), PIICategory::email},
            {QStringLiteral("CH93 0076 2011 6238 5295 7"), PIICategory::iban},
        };
        auto session = std::make_shared<MaskingSession>(
            true, [found](const QString& text, bool) {
                QList<PIIMatch> result;
                for (const PIIMatch& match : found) {
                    if (text.contains(match.original)) result.append(match);
                }
                return result;
            });
        return std::make_unique<PIIReviewModel>(
            *env, session,
            QStringLiteral("Antworte freundlich und sage zu." "\n\n---\n"
                           "Liebe Anna Keller\n\nbitte überweise den Betrag auf CH93 0076 2011 "
                           "6238 5295 7. Rückfragen an anna.keller@example.ch.\n\nGruss\nLea"));
    }

    void expectNoWarnings(const std::string& what) {
        const QStringList lines = warnings.take();
        EXPECT_TRUE(lines.isEmpty()) << what << ":\n" << lines.join('\n').toStdString();
    }

    QTemporaryDir dir;
    FakeAudioSource audio;
    FakeSpeechEngineLoader engines;
    FakeColorSchemeSource scheme;
    std::unique_ptr<VoiceTranscriber> transcriber;
    std::unique_ptr<QmlVoicePanelHost> host;
    std::unique_ptr<VoiceSessionController> controller;
    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    int escapes = 0;
    std::pair<bool, double> lastRequest{false, 150};
};
