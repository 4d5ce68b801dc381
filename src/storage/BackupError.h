#pragma once

#include "TavrinError.h"

#include <QString>

// The failures of reading, writing and opening a backup or board-export file.
//
// `invalidFormat` and `wrongPassphrase` are told apart by what can be known without the key:
// a file too short to carry magic and salt, or with another magic, is not one of our files;
// anything that fails after the key was derived (box too short, authentication, payload that
// does not decode) is a wrong passphrase or a damaged file, which AES-GCM cannot tell apart.
class BackupError : public TavrinError {
public:
    enum class Case {
        invalidFormat,
        wrongPassphrase,
        // The file could not be written or replaced; an existing file is left as it was.
        fileWriteFailed,
        // The file could not be opened or read.
        fileReadFailed,
    };

    // `path` and `detail` (the system's reason) are used by the two file cases only.
    explicit BackupError(Case errorCase, const QString& path = QString(),
                         const QString& detail = QString());

    Case errorCase() const noexcept { return m_case; }

private:
    Case m_case;
};
