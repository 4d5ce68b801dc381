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

AIError AIError::httpError(qint64 statusCode, const QString& message) {
    // Western digits without grouping read the same in both interface languages; one arg() call
    // so that a "%" in the server's message is never taken for a placeholder.
    const QString description = localized(QStringLiteral("API-Fehler %1: %2"))
                                    .arg(QString::number(statusCode), message);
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
