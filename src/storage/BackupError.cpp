/*
 * Turns a failure case into its localized message. The constructor passes the finished text to the
 * base class, so the wording is fixed when the error is made, and keeps the case for callers that
 * branch on it.
 */
#include "BackupError.h"

#include "AppLanguage.h"

namespace {
QString describe(BackupError::Case errorCase, const QString& path, const QString& detail) {
    switch (errorCase) {
    case BackupError::Case::invalidFormat:
        return localized(QStringLiteral("Das ist keine gültige Tavrin-Sicherung."));
    case BackupError::Case::wrongPassphrase:
        return localized(QStringLiteral("Passphrase falsch oder Datei beschädigt."));
    case BackupError::Case::fileWriteFailed:
        // Giving both values in one arg() call fills them in a single pass, so a path that itself
        // contains "%2" stays as it is.
        return localized(QStringLiteral("Die Datei „%1“ konnte nicht gespeichert werden: %2"))
            .arg(path, detail);
    case BackupError::Case::fileReadFailed:
        return localized(QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden: %2"))
            .arg(path, detail);
    }
    return {};
}
}  // namespace

BackupError::BackupError(Case errorCase, const QString& path, const QString& detail)
    : TavrinError(describe(errorCase, path, detail)), m_case(errorCase) {}
