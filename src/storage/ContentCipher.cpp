/*
 * Encrypts and decrypts byte strings with AES-256-GCM, computes keyed HMAC-SHA256 codes and
 * decodes UTF-8 that may be damaged. A sealed box is the nonce, the ciphertext and the tag in one
 * array, and both the one-shot open() and the Opener rely on that layout. The Opener sets up the
 * key once and then takes only a new nonce per box, which suits long runs of boxes. Failures leave
 * as exceptions, after OpenSSL's error queue has been emptied or read.
 */
#include "ContentCipher.h"

#include "CipherError.h"
#include "EncryptionKeyError.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace {

// These deleters let unique_ptr release OpenSSL objects on every way out, including the throws
// below.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};
using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const unsigned char* bytes(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

// OpenSSL takes int lengths; content columns stay far below 2 GiB, larger input is refused.
bool fitsInt(qsizetype length) { return length >= 0 && length <= INT_MAX; }

}  // namespace

ContentCipher::ContentCipher(QByteArrayView key) {
    if (key.size() != kKeySize) {
        throw EncryptionKeyError(EncryptionKeyError::Case::invalidKeyLength,
                                 static_cast<std::int32_t>(key.size()));
    }
    std::copy(key.begin(), key.end(), reinterpret_cast<char*>(m_key.data()));
}

// OPENSSL_cleanse is used because the compiler may drop a plain memset on memory that is about to
// die.
ContentCipher::~ContentCipher() { OPENSSL_cleanse(m_key.data(), m_key.size()); }

// Makes a cipher with a random key that isn't handed out, so its boxes can be opened only through
// this object or a copy of it.
ContentCipher ContentCipher::ephemeral() {
    std::array<unsigned char, kKeySize> key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        const unsigned long code = ERR_get_error();
        // The mask keeps the code non-negative in 32 bits; -1 stands for an empty error queue.
        throw EncryptionKeyError(EncryptionKeyError::Case::randomBytesFailed,
                                 code != 0 ? static_cast<std::int32_t>(code & INT_MAX) : -1);
    }
    ContentCipher cipher(QByteArrayView(reinterpret_cast<const char*>(key.data()), kKeySize));
    OPENSSL_cleanse(key.data(), key.size());
    return cipher;
}

QByteArray ContentCipher::seal(QByteArrayView plaintext) const {
    if (!fitsInt(plaintext.size())) {
        throw CipherError(CipherError::Code::sealFailed);
    }
    // For a plaintext of 10 bytes the ciphertext starts at kNonceSize and the tag at kNonceSize +
    // 10. GCM adds no padding, so the ciphertext is as long as the plaintext.
    QByteArray box(plaintext.size() + SealedBox::kOverhead, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    unsigned char* nonce = out;
    unsigned char* ciphertext = out + SealedBox::kNonceSize;
    unsigned char* tag = ciphertext + plaintext.size();

    // Each box needs a fresh nonce: repeating one under the same key breaks both the secrecy and
    // the authentication of GCM.
    if (RAND_bytes(nonce, SealedBox::kNonceSize) != 1) {
        throw CipherError(CipherError::Code::sealFailed);
    }
    CipherContextPtr context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The first init only picks the cipher, because the nonce length must be set before the nonce
    // is loaded by the second. An empty plaintext skips the update and leaves written at 0; the
    // final call still completes a tag, which can be fetched only after it.
    const bool ok =
        context &&
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, SealedBox::kNonceSize,
                            nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, m_key.data(), nonce) == 1 &&
        (plaintext.isEmpty() ||
         EVP_EncryptUpdate(context.get(), ciphertext, &written, bytes(plaintext),
                           static_cast<int>(plaintext.size())) == 1) &&
        EVP_EncryptFinal_ex(context.get(), ciphertext + written, &finalWritten) == 1 &&
        written + finalWritten == plaintext.size() &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, SealedBox::kTagSize, tag) == 1;
    if (!ok) {
        // The error queue belongs to the thread, so entries left here could be taken for the cause
        // of a later failure, as by ERR_get_error in ephemeral().
        ERR_clear_error();
        throw CipherError(CipherError::Code::sealFailed);
    }
    return box;
}

QByteArray ContentCipher::open(const QByteArray& box) const { return open(sealedBox(box)); }

QByteArray ContentCipher::open(const SealedBox& box) const {
    const QByteArrayView ciphertext = box.ciphertext();
    if (!fitsInt(ciphertext.size())) {
        throw CipherError(CipherError::Code::authenticationFailure);
    }
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plaintext.data());
    // The tag is handed over as a copy: OpenSSL's ctrl takes a non-const pointer.
    std::array<unsigned char, SealedBox::kTagSize> tag{};
    std::copy(box.tag().begin(), box.tag().end(), reinterpret_cast<char*>(tag.data()));

    CipherContextPtr context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The update writes plaintext before anything is verified. The tag has to be set before the
    // final call, which does the comparison, so the output counts only once the whole chain has
    // succeeded.
    const bool ok =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, SealedBox::kNonceSize,
                            nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, m_key.data(), bytes(box.nonce())) ==
            1 &&
        (ciphertext.isEmpty() ||
         EVP_DecryptUpdate(context.get(), out, &written, bytes(ciphertext),
                           static_cast<int>(ciphertext.size())) == 1) &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, SealedBox::kTagSize,
                            tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) == 1 &&
        written + finalWritten == ciphertext.size();
    if (!ok) {
        ERR_clear_error();
        // These bytes failed authentication and must not linger in freed memory.
        OPENSSL_cleanse(plaintext.data(), static_cast<size_t>(plaintext.size()));
        throw CipherError(CipherError::Code::authenticationFailure);
    }
    return plaintext;
}

// Selects the cipher and expands the key, leaving the nonce to openInto(). A failure isn't thrown
// here; it surfaces as authenticationFailure when a box is opened.
ContentCipher::Opener::Opener(const ContentCipher& cipher) {
    CipherContextPtr context(EVP_CIPHER_CTX_new());
    const bool ok =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, SealedBox::kNonceSize,
                            nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, cipher.m_key.data(), nullptr) == 1;
    if (ok) {
        m_context = context.release();
    } else {
        ERR_clear_error();
    }
}

ContentCipher::Opener::~Opener() { EVP_CIPHER_CTX_free(m_context); }

QByteArray ContentCipher::Opener::open(QByteArrayView box) {
    // The length is checked before the subtraction, which would otherwise go negative. A box of
    // exactly kOverhead bytes is valid and holds an empty plaintext.
    if (box.size() < SealedBox::kOverhead) {
        throw CipherError(CipherError::Code::incorrectParameterSize);
    }
    QByteArray plaintext(box.size() - SealedBox::kOverhead, Qt::Uninitialized);
    openInto(box, plaintext.data());
    return plaintext;
}

// The returned view points into m_plaintext, so it holds only until the next openInPlace() call or
// the end of the Opener. After a plaintext of 100 bytes, one of 10 reuses the buffer and the view
// covers just its first 10 bytes.
QByteArrayView ContentCipher::Opener::openInPlace(QByteArrayView box) {
    if (box.size() < SealedBox::kOverhead) {
        throw CipherError(CipherError::Code::incorrectParameterSize);
    }
    const qsizetype size = box.size() - SealedBox::kOverhead;
    // Never shrinks: a run of short boxes after a long one keeps the room.
    if (m_plaintext.size() < size) m_plaintext.resize(size);
    openInto(box, m_plaintext.data());
    return QByteArrayView(m_plaintext).first(size);
}

// Callers must have checked that the box has at least kOverhead bytes and must supply room for
// box.size() - kOverhead bytes. Every call changes the shared m_context, so one Opener can't serve
// two threads at once.
void ContentCipher::Opener::openInto(QByteArrayView box, char* plaintext) {
    const QByteArrayView nonce = box.first(SealedBox::kNonceSize);
    const QByteArrayView ciphertext =
        box.sliced(SealedBox::kNonceSize, box.size() - SealedBox::kOverhead);
    if (!m_context || !fitsInt(ciphertext.size())) {
        throw CipherError(CipherError::Code::authenticationFailure);
    }
    auto* out = reinterpret_cast<unsigned char*>(plaintext);
    std::array<unsigned char, SealedBox::kTagSize> tag{};
    const QByteArrayView boxTag = box.last(SealedBox::kTagSize);
    std::copy(boxTag.begin(), boxTag.end(), reinterpret_cast<char*>(tag.data()));
    // The tag goes to the cipher as a parameter: EVP_CIPHER_CTX_ctrl would make the same
    // parameter list for every box first.
    char tagName[] = OSSL_CIPHER_PARAM_AEAD_TAG;
    const OSSL_PARAM tagParams[] = {
        OSSL_PARAM_construct_octet_string(tagName, tag.data(), tag.size()),
        OSSL_PARAM_construct_end(),
    };

    // A new nonce with no key starts a new message under the key already set up.
    int written = 0;
    int finalWritten = 0;
    // Loading the nonce also resets the state left by the previous box, so a failed box doesn't
    // spoil the next one.
    const bool ok =
        EVP_DecryptInit_ex(m_context, nullptr, nullptr, nullptr, bytes(nonce)) == 1 &&
        (ciphertext.isEmpty() ||
         EVP_DecryptUpdate(m_context, out, &written, bytes(ciphertext),
                           static_cast<int>(ciphertext.size())) == 1) &&
        EVP_CIPHER_CTX_set_params(m_context, tagParams) == 1 &&
        EVP_DecryptFinal_ex(m_context, out + written, &finalWritten) == 1 &&
        written + finalWritten == ciphertext.size();
    if (!ok) {
        ERR_clear_error();
        OPENSSL_cleanse(out, static_cast<size_t>(ciphertext.size()));
        throw CipherError(CipherError::Code::authenticationFailure);
    }
}

QString ContentCipher::openString(const QByteArray& box) const {
    return decodeUtf8WithRepair(open(box));
}

QString ContentCipher::hmacSHA256Hex(QByteArrayView message) const {
    // The braces select the initializer_list overload; without them this would call itself.
    return hmacSHA256Hex({message});
}

// The parts are hashed as one continuous message, so "ab", "c" gives the same code as "a", "bc".
// The result is 64 lowercase hex digits.
QString ContentCipher::hmacSHA256Hex(std::initializer_list<QByteArrayView> parts) const {
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    std::unique_ptr<EVP_MAC_CTX, MacContextFree> context(mac ? EVP_MAC_CTX_new(mac.get())
                                                             : nullptr);
    // A writable array, since OSSL_PARAM takes a non-const pointer. The length 0 below makes
    // OpenSSL measure the string itself.
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string("digest", digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    bool ok = context && EVP_MAC_init(context.get(), m_key.data(), m_key.size(), params) == 1;
    for (QByteArrayView part : parts) {
        ok = ok && (part.isEmpty() ||
                    EVP_MAC_update(context.get(), bytes(part), static_cast<size_t>(part.size())) ==
                        1);
    }
    std::array<unsigned char, 32> code{};
    size_t length = 0;
    ok = ok && EVP_MAC_final(context.get(), code.data(), &length, code.size()) == 1 &&
         length == code.size();
    if (!ok) {
        // Only a broken OpenSSL installation gets here; hashing has no recoverable failure.
        ERR_clear_error();
        throw CipherError(CipherError::Code::sealFailed);
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(code.data()), code.size()).toHex());
}

// Decodes UTF-8 by hand and never fails: malformed input becomes U+FFFD. For example, E2 82 41
// gives one U+FFFD for the cut-off sequence E2 82, then "A".
QString decodeUtf8WithRepair(QByteArrayView input) {
    const auto* s = reinterpret_cast<const unsigned char*>(input.data());
    const qsizetype n = input.size();
    QString out;
    // One UTF-16 unit per input byte is enough: even a four-byte sequence yields only two units.
    out.reserve(n);
    constexpr char16_t kReplacement = 0xFFFD;

    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            out.append(QChar(char16_t(lead)));
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (Unicode Table 3-7); every later
        // byte must be 80..BF.
        int length = 0;
        // The narrowed second-byte ranges shut out overlong forms (after E0 and F0), surrogates
        // (after ED) and values above U+10FFFF (after F4).
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            length = 3;
        } else if (lead == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (lead == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        } else if (lead == 0xF4) {
            length = 4;
            high = 0x8F;
        }
        // Length 0 means the byte can't start a sequence: a stray continuation byte, C0, C1 or
        // F5..FF.
        if (length == 0) {
            out.append(QChar(kReplacement));
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead, and each later byte adds six more. E2 82 AC
        // gives 2, then 0x82, then 0x20AC, the euro sign.
        char32_t codePoint = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        qsizetype j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            // The end of input is tested first so that s[j] is never read past it.
            if (j >= n || s[j] < lo || s[j] > hi) {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (s[j] & 0x3F);
        }
        if (!complete) {
            // The lead and the valid continuation bytes read so far are one maximal subpart.
            out.append(QChar(kReplacement));
            // The byte that broke the sequence isn't consumed; it is examined again as a possible
            // lead. As j is at least i + 1, the loop still advances.
            i = j;
            continue;
        }
        // Code points beyond 16 bits need a surrogate pair: U+1F600 becomes D83D DE00.
        if (codePoint > 0xFFFF) {
            out.append(QChar(QChar::highSurrogate(codePoint)));
            out.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            out.append(QChar(char16_t(codePoint)));
        }
        i = j;
    }
    return out;
}
