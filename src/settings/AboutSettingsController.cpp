/*
 * Formats a version map into one line and loads a notices file into text for the view.
 * Construction only stores the map and the path; the file is read by showThirdPartyNotices, which
 * keeps the result until the next call. A failed load puts a localized message where the notices
 * would stand, so the view needs no separate error state.
 */
#include "AboutSettingsController.h"

#include <TavrinVersion.h>

#include <QFile>
#include <QStringDecoder>

namespace {

QString textOrMissing(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    // The type is tested, not converted: an int 27 gives the dash, as does an absent key, whose
    // QVariant is invalid.
    return value.typeId() == QMetaType::QString ? value.toString()
                                                : AboutSettingsController::kMissing;
}

}  // namespace

AboutSettingsController::AboutSettingsController(QVariantMap info, QString noticesPath,
                                                 QObject* parent)
    : QObject(parent),
      m_info(std::move(info)),
      m_noticesPath(std::move(noticesPath)),
      m_language(AppLanguages::current()) {}

AboutSettingsController::AboutSettingsController(QObject* parent)
    : AboutSettingsController(builtInInfo(), kBuiltInNoticesPath, parent) {}

QVariantMap AboutSettingsController::builtInInfo() {
    QVariantMap info;
    const QString version = QString::fromLatin1(TavrinVersion::kVersion);
    const QString build = QString::fromLatin1(TavrinVersion::kBuild);
    // An empty string would pass textOrMissing as a text and show as nothing; without the key the
    // line reads "– (27)".
    if (!version.isEmpty()) {
        info.insert(kVersionKey, version);
    }
    if (!build.isEmpty()) {
        info.insert(kBuildKey, build);
    }
    return info;
}

QString AboutSettingsController::versionText(const QVariantMap& info) {
    return textOrMissing(info, kVersionKey) + QStringLiteral(" (") +
           textOrMissing(info, kBuildKey) + QLatin1Char(')');
}

QString AboutSettingsController::loadThirdPartyNotices(const QString& path,
                                                       AppLanguage language) {
    const QString missing = localized(
        QStringLiteral("Die Drittanbieter-Lizenzdatei fehlt. Bitte Tavrin neu installieren oder "
                       "den Support kontaktieren."),
        language);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return missing;
    }
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so a partial read shows only here.
    if (file.error() != QFileDevice::NoError) {
        return missing;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily, on assignment to the QString; hasError() means something only
    // after that.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return missing;
    }
    return text;
}

void AboutSettingsController::showThirdPartyNotices() {
    // Text and flag are both set before the signal, so a view never opens on the previous text.
    m_notices = loadThirdPartyNotices(m_noticesPath, m_language);
    m_showsNotices = true;
    emit changed();
}

void AboutSettingsController::closeThirdPartyNotices() {
    if (!m_showsNotices) {
        return;
    }
    m_showsNotices = false;
    emit changed();
}
