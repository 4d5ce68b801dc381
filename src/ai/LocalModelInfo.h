#pragma once

#include "ModelFile.h"

#include <QList>
#include <QString>
#include <QUrl>

// One row of the fixed catalogue of local language models: a repository of the model hub at a
// pinned revision, the files taken from it with their pinned sizes and digests, and the texts
// the settings window shows. Identified by `id`.
struct LocalModelInfo {
    // The repository on the model hub ("organisation/name").
    QString id;
    // A 40-digit hexadecimal commit of that repository.
    QString revision;
    QString displayName;
    QString sizeDescription;
    // One German sentence shown under the name.
    QString description;
    // Physical memory this computer should have, in GiB.
    int recommendedMemoryGB = 0;
    QString licenseName;
    QUrl licenseURL;
    QUrl sourceURL;
    bool isAdvanced = false;
    // What is downloaded; the first file is the one the runtime opens.
    QList<ModelFile> files;

    // The download of this row.
    ModelFileSet fileSet() const { return ModelFileSet{id, revision, files}; }

    friend bool operator==(const LocalModelInfo&, const LocalModelInfo&) = default;

    // The four built-in rows, ordinary ones first. Built once on first use, never changed.
    static const QList<LocalModelInfo>& catalog();
    // The rows of `catalogue` that are not advanced / that are, in catalogue order.
    static QList<LocalModelInfo> standardModels(const QList<LocalModelInfo>& catalogue = catalog());
    static QList<LocalModelInfo> advancedModels(const QList<LocalModelInfo>& catalogue = catalog());
    // The row with `id` in `catalogue`, or null.
    static const LocalModelInfo* find(const QList<LocalModelInfo>& catalogue, const QString& id);
};
