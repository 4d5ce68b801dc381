/*
 * Builds the errors of a model download, one factory for each kind of failure. Each passes its
 * kind, a sentence for the user and a raw detail to the private constructor, which hands the
 * sentence to TavrinError and keeps the other two. The fixed German text goes through localized()
 * before arg() fills it in, so the lookup sees the same string whatever the file name or status.
 */
#include "ModelHubError.h"

#include <AppLanguage.h>

#include <QLocale>

ModelHubError::ModelHubError(Kind kind, QString description, QString detail)
    : TavrinError(std::move(description)), m_kind(kind), m_detail(std::move(detail)) {}

ModelHubError ModelHubError::invalidEntry(const QString& detail) {
    // The detail doubles as the description and skips localized(), so the user reads it exactly as
    // the caller wrote it.
    return {Kind::invalidEntry, detail, detail};
}

ModelHubError ModelHubError::alreadyDownloading(const QString& repository) {
    return {Kind::alreadyDownloading,
            localized(QStringLiteral("Dieses Modell wird bereits heruntergeladen.")), repository};
}

ModelHubError ModelHubError::httpStatus(int status, const QString& path) {
    // One arg() call, so that a "%" in the file name is never taken for a placeholder.
    return {Kind::httpStatus,
            localized(QStringLiteral("Der Modell-Server antwortete mit Status %1 für „%2“."))
                .arg(QString::number(status), path),
            path};
}

ModelHubError ModelHubError::transportFailure(const QString& detail) {
    return {Kind::transportFailure,
            localized(QStringLiteral("Keine Verbindung zum Modell-Server: %1")).arg(detail),
            detail};
}

ModelHubError ModelHubError::sizeMismatch(const QString& path) {
    return {Kind::sizeMismatch,
            localized(QStringLiteral(
                          "„%1“ hat nicht die geprüfte Größe – die Datei wurde verworfen."))
                .arg(path),
            path};
}

ModelHubError ModelHubError::digestMismatch(const QString& path) {
    return {Kind::digestMismatch,
            localized(QStringLiteral("„%1“ stimmt nicht mit der geprüften Prüfsumme überein – "
                                     "die Datei wurde verworfen."))
                .arg(path),
            path};
}

ModelHubError ModelHubError::fileSystem(const QString& detail) {
    return {Kind::fileSystem,
            localized(QStringLiteral("Die Modelldatei konnte nicht gespeichert werden: %1"))
                .arg(detail),
            detail};
}

ModelHubError ModelHubError::diskFull(qint64 neededBytes, qint64 freeBytes) {
    // Any interface language other than English gets German number formatting.
    const QLocale locale(AppLanguages::current() == AppLanguage::english ? QLocale::English
                                                                       : QLocale::German);
    // SI units count in steps of 1000 with one decimal: 1500000000 bytes become "1.5 GB" in
    // English and "1,5 GB" in German.
    const auto size = [&](qint64 bytes) {
        return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    };
    // Needed comes before free, as in the sentence below, for example "4.2 GB/1.5 GB".
    const QString detail = size(neededBytes) + QLatin1Char('/') + size(freeBytes);
    return {Kind::diskFull,
            localized(QStringLiteral("Nicht genug Speicherplatz: %1 benötigt, %2 frei"))
                .arg(size(neededBytes), size(freeBytes)),
            detail};
}

ModelHubError ModelHubError::cancelled() {
    // The detail stays empty, as a cancellation has no file or system message to name.
    return {Kind::cancelled, localized(QStringLiteral("Abgebrochen.")), QString()};
}
