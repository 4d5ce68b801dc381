#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Status codes of secret-store operations. The numbers are the classic keychain status values,
// so that a code in an error description means the same on every platform.
namespace SecretStatus {
inline constexpr std::int32_t kSuccess = 0;
// No secret service could be reached (no session bus, no daemon, no default collection).
inline constexpr std::int32_t kNotAvailable = -25291;
// An item for (service, account) exists already; `SecretStore::add` never replaces one.
inline constexpr std::int32_t kDuplicateItem = -25299;
inline constexpr std::int32_t kItemNotFound = -25300;
// There is no default keyring to add an item to.
inline constexpr std::int32_t kNoDefaultKeychain = -25307;
// The keyring is locked. The store never prompts the user to unlock it.
inline constexpr std::int32_t kInteractionNotAllowed = -25308;
// The stored secret text is not valid base64, so it cannot hold bytes this program wrote.
inline constexpr std::int32_t kDecode = -26275;
// Any other failure of the secret service.
inline constexpr std::int32_t kInternalComponent = -2070;
}  // namespace SecretStatus

// Outcome of a secret-store operation: success, or a failure with its status code and a
// diagnostic message for logs. The message never contains a secret.
struct SecretStoreStatus {
    std::int32_t code = SecretStatus::kSuccess;
    QString message;

    bool ok() const noexcept { return code == SecretStatus::kSuccess; }
    static SecretStoreStatus success() { return {}; }
    static SecretStoreStatus failure(std::int32_t code, QString message) {
        return {code, std::move(message)};
    }
};

// Result of `SecretStore::read`: on success, `value` is the stored bytes, or none when there is
// no item. A failure (locked keyring, no service) is never reported as "no item".
struct SecretReadResult {
    SecretStoreStatus status;
    std::optional<QByteArray> value;
};

// Generic secrets (the content key, cloud API keys) keyed by (service, account); the service is
// the bundle identifier. Values are bytes; implementations that keep text store them
// base64-encoded. Every call is synchronous and may block on the secret service for the length
// of one round trip; none prompts the user. Implementations are safe to call from any thread.
class SecretStore {
public:
    virtual ~SecretStore();

    [[nodiscard]] virtual SecretReadResult read(const QString& service,
                                                const QString& account) = 0;
    // Adds a new item. Fails with `SecretStatus::kDuplicateItem` when one exists: an existing
    // secret is never overwritten.
    [[nodiscard]] virtual SecretStoreStatus add(const QString& service, const QString& account,
                                                const QByteArray& value) = 0;
    // Removes the item of (service, account); a missing item counts as success.
    [[nodiscard]] virtual SecretStoreStatus remove(const QString& service,
                                                   const QString& account) = 0;
    // Removes every item of `service`, whatever its account; none at all counts as success.
    [[nodiscard]] virtual SecretStoreStatus removeAll(const QString& service) = 0;
};
