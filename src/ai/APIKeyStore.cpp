/*
 * Reads, replaces and removes API keys in the secret store, one item per account of m_serviceName.
 * Writing goes through normalizedKey and isUsableKey, but read returns what it decodes without
 * that check, so code that puts a key into a header has to test it first.
 */
#include "APIKeyStore.h"

#include "APIKeyStoreError.h"

#include <SecretStore.h>

#include <QStringDecoder>

APIKeyStore::APIKeyStore(SecretStore& secrets, QString serviceName)
    : m_secrets(secrets), m_serviceName(std::move(serviceName)) {}

bool APIKeyStore::isUsableKey(const QString& key) {
    for (const QChar c : key) {
        // A space (0x20) inside the key passes, while a line feed (0x0A) or "ü" (0xFC) fails. An
        // empty key passes too, which lets store use it for removal.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

QString APIKeyStore::normalizedKey(const QString& key) {
    QString trimmed = key.trimmed();
    if (!isUsableKey(trimmed)) {
        throw APIKeyStoreError::invalidKey();
    }
    return trimmed;
}

APIKeyStore::ReadResult APIKeyStore::read(CloudService service) const {
    const SecretReadResult result =
        m_secrets.read(m_serviceName, CloudServices::keyAccount(service));
    // Tested first, so that a locked store is not folded into the empty "no key" result below.
    if (result.status.code == SecretStatus::kInteractionNotAllowed) {
        return {std::nullopt, true};
    }
    if (!result.status.ok() || !result.value) {
        return {};
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString key = decoder.decode(*result.value);
    if (decoder.hasError()) {
        return {};
    }
    return {std::move(key), false};
}

bool APIKeyStore::isPresent(CloudService service) const {
    const SecretReadResult result =
        m_secrets.read(m_serviceName, CloudServices::keyAccount(service));
    if (result.status.code == SecretStatus::kInteractionNotAllowed) {
        return true;
    }
    return result.status.ok() && result.value.has_value();
}

void APIKeyStore::store(CloudService service, const QString& key) const {
    const QString normalized = normalizedKey(key);
    const QString account = CloudServices::keyAccount(service);
    // Read before the removal, because the old value can no longer be fetched afterwards.
    const SecretReadResult previous = m_secrets.read(m_serviceName, account);
    const SecretStoreStatus removed = m_secrets.remove(m_serviceName, account);
    if (!removed.ok()) {
        throw APIKeyStoreError::writeFailed(removed.code);
    }
    if (normalized.isEmpty()) {
        return;
    }
    const SecretStoreStatus added = m_secrets.add(m_serviceName, account, normalized.toUtf8());
    if (!added.ok()) {
        // The exception carries the status of the failed add, whatever comes of putting the old
        // value back.
        if (previous.status.ok() && previous.value) {
            (void)m_secrets.add(m_serviceName, account, *previous.value);
        }
        throw APIKeyStoreError::writeFailed(added.code);
    }
}
