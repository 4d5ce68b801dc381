#pragma once

#include <WhisperModelInfo.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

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

}  // namespace TestSpeechModel
