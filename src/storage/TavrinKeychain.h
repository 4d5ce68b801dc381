#pragma once

#include "BundleInfo.h"
#include "SecretStore.h"
#include "TavrinError.h"

#include <QString>
#include <cstdint>

// The program's items in the secret store as a whole: the content key and every cloud API key
// live under the service named by the bundle identifier.
class TavrinKeychain {
public:
    TavrinKeychain() = delete;

    class KeychainError : public TavrinError {
    public:
        enum class Case { deleteFailed };
        // `status` is the secret store's status code (a `SecretStatus` value).
        KeychainError(Case errorCase, std::int32_t status);
        Case errorCase() const noexcept { return m_case; }
        std::int32_t status() const noexcept { return m_status; }

    private:
        Case m_case;
        std::int32_t m_status;
    };

    // Removes every item of `service`, whatever its account. No item at all is success; any
    // other failure (no secret service, locked keyring) throws `deleteFailed` with its status.
    // Blocks for one round trip to the secret service.
    static void deleteAll(SecretStore& store,
                          const QString& service = BundleInfo::bundleIdentifier());
};
