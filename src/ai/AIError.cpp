#include "AIError.h"

#include <AppLanguage.h>


AIError::AIError(Kind kind, QString description, qint64 statusCode, QString message)
    : TavrinError(std::move(description)),
      m_kind(kind),
      m_statusCode(statusCode),
      m_message(std::move(message)) {}

AIError AIError::providerUnavailable(const QString& text) {
    return AIError(Kind::providerUnavailable, text, 0, text);
}

namespace {

// What a status means to the user, for an answer whose body holds no message of the service.
QString statusMeaning(qint64 statusCode) {
    switch (statusCode) {
    case 401:
        return localized(
            QStringLiteral("Der API-Key wurde abgelehnt – prüfe ihn in den Einstellungen → KI."));
    case 402: return localized(QStringLiteral("Das Guthaben beim Dienst reicht nicht aus."));
    case 403:
        return localized(
            QStringLiteral("Kein Zugriff – der API-Key ist dafür nicht freigeschaltet."));
    case 404: return localized(QStringLiteral("Modell oder Adresse nicht gefunden."));
    case 408:
    case 504: return localized(QStringLiteral("Der Dienst hat nicht rechtzeitig geantwortet."));
    case 413: return localized(QStringLiteral("Die Anfrage ist für den Dienst zu groß."));
    case 429:
        return localized(QStringLiteral(
            "Zu viele Anfragen oder Kontingent aufgebraucht – versuche es später noch einmal."));
    case 502:
    case 503:
        return localized(QStringLiteral(
            "Der Dienst ist gerade nicht erreichbar – versuche es später noch einmal."));
    default: break;
    }
    if (statusCode >= 200 && statusCode <= 299) {
        // An error event inside an answer that had begun.
        return localized(QStringLiteral("Der Dienst hat die Antwort mit einem Fehler beendet."));
    }
    if (statusCode >= 400 && statusCode <= 499) {
        return localized(QStringLiteral("Der Dienst hat die Anfrage abgelehnt."));
    }
    if (statusCode >= 500 && statusCode <= 599) {
        return localized(QStringLiteral("Fehler beim Dienst – versuche es später noch einmal."));
    }
    return localized(QStringLiteral("Unerwartete Antwort des Dienstes."));
}

}  // namespace

AIError AIError::httpError(qint64 statusCode, const QString& message) {
    // Western digits without grouping read the same in both interface languages; one arg() call
    // so that a "%" in the server's message is never taken for a placeholder.
    // An error event inside an answer the service accepted: its status says nothing to the user.
    const bool accepted = statusCode >= 200 && statusCode <= 299;
    const QString description =
        accepted ? (message.isEmpty()
                        ? statusMeaning(statusCode)
                        : localized(QStringLiteral("Fehler des Dienstes: %1")).arg(message))
                 : localized(QStringLiteral("API-Fehler %1: %2"))
                       .arg(QString::number(statusCode),
                            message.isEmpty() ? statusMeaning(statusCode) : message);
    return AIError(Kind::httpError, description, statusCode, message);
}

AIError AIError::noModelSelected() {
    return AIError(Kind::noModelSelected,
                   localized(QStringLiteral(
                       "Kein Modell geladen – lade in den Einstellungen → KI ein Modell herunter.")),
                   0, QString());
}

AIError AIError::missingAPIKey() {
    return AIError(Kind::missingAPIKey,
                   localized(QStringLiteral("Kein API-Key hinterlegt (Einstellungen → KI).")), 0,
                   QString());
}

AIError AIError::cancelled() {
    return AIError(Kind::cancelled, localized(QStringLiteral("Abgebrochen.")), 0, QString());
}

AIError AIError::platformFailure(const QString& text) {
    return AIError(Kind::platformFailure, text, 0, text);
}
