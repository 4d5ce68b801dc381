#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

// One row of the speech-model catalogue: a ggml model file of whisper.cpp's model repository at
// a pinned revision, with the size and SHA-256 a download must have.
struct WhisperModelInfo {
    // The key of the install states and of the stored selection.
    QString id;
    // German source texts, passed through the text lookup before display.
    QString displayName;
    QString sizeDescription;
    QString description;
    // The file in the repository ("ggml-small.bin"), its size and its SHA-256 (64 lower-case
    // hexadecimal digits).
    QString fileName;
    qint64 fileSize = 0;
    QByteArray sha256;

    // Two rows are equal when their four texts are.
    friend bool operator==(const WhisperModelInfo& a, const WhisperModelInfo& b) {
        return a.id == b.id && a.displayName == b.displayName &&
               a.sizeDescription == b.sizeDescription && a.description == b.description;
    }

    // The repository and revision every row's file comes from.
    static inline const QString kRepository = QStringLiteral("ggerganov/whisper.cpp");
    static inline const QString kRevision =
        QStringLiteral("98aa99a0a9db05ae2342309f5096248665f7cba3");

    // The four offered models, in display order (also the order of every fallback search).
    static const QList<WhisperModelInfo>& catalog();

    // The file's page in the hub's file browser at the pinned revision.
    QUrl sourceURL(const QUrl& hubBase) const;
};
