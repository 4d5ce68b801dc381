// Erasing all data from the "Privatsphäre" tab: the typed confirmation, the erasure on the
// main thread, the final alert, then the end of the program.

#include "PrivacySettingsController.h"

#include <AppEnvironment.h>

QString PrivacySettingsController::confirmationWord() const {
    return text(QStringLiteral("LÖSCHEN"));
}

QString PrivacySettingsController::erasurePromptText() const {
    return text(QStringLiteral("Exportiere vorher eine Sicherung, falls du Inhalte behalten "
                               "möchtest. Gib %1 ein und wähle anschließend „Alle Daten löschen“. "
                               "Tavrin wird danach beendet."))
        .arg(confirmationWord());
}

void PrivacySettingsController::confirmErasure(const QString& typedWord) {
    if (m_erasing) return;
    // Exactly the word shown: letter case counts, nothing is trimmed.
    if (typedWord != confirmationWord()) {
        m_erasureStatus =
            text(QStringLiteral("Nicht gelöscht: Bestätigungswort stimmt nicht überein."));
        emit changed();
        return;
    }
    m_erasing = true;
    m_erasureStatus = text(QStringLiteral("Alle Tavrin-Daten werden gelöscht …"));
    emit changed();
    // The window does not answer while the erasure runs: its status line is drawn first.
    QPointer<PrivacySettingsController> self(this);
    m_afterNextFrame([self] {
        if (self) self->runErasure();
    });
}

void PrivacySettingsController::runErasure() {
    std::optional<QString> failure;
    try {
        m_environment.eraseAllData();
    } catch (const AppEnvironment::DataErasureError& refusal) {
        // Nothing was changed: the program keeps running.
        m_erasing = false;
        m_erasureStatus =
            text(QStringLiteral("Löschen fehlgeschlagen: %1")).arg(refusal.description());
        emit changed();
        return;
    } catch (const std::exception& error) {
        failure = describeError(error);
    }

    FinalAlert alert;
    if (!failure) {
        m_erasureStatus.reset();
        alert.message = text(QStringLiteral("Tavrin-Daten gelöscht"));
        alert.text = text(QStringLiteral(
            "Die lokale App-Ablage wurde entfernt. Externe Sicherungsdateien wurden nicht "
            "verändert. Tavrin wird jetzt beendet."));
    } else {
        m_erasureStatus = text(QStringLiteral("Löschen fehlgeschlagen: %1")).arg(*failure);
        alert.critical = true;
        alert.message = text(QStringLiteral("Datenlöschung nicht vollständig abgeschlossen"));
        alert.text =
            text(QStringLiteral("%1 Tavrin wird beendet, damit kein teilweise zurückgesetzter "
                                "Zustand weiterverwendet wird. Starte die App neu und versuche "
                                "es erneut oder kontaktiere den Support."))
                .arg(*failure);
        alert.exitCode = 1;
    }
    m_finalAlert = alert;
    emit changed();
}

QVariantMap PrivacySettingsController::finalAlert() const {
    if (!m_finalAlert) return {};
    return {{QStringLiteral("message"), m_finalAlert->message},
            {QStringLiteral("text"), m_finalAlert->text},
            {QStringLiteral("critical"), m_finalAlert->critical}};
}

// Whatever happened, the program ends: what is in memory no longer matches what is stored.
void PrivacySettingsController::closeFinalAlert() {
    if (!m_finalAlert) return;
    const int exitCode = m_finalAlert->exitCode;
    m_finalAlert.reset();
    emit changed();
    m_environment.quit(exitCode);
}
