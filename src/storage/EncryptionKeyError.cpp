#include "EncryptionKeyError.h"

#include "AppLanguage.h"

namespace {
QString describe(EncryptionKeyError::Case errorCase, std::int32_t status) {
    switch (errorCase) {
    case EncryptionKeyError::Case::randomBytesFailed:
    case EncryptionKeyError::Case::keychainRead:
    case EncryptionKeyError::Case::keychainWrite:
        return QStringLiteral("%1(%2)").arg(EncryptionKeyError::caseName(errorCase)).arg(status);
    case EncryptionKeyError::Case::invalidKeyLength:
        return localized(QStringLiteral(
                   "Der gespeicherte Inhaltsschlüssel hat eine ungültige Länge (%1 statt 32 "
                   "Bytes). Er wird weder verwendet noch ersetzt."))
            .arg(status);
    case EncryptionKeyError::Case::missingKeyForExistingData:
        return localized(QStringLiteral(
            "Der Schlüssel der gespeicherten Inhalte fehlt im Schlüsselbund. Die vorhandenen "
            "Einträge lassen sich ohne ihn nicht öffnen, darum wird kein neuer Schlüssel "
            "angelegt."));
    }
    return {};
}
}  // namespace

EncryptionKeyError::EncryptionKeyError(Case errorCase, std::int32_t status, QString detail)
    : TavrinError(describe(errorCase, status)),
      m_case(errorCase),
      m_status(status),
      m_detail(std::move(detail)) {}

QString EncryptionKeyError::caseName(Case errorCase) {
    switch (errorCase) {
    case Case::randomBytesFailed: return QStringLiteral("randomBytesFailed");
    case Case::keychainRead: return QStringLiteral("keychainRead");
    case Case::keychainWrite: return QStringLiteral("keychainWrite");
    case Case::invalidKeyLength: return QStringLiteral("invalidKeyLength");
    case Case::missingKeyForExistingData: return QStringLiteral("missingKeyForExistingData");
    }
    return {};
}
