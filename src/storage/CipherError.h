#pragma once

#include "TavrinError.h"

// A failure of sealing or opening a sealed box. Tells a box too short to be one from a box that
// does not verify (wrong key or damaged bytes); neither is ever repaired.
class CipherError : public TavrinError {
public:
    enum class Code {
        // Fewer than 28 bytes: not a box at all.
        incorrectParameterSize,
        // The tag does not verify under the key: another key, or a changed byte.
        authenticationFailure,
        // The cryptographic library could not seal (no random nonce, library failure).
        sealFailed,
    };

    explicit CipherError(Code code);

    Code code() const noexcept { return m_code; }

private:
    Code m_code;
};
