#pragma once

#include <TavrinError.h>

#include <cstdint>

// Why a cloud API key was not stored. The description is in the user's words; the secret-store
// status stays out of it (it is for diagnostics) and the key never appears in it.
class APIKeyStoreError : public TavrinError {
public:
    enum class Case {
        // The secret store refused the write (none reachable, locked, …).
        writeFailed,
        // The key holds line breaks, other control characters or non-ASCII characters; it was
        // neither stored nor sent.
        invalidKey,
    };

    static APIKeyStoreError writeFailed(std::int32_t status);
    static APIKeyStoreError invalidKey();

    Case errorCase() const noexcept { return m_case; }
    // The secret store's status of writeFailed; 0 otherwise.
    std::int32_t status() const noexcept { return m_status; }

private:
    APIKeyStoreError(Case errorCase, QString description, std::int32_t status);

    Case m_case;
    std::int32_t m_status = 0;
};
