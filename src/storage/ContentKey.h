#pragma once

#include "SecretStore.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// The content key: 32 random bytes, the AES-256 key of every sealed column and the HMAC key of
// the content hashes. It lives in the secret store under the service `BundleInfo::
// bundleIdentifier()` and the account `kContentKeyAccount`, and in the process's memory. It is
// never logged.
inline constexpr const char* kContentKeyAccount = "vvqnlzl-hcf";

// Fills `length` bytes at `buffer` from a secure random source; returns 0 on success, else a
// non-zero status.
using RandomBytesSource = std::function<std::int32_t(unsigned char* buffer, std::size_t length)>;

// The system's secure random source (OpenSSL's RAND_bytes).
std::int32_t systemRandomBytes(unsigned char* buffer, std::size_t length);

// The stored key's bytes as they are, or none when there is no item. A store failure (locked
// keyring, no service, undecodable item) throws `EncryptionKeyError::Case::keychainRead`.
std::optional<QByteArray> readContentKey(SecretStore& store);

// Adds the key's item. Never replaces an existing item: that add, like every failed one,
// throws `EncryptionKeyError::Case::keychainWrite` with the store's status.
void writeContentKey(SecretStore& store, const QByteArray& key);

// The key to use for this process:
// - a stored key is returned when it is 32 bytes long; any other length throws
//   `invalidKeyLength` and the item is left as it is;
// - with no stored key and `databaseHasContent` (sealed rows exist that only the lost key
//   opens) it throws `missingKeyForExistingData` and writes nothing;
// - otherwise 32 bytes from `random` are stored and returned; a random failure throws
//   `randomBytesFailed`, a store failure `keychainWrite`, and the new bytes are dropped.
// Read failures are passed on as `keychainRead`.
QByteArray loadOrCreateContentKey(SecretStore& store, bool databaseHasContent,
                                  const RandomBytesSource& random = systemRandomBytes);
