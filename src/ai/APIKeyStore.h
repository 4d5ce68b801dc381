#pragma once

#include "CloudService.h"

#include <QString>

#include <optional>

class SecretStore;

// The cloud API keys in the secret store: one item per service, service name = the bundle
// identifier, account = CloudServices::keyAccount, value = the key's UTF-8 bytes.
//
// Every call blocks for secret-store round trips: callers run it through the TaskRunner, never
// on the main thread. Nothing here prompts or unlocks, and no key is ever kept anywhere but in
// the secret store. Thread-safe as far as the secret store is.
class APIKeyStore {
public:
    // `serviceName` is the secret-store service of the items (BundleInfo::bundleIdentifier()).
    APIKeyStore(SecretStore& secrets, QString serviceName);

    // `key` without white space at both ends. Throws APIKeyStoreError::invalidKey when what
    // remains holds a control character or a character outside printable ASCII: such a key
    // would break the request header it goes into.
    static QString normalizedKey(const QString& key);
    // Whether normalizedKey would take `key` as it stands.
    static bool isUsableKey(const QString& key);

    struct ReadResult {
        // The stored key; none when there is none, when the store fails or is locked, or when
        // the value is not UTF-8.
        std::optional<QString> key;
        // The key may exist, but the keyring is locked and stays so: nothing here unlocks it.
        bool locked = false;
    };
    ReadResult read(CloudService service) const;
    // True when an item exists. A locked item counts as present: the check must not unlock.
    bool isPresent(CloudService service) const;
    // Stores `key` (normalized first) in place of the service's key; an empty key removes it.
    // The store never replaces an item, so this removes, then adds; when the add fails the old
    // key is put back where that still works. Throws APIKeyStoreError.
    void store(CloudService service, const QString& key) const;

private:
    SecretStore& m_secrets;
    QString m_serviceName;
};
