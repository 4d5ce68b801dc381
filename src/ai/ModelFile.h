#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One file of a pinned model download: where it lies in the repository, and the size and
// SHA-256 it must have. A file counts only once both match.
struct ModelFile {
    // Relative to the repository's root, "/"-separated; never absolute, never "..".
    QString path;
    qint64 size = 0;
    // 64 lower-case hexadecimal digits.
    QByteArray sha256;

    friend bool operator==(const ModelFile&, const ModelFile&) = default;
};

// What one catalogue row downloads: a repository of the model hub at a pinned revision and the
// files taken from it. Speech and language models share this shape; several sets may live in
// the same repository (and so in the same folder), each with its own completion manifest.
struct ModelFileSet {
    // "organisation/name".
    QString repository;
    // A 40-digit hexadecimal commit of that repository.
    QString revision;
    // At least one; the first is the one a runtime opens (later parts follow it).
    QList<ModelFile> files;

    qint64 totalSize() const;

    friend bool operator==(const ModelFileSet&, const ModelFileSet&) = default;
};
