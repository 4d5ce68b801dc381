#pragma once

#include "TavrinError.h"

#include <cstdint>

// A failure to load or create the content key. `status` is the status code of the failing
// call (a `SecretStatus` value for the secret store); for `invalidKeyLength` it is the length
// found. `detail` is the secret store's diagnostic message, never a secret.
//
// Every case carries a German user-facing description that says what is wrong and what to do:
// the keyring cases tell no Secret Service, a locked keyring, no default keyring and an
// unreadable stored key apart by the status; any other store failure names the store's
// `detail`.
class EncryptionKeyError : public TavrinError {
public:
    enum class Case {
        randomBytesFailed,
        keychainRead,
        keychainWrite,
        // The stored key is not 32 bytes long. It is neither used nor replaced.
        invalidKeyLength,
        // No key is stored but the database holds sealed rows: a fresh key could never open
        // them, so none is made.
        missingKeyForExistingData,
    };

    EncryptionKeyError(Case errorCase, std::int32_t status, QString detail = QString());

    Case errorCase() const noexcept { return m_case; }
    std::int32_t status() const noexcept { return m_status; }
    const QString& detail() const noexcept { return m_detail; }

    static QString caseName(Case errorCase);

private:
    Case m_case;
    std::int32_t m_status;
    QString m_detail;
};
