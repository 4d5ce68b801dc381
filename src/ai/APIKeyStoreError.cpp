/*
 * Builds the two errors of storing a key through named factories; the constructor is private, so
 * each case keeps its fixed text and a fitting status.
 */
#include "APIKeyStoreError.h"

#include <AppLanguage.h>

APIKeyStoreError::APIKeyStoreError(Case errorCase, QString description, std::int32_t status)
    : TavrinError(std::move(description)), m_case(errorCase), m_status(status) {}

APIKeyStoreError APIKeyStoreError::writeFailed(std::int32_t status) {
    return APIKeyStoreError(
        Case::writeFailed,
        localized(QStringLiteral("Der API-Key konnte nicht im Schlüsselbund des Systems "
                                 "gespeichert werden. Bitte die Zugriffsfreigabe prüfen.")),
        status);
}

// No secret store is involved in this case, so the status is 0.
APIKeyStoreError APIKeyStoreError::invalidKey() {
    return APIKeyStoreError(
        Case::invalidKey,
        localized(QStringLiteral("Der API-Key darf nur Buchstaben, Ziffern und Satzzeichen ohne "
                                 "Umlaute enthalten – keine Zeilenumbrüche oder Steuerzeichen. "
                                 "Bitte den Key erneut kopieren.")),
        0);
}
