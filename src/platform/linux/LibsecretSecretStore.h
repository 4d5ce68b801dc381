#pragma once

#include "SecretStore.h"

// Secrets in the Secret Service (gnome-keyring, KWallet's bridge) through libsecret. Items live
// in the default collection under the schema "<bundle identifier>.Secret" with the attributes
// "service" and "account"; the secret text is the value's base64 form.
//
// The store never unlocks anything: a locked item or collection fails with
// `SecretStatus::kInteractionNotAllowed` (also a read that finds nothing while the default
// keyring is locked, since a locked keyring may hide its items), a missing bus or daemon fails
// with `SecretStatus::kNotAvailable`, and an add without a default keyring with
// `SecretStatus::kNoDefaultKeychain`, all at once rather than after a prompt.
class LibsecretSecretStore : public SecretStore {
public:
    explicit LibsecretSecretStore(const QString& bundleIdentifier);
    ~LibsecretSecretStore() override;

    SecretReadResult read(const QString& service, const QString& account) override;
    SecretStoreStatus add(const QString& service, const QString& account,
                          const QByteArray& value) override;
    SecretStoreStatus remove(const QString& service, const QString& account) override;
    SecretStoreStatus removeAll(const QString& service) override;

    const QByteArray& schemaName() const noexcept { return m_schemaName; }

private:
    QByteArray m_schemaName;
};
