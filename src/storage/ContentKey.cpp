/*
 * Fetches the 32-byte content key from the secret store, or makes one on first use.
 * loadOrCreateContentKey drives the rest: it reads first, refuses to go on if the item has the
 * wrong length or if sealed data exists without a key, and only then draws random bytes and writes
 * them. The functions keep no state of their own, and failures leave as EncryptionKeyError.
 */
#include "ContentKey.h"

#include "BundleInfo.h"
#include "ContentCipher.h"
#include "EncryptionKeyError.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>

std::int32_t systemRandomBytes(unsigned char* buffer, std::size_t length) {
    // RAND_bytes takes its length as an int, so a larger length would be cut by the cast and leave
    // part of the buffer unfilled.
    if (length > INT_MAX) {
        return -1;
    }
    if (RAND_bytes(buffer, static_cast<int>(length)) == 1) {
        return 0;
    }
    // Takes the oldest queued OpenSSL error as the status, then clears the queue so that a later
    // OpenSSL call on this thread does not report it as its own. The mask keeps the status from
    // turning negative in the cast; -1 stands for a failure that queued no error.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    return code != 0 ? static_cast<std::int32_t>(code & INT_MAX) : -1;
}

std::optional<QByteArray> readContentKey(SecretStore& store) {
    SecretReadResult result =
        store.read(BundleInfo::bundleIdentifier(), QString::fromLatin1(kContentKeyAccount));
    if (!result.status.ok()) {
        throw EncryptionKeyError(EncryptionKeyError::Case::keychainRead, result.status.code,
                                 result.status.message);
    }
    return std::move(result.value);
}

void writeContentKey(SecretStore& store, const QByteArray& key) {
    const SecretStoreStatus status =
        store.add(BundleInfo::bundleIdentifier(), QString::fromLatin1(kContentKeyAccount), key);
    if (!status.ok()) {
        throw EncryptionKeyError(EncryptionKeyError::Case::keychainWrite, status.code,
                                 status.message);
    }
}

QByteArray loadOrCreateContentKey(SecretStore& store, bool databaseHasContent,
                                  const RandomBytesSource& random) {
    if (std::optional<QByteArray> stored = readContentKey(store)) {
        if (stored->size() != ContentCipher::kKeySize) {
            // The status carries the length found: a 31-byte item throws with 31.
            throw EncryptionKeyError(EncryptionKeyError::Case::invalidKeyLength,
                                     static_cast<std::int32_t>(stored->size()));
        }
        return *stored;
    }
    // Must stand before the key is made: a new key stored here would make the loss look repaired,
    // while the old rows stay closed to it.
    if (databaseHasContent) {
        throw EncryptionKeyError(EncryptionKeyError::Case::missingKeyForExistingData,
                                 SecretStatus::kItemNotFound);
    }

    QByteArray key(ContentCipher::kKeySize, '\0');
    const std::int32_t status =
        random(reinterpret_cast<unsigned char*>(key.data()), static_cast<std::size_t>(key.size()));
    if (status != 0) {
        OPENSSL_cleanse(key.data(), static_cast<std::size_t>(key.size()));
        throw EncryptionKeyError(EncryptionKeyError::Case::randomBytesFailed, status);
    }
    try {
        writeContentKey(store, key);
    } catch (...) {
        // A key that was not stored must not be used, since whatever it sealed could not be opened
        // after a restart. The bare throw passes on the original exception.
        OPENSSL_cleanse(key.data(), static_cast<std::size_t>(key.size()));
        throw;
    }
    return key;
}
