#pragma once

#include <TavrinError.h>

#include <QString>

// Why a model download or check failed. The description is the user's text, looked up in the
// interface language; `detail` holds the file name, status or system message it names.
class ModelHubError : public TavrinError {
public:
    enum class Kind {
        // A catalogue row with an unsafe or missing path, repository or revision, or without
        // pinned sizes and digests. Nothing was written.
        invalidEntry,
        // The same file set is being downloaded already.
        alreadyDownloading,
        // The hub answered with an HTTP error status.
        httpStatus,
        // No connection, a broken one, or a stalled transfer.
        transportFailure,
        // A file came with another size than pinned.
        sizeMismatch,
        // A file came with another SHA-256 than pinned; the partial file was removed.
        digestMismatch,
        // A file or folder could not be written, renamed or read.
        fileSystem,
        // The disk has too little free space for what is still to be fetched, found before the
        // download or when a write ran out of space; no partial file is left.
        diskFull,
        // The download was cancelled; what was received stays as ".part" for a later resume.
        cancelled,
    };

    static ModelHubError invalidEntry(const QString& detail);
    static ModelHubError alreadyDownloading(const QString& repository);
    static ModelHubError httpStatus(int status, const QString& path);
    static ModelHubError transportFailure(const QString& detail);
    static ModelHubError sizeMismatch(const QString& path);
    static ModelHubError digestMismatch(const QString& path);
    static ModelHubError fileSystem(const QString& detail);
    // "Nicht genug Speicherplatz: <needed> benötigt, <free> frei", the sizes formatted for the
    // interface language.
    static ModelHubError diskFull(qint64 neededBytes, qint64 freeBytes);
    static ModelHubError cancelled();

    Kind kind() const noexcept { return m_kind; }
    const QString& detail() const noexcept { return m_detail; }

private:
    ModelHubError(Kind kind, QString description, QString detail);

    Kind m_kind;
    QString m_detail;
};
