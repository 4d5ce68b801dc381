// The downloads of speech models: fetched and verified by the model-hub client into a
// temporary folder, checked for the ggml magic, then renamed into the model's own folder with
// the verified marker.

#include "VoiceTranscriber.h"

#include "VoiceError.h"

#include <AppPaths.h>
#include <CancellationToken.h>
#include <ModelHubClient.h>
#include <ModelHubError.h>
#include <TaskRunner.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace {

// The first four bytes of every whisper.cpp model file: "ggml" as a little-endian number.
constexpr char kGgmlMagic[4] = {'l', 'm', 'g', 'g'};

bool hasGgmlMagic(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(4) == QByteArray(kGgmlMagic, 4);
}

// Moves the verified file into `target`, replacing what was there only once the new folder
// is complete. Throws VoiceError or ModelHubError.
void placeModel(const QString& downloaded, const QString& target, const QString& fileName,
                const QByteArray& sha256) {
    const QFileInfo targetInfo(target);
    const QString staging =
        targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
        QStringLiteral(".new");
    QDir(staging).removeRecursively();
    if (!AppPaths::makePrivateFolders(staging) ||
        !QFile::rename(downloaded, staging + QLatin1Char('/') + fileName)) {
        QDir(staging).removeRecursively();
        throw ModelHubError::fileSystem(staging);
    }
    QSaveFile marker(staging + QLatin1Char('/') + QString(VoiceTranscriber::kVerifiedMarker));
    if (!marker.open(QIODevice::WriteOnly) || !marker.setPermissions(AppPaths::kPrivateFile) ||
        marker.write(sha256 + '\n') < 0 ||
        !marker.commit()) {
        QDir(staging).removeRecursively();
        throw ModelHubError::fileSystem(marker.fileName());
    }
    QDir(target).removeRecursively();
    if (!QDir().rename(staging, target)) {
        QDir(staging).removeRecursively();
        throw ModelHubError::fileSystem(target);
    }
}

}  // namespace

void VoiceTranscriber::downloadWhisperModel(const WhisperModelInfo& row, Completion done) {
    if (!isFeatureEnabled()) {
        fail(done, std::make_exception_ptr(VoiceError(VoiceError::Case::featureUnavailable)));
        return;
    }
    const std::optional<WhisperModelInfo> known = catalogRow(row.id);
    if (known && state(row.id) == ModelState::downloading) {
        fail(done, std::make_exception_ptr(VoiceError(VoiceError::Case::downloadRunning)));
        return;
    }
    const QString target = ownModelFolder(row.id);
    if (!known || target.isEmpty()) {
        fail(done, std::make_exception_ptr(ModelHubError::invalidEntry(row.id)));
        return;
    }
    const WhisperModelInfo pinned = *known;
    setState(pinned.id, ModelState::downloading);

    // Only the catalogue's own names become paths; the hub's answers never do.
    const QString incoming = m_parts.modelsFolder + QStringLiteral("/.incoming");
    ModelFileSet set;
    set.repository = WhisperModelInfo::kRepository;
    set.revision = WhisperModelInfo::kRevision;
    set.files = {ModelFile{pinned.fileName, pinned.fileSize, pinned.sha256}};

    TaskRunner* tasks = m_parts.tasks;
    QPointer<VoiceTranscriber> self(this);
    const QString id = pinned.id;
    tasks->runInBackground([tasks, self, id, pinned, set, incoming, target, hubBase = m_hubBase,
                            cancel = m_cancel, done] {
        std::exception_ptr failure;
        try {
            ModelHubClient hub(hubBase, incoming);
            hub.download(
                set,
                [tasks, self, id](double fraction) {
                    tasks->runOnMain([self, id, fraction] {
                        // A report after the end (or after a reset) finds another state.
                        if (!self || self->state(id) != ModelState::downloading) return;
                        self->m_progress.insert(id, fraction);
                        emit self->statesChanged();
                    });
                },
                *cancel);
            const QString downloaded = hub.filePath(set, set.files.first());
            if (!hasGgmlMagic(downloaded)) {
                hub.remove(set);
                throw VoiceError(VoiceError::Case::downloadedModelUnusable);
            }
            placeModel(downloaded, target, pinned.fileName, pinned.sha256);
            hub.remove(set);
        } catch (...) {
            failure = std::current_exception();
        }
        // The staging folders go once nothing is left in them (a cancelled download keeps its
        // part file there for the next attempt).
        QDir().rmdir(incoming + QStringLiteral("/models"));
        QDir().rmdir(incoming);
        tasks->runOnMain([self, id, failure, done] {
            if (!self) return;
            if (failure) {
                self->setState(id, self->isModelInstalled(id) ? ModelState::downloaded
                                                              : ModelState::notDownloaded);
            } else {
                self->setState(id, ModelState::downloaded);
                if (!self->m_selectedModelID) self->setSelectedModelID(id);
                self->preloadSelectedModel();
            }
            if (done) done(failure);
        });
    });
}
