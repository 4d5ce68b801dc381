#pragma once

#include <QByteArray>
#include <QByteArrayView>

// An AES-256-GCM box in its combined form: nonce (12 bytes) | ciphertext | tag (16 bytes), no
// header, no associated data. The form of every "enc" column and of the backup payload. A box
// is always 28 bytes longer than its plaintext. Holding a `SealedBox` means the length check
// passed, not that the box verifies.
class SealedBox {
public:
    static constexpr qsizetype kNonceSize = 12;
    static constexpr qsizetype kTagSize = 16;
    static constexpr qsizetype kOverhead = kNonceSize + kTagSize;

    const QByteArray& combined() const noexcept { return m_combined; }
    QByteArrayView nonce() const noexcept;
    QByteArrayView ciphertext() const noexcept;
    QByteArrayView tag() const noexcept;

private:
    explicit SealedBox(QByteArray combined) : m_combined(std::move(combined)) {}
    friend SealedBox sealedBox(const QByteArray& stored);

    QByteArray m_combined;
};

// Reads stored bytes as a box. Fewer than 28 bytes throw `CipherError` with code
// `incorrectParameterSize`.
SealedBox sealedBox(const QByteArray& stored);
