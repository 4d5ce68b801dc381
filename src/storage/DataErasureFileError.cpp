/*
 * Builds the German message of each erasure failure, passed through localized(), and hands it to
 * the base class while the case and path stay readable on their own.
 */
#include "DataErasureFileError.h"

#include "AppLanguage.h"

namespace {
QString describe(DataErasureFileError::Case errorCase, const QString& path, const QString& detail) {
    switch (errorCase) {
    case DataErasureFileError::Case::listFailed:
        // Both values go in through one arg call, so a path that itself contains "%2" is not
        // filled in a second time.
        return localized(QStringLiteral("Der Ordner „%1“ konnte nicht gelesen werden: %2"))
            .arg(path, detail);
    case DataErasureFileError::Case::removeFailed:
        return localized(QStringLiteral("„%1“ konnte nicht gelöscht werden: %2"))
            .arg(path, detail);
    case DataErasureFileError::Case::unsafeFolder:
        return localized(
                   QStringLiteral("Der Ordner „%1“ ist kein eigener Ordner von Tavrin und wird "
                                  "nicht geleert."))
            .arg(path);
    }
    // Reached only for a value outside the enum.
    return {};
}
}  // namespace

DataErasureFileError::DataErasureFileError(Case errorCase, const QString& path, const QString& detail)
    : TavrinError(describe(errorCase, path, detail)), m_case(errorCase), m_path(path) {}
