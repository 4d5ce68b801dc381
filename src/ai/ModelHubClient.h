#pragma once

#include "ModelFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>
#include <optional>

class CancellationToken;

// Fetches pinned model files from a model hub and tells which file sets are complete on disk.
//
// A file is fetched with GET {hub}/{repository}/resolve/{revision}/{path}; redirects are
// followed (to any host: the signed download addresses of a hub live elsewhere), and no
// credential, cookie or token is ever sent. Bytes go into "<file>.part" and are hashed
// (SHA-256) as they are written; an interrupted transfer (also one that ends short of the
// length its answer announced) resumes with a Range request from what the ".part" file holds,
// and of a whole body from a server that ignores the range the bytes already there are
// skipped. Only when size and digest match the pin is the file renamed into place; a wrong
// digest, or a size the server announces or sends that differs from the pin, removes the
// ".part" file. After every file of a set is in place, a completion manifest is written last,
// with the pins and each file's modification time: a set counts as complete only with its
// manifest and every file at its pinned size, and a file whose time changed since is hashed
// again before it is used (checkIntegrity()).
//
// Files live under {downloadBase}/models/{repository}/{path}. Every path is checked before use
// (relative, no "..", no "\", no NUL, no empty or "." segment), so only the catalogue's own
// paths are ever written or deleted, and no symbolic link inside the download base is followed
// out of it.
//
// Thread-safe. download() blocks the calling thread (never call it on the main thread) and runs
// its own event loop there; the other calls only touch the file system.
class ModelHubClient {
public:
    // The public model hub.
    static QUrl defaultHubBase();

    // Called on the downloading thread with the fraction of all the set's bytes that are in
    // place or received so far, from 0 to 1; never decreasing within one download.
    using ProgressHandler = std::function<void(double fraction)>;

    // Appends `size` bytes to the open part file `descriptor`; returns the bytes written, or -1
    // with errno set, as write(2) does. Called on the downloading thread.
    using PartWriter = std::function<qint64(int descriptor, const char* data, qint64 size)>;

    // `writer` empty: write(2). Tests hand in one that fails.
    ModelHubClient(QUrl hubBase, QString downloadBase, PartWriter writer = {});

    const QUrl& hubBase() const { return m_hubBase; }
    const QString& downloadBase() const { return m_downloadBase; }

    // Why `set` must not be used (unsafe path, repository or revision, missing pins), in the
    // user's words; none when it is sound.
    static std::optional<QString> checkFileSet(const ModelFileSet& set);
    // True for a relative "/"-separated path without "..", "\", NUL, empty or "." segments.
    static bool isSafeRelativePath(const QString& path);

    // {downloadBase}/models/{repository}.
    QString repositoryFolder(const ModelFileSet& set) const;
    // Where `file` of `set` lies once complete.
    QString filePath(const ModelFileSet& set, const ModelFile& file) const;
    // The address `file` of `set` is fetched from.
    QUrl fileUrl(const ModelFileSet& set, const ModelFile& file) const;

    // True when the set's manifest exists, names exactly this revision and these files, and
    // every file lies there at its pinned size. Does not read the files again: their digests
    // were checked before the manifest was written. False for an unsound set.
    bool isComplete(const ModelFileSet& set) const;

    // True when the set is complete and every file still has the modification time the
    // manifest recorded for it once its digest matched. Only looks at the file system.
    bool isUnchanged(const ModelFileSet& set) const;

    enum class Integrity { intact, damaged };
    // Whether the files of a complete set are still the verified ones: every file whose
    // modification time differs from the manifest's record is hashed again. When all match, the
    // manifest records their times anew; a digest that differs, or a set that is not complete,
    // is damaged. Nothing is removed. Reads whole files: never on the main thread. Throws
    // ModelHubError (cancelled when `cancel` fires; fileSystem when the manifest cannot be
    // written).
    Integrity checkIntegrity(const ModelFileSet& set, const CancellationToken& cancel);

    // Fetches what is missing of `set` and verifies it, then writes the manifest. Files already
    // in place with their pinned size and digest are kept. Fails with diskFull before the first
    // request when the disk has less free space than is still to be fetched, and when a write
    // runs out of space (the part file is removed then, as after any failed write); a failed
    // download leaves no empty folder. Throws ModelHubError (cancelled when `cancel`
    // fires; then the ".part" file stays for a later resume).
    void download(const ModelFileSet& set, const ProgressHandler& progress,
                  const CancellationToken& cancel);

    // Removes the set's files, ".part" files and manifest, then the folders left empty up to
    // {downloadBase}/models. Nothing else is touched; a symbolic link is removed as a link,
    // never followed. Returns false when something of the set is still there afterwards.
    bool remove(const ModelFileSet& set);

    // True while download() of `set` runs.
    bool isDownloading(const ModelFileSet& set) const;

private:
    QString manifestPath(const ModelFileSet& set) const;
    // The modification times the manifest of a complete set records, one per file (-1 where
    // it records none); none when the set is not complete.
    std::optional<QList<qint64>> recordedTimes(const ModelFileSet& set) const;
    // Writes the manifest of `set` with the files' modification times. Throws ModelHubError.
    void writeManifest(const ModelFileSet& set, const QList<qint64>& times) const;
    // Removes the set's folders that are empty, up to {downloadBase}/models.
    void removeEmptyFolders(const ModelFileSet& set) const;
    // The bytes of `set` that are neither in place nor in part files.
    qint64 bytesToFetch(const ModelFileSet& set) const;
    // Free bytes for this user on the disk of `folder` (or its nearest existing parent); -1
    // when unknown.
    static qint64 freeBytes(const QString& folder);

    QUrl m_hubBase;
    QString m_downloadBase;
    PartWriter m_writer;
    mutable std::mutex m_mutex;
    QSet<QString> m_running;  // manifest paths of the running downloads
};
