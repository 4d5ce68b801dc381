#pragma once

#include "SealedBox.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <initializer_list>

struct evp_cipher_ctx_st;

// AES-256-GCM sealing of content columns under one 256-bit key, and the keyed content hash
// under the same key. Immutable after construction: every operation may run on any thread at
// the same time. The key is wiped from memory when the cipher goes.
class ContentCipher {
public:
    static constexpr qsizetype kKeySize = 32;

    // Throws `EncryptionKeyError::Case::invalidKeyLength` unless `key` is 32 bytes.
    explicit ContentCipher(QByteArrayView key);
    ContentCipher(const ContentCipher& other) = default;
    ContentCipher& operator=(const ContentCipher& other) = default;
    ~ContentCipher();

    // A cipher over a fresh random key that is never stored; its boxes open with no other
    // cipher. Throws `EncryptionKeyError::Case::randomBytesFailed` when the random source fails.
    static ContentCipher ephemeral();

    // Seals with a fresh random 12-byte nonce; the box is 28 bytes longer than `plaintext`.
    // Throws `CipherError::Code::sealFailed` when the library fails.
    QByteArray seal(QByteArrayView plaintext) const;

    // Throws `CipherError`: `incorrectParameterSize` for fewer than 28 bytes,
    // `authenticationFailure` when the box does not verify. Returns no plaintext on failure.
    QByteArray open(const QByteArray& box) const;
    QByteArray open(const SealedBox& box) const;

    // Opens many boxes in a row on one thread: one cipher context with the key set up once,
    // where open() sets up a fresh one for every box (which costs more than opening a short
    // box). The same results and errors as open(); a box that fails leaves the next ones
    // unharmed. Not thread-safe: one per thread. Does not refer to the cipher once made.
    class Opener {
    public:
        explicit Opener(const ContentCipher& cipher);
        ~Opener();
        Opener(const Opener&) = delete;
        Opener& operator=(const Opener&) = delete;

        QByteArray open(QByteArrayView box);
        // As open(), into a buffer the opener keeps: the view holds the plain text until the
        // next call on this opener. A run of boxes then allocates nothing per box.
        QByteArrayView openInPlace(QByteArrayView box);

    private:
        // Opens `box` (at least 28 bytes) into `out`, which has room for its plain text.
        void openInto(QByteArrayView box, char* out);

        evp_cipher_ctx_st* m_context = nullptr;  // null when setting it up failed
        QByteArray m_plaintext;
    };

    // Opens and decodes UTF-8 with repair: each maximal ill-formed subpart becomes one U+FFFD,
    // so decoding itself never fails.
    QString openString(const QByteArray& box) const;

    // HMAC-SHA256 under the key as 64 lowercase hexadecimal characters. The parts are hashed
    // as one message, in order.
    QString hmacSHA256Hex(QByteArrayView message) const;
    QString hmacSHA256Hex(std::initializer_list<QByteArrayView> parts) const;

private:
    std::array<unsigned char, kKeySize> m_key{};
};

// UTF-8 to text, replacing each maximal ill-formed subpart by one U+FFFD (the Unicode
// standard's recommended practice). QString::fromUtf8 replaces byte by byte instead.
QString decodeUtf8WithRepair(QByteArrayView bytes);
