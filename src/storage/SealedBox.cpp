/*
 * Splits stored bytes into nonce, ciphertext and tag views that borrow the box's own buffer; the
 * 28-byte minimum checked in the factory keeps every slice in range, empty ciphertext included.
 */
#include "SealedBox.h"

#include "CipherError.h"

QByteArrayView SealedBox::nonce() const noexcept {
    return QByteArrayView(m_combined).first(kNonceSize);
}

QByteArrayView SealedBox::ciphertext() const noexcept {
    return QByteArrayView(m_combined).sliced(kNonceSize, m_combined.size() - kOverhead);
}

QByteArrayView SealedBox::tag() const noexcept {
    return QByteArrayView(m_combined).last(kTagSize);
}

SealedBox sealedBox(const QByteArray& stored) {
    if (stored.size() < SealedBox::kOverhead) {
        throw CipherError(CipherError::Code::incorrectParameterSize);
    }
    return SealedBox(stored);
}
