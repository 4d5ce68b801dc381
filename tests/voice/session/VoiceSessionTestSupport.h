#pragma once

// A voice session over the composition root's test graph (tests/support): the environment's
// own transcriber over a fake microphone and a fake speech engine with one installed model, a
// voice panel without a window, a front window the test sets, and the floating panel's paste
// target and selection as the test sets them.
//
// Time moves only when the test says so: the microphone check, the model's load and the
// engine's job wait in the task runner (taskRunner.runAll() lets them go), the paste's delays in
// the scheduler.

#include <FakeEnvironmentTest.h>
#include "../TestSpeechModel.h"

#include <FakeAudioSource.h>
#include <FakeSpeechEngine.h>
#include <FakeVoicePanelHost.h>

#include <AppEnvironment.h>
#include <Clipboard.h>
#include <SettingsBackend.h>
#include <VoiceFeature.h>
#include <VoiceSessionController.h>
#include <VoiceTranscriber.h>
#include <WhisperModelInfo.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <ostream>

inline void PrintTo(const VoicePhase& phase, std::ostream* os) {
    static const char* const kinds[] = {"recording", "transcribing", "generating",
                                        "preview",   "error",        "cloudReview"};
    *os << kinds[int(phase.kind)];
    for (const QString& part : {phase.instruction, phase.text, phase.message}) {
        if (!part.isEmpty()) *os << " \"" << part.toStdString() << "\"";
    }
    if (phase.templateText) *os << " template \"" << phase.templateText->toStdString() << "\"";
}

class VoiceSessionTest : public FakeEnvironmentTest {
protected:
    using Mode = VoiceController::Mode;
    using Kind = VoicePhase::Kind;

    static inline const QString kModel = TestSpeechModel::row().id;
    // The window in front when a key is pressed outside the floating panel.
    static constexpr WindowSystem::WindowHandle kFrontWindow{41};
    // The window that was in front before the floating panel.
    static constexpr WindowSystem::WindowHandle kPanelTarget{77};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SettingsBackend::setStandard(&settingsBackend);
        settingsBackend.setValue(VoiceTranscriber::kCleanUpKey, true);
        settingsBackend.setValue(VoiceTranscriber::kSelectedModelKey, kModel);
        installModel();
        audio.setInput({16000, 1}, std::vector<float>(16000 * 2, 0.1f));
        windowSystem.setFrontmostWindow(kFrontWindow);
        syntheticInput.setOnPasteKeystroke([this] {
            pasted.append({clipboardText(), windowSystem.frontmostWindow()});
        });
        build();
    }

    void TearDown() override {
        voice = nullptr;
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    // The environment and its voice controller, in place of those there were.
    void build() {
        voice = nullptr;
        env.reset();
        AppEnvironmentParts p = fakeParts();
        p.writeDiagnostic = [this](const QString& line) { diagnostics.append(line); };
        p.secretStore = secretStore;
        p.audioSource = &audio;
        p.speechEngines = &engines;
        p.speechCatalogue = {modelRow()};
        p.speechModelsFolder = dir.filePath(QStringLiteral("Models/whisper"));
        p.programInformation = [this] {
            return QVariantMap{{QString(VoiceFeature::kSwitchKey), featureOn}};
        };
        p.makeVoiceController = [this](AppEnvironment& environment) {
            VoiceSessionController::Parts parts;
            parts.environment = &environment;
            parts.panelHost = &host;
            parts.scheduler = &scheduler;
            parts.windowSystem = &windowSystem;
            parts.clock = [this] { return now(); };
            parts.panelPasteTarget = [this] { return panelTarget; };
            parts.panelSelectionContext = [this] { return panelSelection; };
            auto controller = std::make_unique<VoiceSessionController>(std::move(parts));
            voice = controller.get();
            return controller;
        };
        env = std::make_unique<AppEnvironment>(std::move(p));
        env->voiceController();
        ASSERT_NE(voice, nullptr);
    }

    static WhisperModelInfo modelRow() { return TestSpeechModel::row(); }

    // The model in its own folder as a verified download leaves it.
    void installModel() { TestSpeechModel::install(dir.filePath(QStringLiteral("Models/whisper"))); }
    QString modelFile() const {
        return dir.filePath(QStringLiteral("Models/whisper/") + kModel + QLatin1Char('/') +
                            modelRow().fileName);
    }

    VoiceTranscriber& transcriber() { return env->voiceTranscriber(); }

    // The key goes down, and the microphone check answers.
    void press(Mode mode, std::optional<QString> text = std::nullopt,
               std::optional<QString> label = std::nullopt) {
        voice->startVoiceSession(mode, text, label);
        taskRunner.runAll();
    }
    // The microphone delivers what it hears.
    void speak() { audio.playAll(); }
    // The key comes up; the model loads and the engine answers.
    void release() {
        voice->finishRecording();
        settle();
    }
    // Lets every queued task run, and the paste's waits pass.
    void settle() {
        for (int i = 0; i < 4; ++i) taskRunner.runAll();
        scheduler.advance(std::chrono::seconds(3));
        taskRunner.runAll();
    }
    // A whole session: press, speak, release.
    void say(Mode mode, const QStringList& segments) {
        engines.setSegments(segments);
        if (engines.lastEngine()) engines.lastEngine()->setSegments(segments);
        press(mode);
        speak();
        release();
    }

    ClipItem storeText(const QString& text, int secondsAgo, bool pinned = false) {
        ClipItem item = textClip(text, now().addSecs(-secondsAgo));
        item.isPinned = pinned;
        return env->store().insert(item);
    }
    ClipItem storeImage(int secondsAgo) {
        ClipItem item;
        item.kind = ClipItemKind::image;
        item.imageData = QByteArray("not really a PNG") + QByteArray::number(secondsAgo);
        item.byteSize = item.imageData->size();
        item.createdAt = now().addSecs(-secondsAgo);
        return env->store().insert(item);
    }

    QString clipboardText() const {
        const Clipboard::Content content = clipboard.current();
        const auto utf8 = content.dataFor(QString::fromLatin1(Clipboard::kPlainTextUtf8Type));
        const auto plain = utf8 ? utf8 : content.dataFor(QString::fromLatin1(Clipboard::kPlainTextType));
        return plain ? QString::fromUtf8(*plain) : QString();
    }

    QTemporaryDir dir;
    FakeAudioSource audio;
    FakeSpeechEngineLoader engines;
    FakeVoicePanelHost host;
    bool featureOn = true;
    // The window that was in front when the floating panel opened, where its pastes go.
    std::optional<WindowSystem::WindowHandle> panelTarget = kFrontWindow;
    std::optional<std::pair<QString, QString>> panelSelection;
    VoiceSessionController* voice = nullptr;
    QStringList diagnostics;
    // The cloud API keys; none when the test asks no cloud.
    SecretStore* secretStore = nullptr;

    // What each paste keystroke would paste, and into which window.
    struct Paste {
        QString text;
        std::optional<WindowSystem::WindowHandle> window;
    };
    QList<Paste> pasted;
};
