#pragma once

#include <VoiceFeature.h>
#include <VoiceTranscriber.h>
#include <WhisperModelInfo.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A small speech model for the tests of a ready transcriber, installed the way a verified
// download leaves it: the file at its catalogue size in the model's own folder, and the marker.
namespace TestSpeechModel {

inline WhisperModelInfo row() {
    WhisperModelInfo model;
    model.id = QStringLiteral("test-model");
    model.displayName = QStringLiteral("Test");
    model.fileName = QStringLiteral("ggml-test.bin");
    model.fileSize = 4096;
    return model;
}

// Writes <modelsFolder>/<id>/ with the model's file and the verified marker.
inline void install(const QString& modelsFolder, const WhisperModelInfo& model = row()) {
    const QString folder = modelsFolder + QLatin1Char('/') + model.id;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QLatin1Char('/') + model.fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(model.fileSize));
    QFile verified(folder + QStringLiteral("/verified"));
    ASSERT_TRUE(verified.open(QIODevice::WriteOnly));
}

// A transcriber that is ready: the feature on, the model installed under <modelsFolder> and
// selected, the one-time clean-up done. None when the install failed (the test has failed then).
inline std::unique_ptr<VoiceTranscriber> readyTranscriber(const QString& modelsFolder,
                                                          SettingsBackend& settings,
                                                          TaskRunner& tasks, AudioSource& audio,
                                                          SpeechEngineLoader& engines) {
    const WhisperModelInfo model = row();
    install(modelsFolder, model);
    if (::testing::Test::HasFatalFailure()) {
        return nullptr;
    }
    settings.setValue(VoiceTranscriber::kCleanUpKey, true);
    VoiceTranscriber::Parts parts;
    parts.settings = &settings;
    parts.tasks = &tasks;
    parts.audio = &audio;
    parts.engines = &engines;
    parts.catalog = {model};
    parts.modelsFolder = modelsFolder;
    parts.information = [] { return QVariantMap{{QString(VoiceFeature::kSwitchKey), true}}; };
    parts.writeDiagnostic = [](const QString&) {};
    auto transcriber = std::make_unique<VoiceTranscriber>(std::move(parts));
    transcriber->setSelectedModelID(model.id);
    return transcriber;
}

}  // namespace TestSpeechModel
