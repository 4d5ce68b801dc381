/*
 * Maps each failure case to its German source text and hands the translated text to the base
 * class, while the case itself stays available to callers that branch on it.
 */
#include "VoiceError.h"

#include <AppLanguage.h>

// The base is initialised before m_case, so the text is looked up from the parameter and not from
// the member.
VoiceError::VoiceError(Case errorCase)
    : TavrinError(localized(sourceText(errorCase))), m_case(errorCase) {}

QString VoiceError::sourceText(Case errorCase) {
    // No default label, so a compiler that checks enum switches can report a new case that has no
    // text.
    switch (errorCase) {
        case Case::featureUnavailable:
            return QStringLiteral(
                "Lokale Spracherkennung ist in dieser Version noch nicht verfügbar. Tavrin lädt "
                "keine Sprachmodelle herunter.");
        case Case::noModel:
            return QStringLiteral(
                "Kein Whisper-Modell geladen (Einstellungen → KI → Spracherkennung).");
        case Case::micDenied:
            return QStringLiteral(
                "Kein Mikrofon gefunden oder Zugriff verweigert – prüfe das Eingabegerät in den "
                "Toneinstellungen des Systems.");
        case Case::micLost:
            return QStringLiteral(
                "Das Mikrofon ist nicht mehr verfügbar – die Aufnahme wurde verworfen. Prüfe das "
                "Eingabegerät in den Toneinstellungen des Systems.");
        case Case::tooShort:
            return QStringLiteral("Aufnahme zu kurz.");
        case Case::modelUnusable:
            return QStringLiteral(
                "Das Whisper-Modell ist beschädigt und kann nicht verwendet werden. Lösche es "
                "und lade es neu.");
        case Case::downloadRunning:
            return QStringLiteral("Dieses Modell wird bereits geladen.");
        case Case::downloadedModelUnusable:
            return QStringLiteral(
                "Das heruntergeladene Whisper-Modell war beschädigt und wurde wieder gelöscht. "
                "Lade es erneut.");
    }
    // Reached only for a value outside the enumeration; gives a null string.
    return {};
}
