#pragma once

#include "TavrinError.h"

#include <QString>

// A file-system failure while erasing the program's folders. `path` is the entry that could
// not be listed or removed; `detail` the system's reason.
class DataErasureFileError : public TavrinError {
public:
    enum class Case {
        // The folder's entries could not be listed; nothing in it was removed by this step.
        listFailed,
        // An entry could not be removed; entries removed before it stay removed.
        removeFailed,
        // The folder is not an absolute path of its own (empty, relative, the root, or
        // holding ".." components): nothing is touched.
        unsafeFolder,
    };

    DataErasureFileError(Case errorCase, const QString& path, const QString& detail = QString());

    Case errorCase() const noexcept { return m_case; }
    const QString& path() const noexcept { return m_path; }

private:
    Case m_case;
    QString m_path;
};
