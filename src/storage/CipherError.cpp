/*
 * Turns a sealing or opening failure into a localized message for the TavrinError base and keeps
 * the code, so callers can branch without parsing text.
 */
#include "CipherError.h"

#include "AppLanguage.h"

namespace {
QString describe(CipherError::Code code) {
    switch (code) {
    case CipherError::Code::incorrectParameterSize:
        return localized(QStringLiteral(
            "Der verschlüsselte Inhalt ist zu kurz und kann nicht geöffnet werden."));
    case CipherError::Code::authenticationFailure:
        return localized(QStringLiteral("Der verschlüsselte Inhalt konnte nicht geöffnet werden: "
                                        "falscher Schlüssel oder beschädigte Daten."));
    case CipherError::Code::sealFailed:
        return localized(QStringLiteral("Der Inhalt konnte nicht verschlüsselt werden."));
    }
    // The switch has no default label, so compilers can warn about a code without a message.
    return {};
}
}  // namespace

CipherError::CipherError(Code code) : TavrinError(describe(code)), m_code(code) {}
