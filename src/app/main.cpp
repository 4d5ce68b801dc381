#include "AppDatabase.h"
#include "AppPaths.h"
#include "BundleInfo.h"
#include "ContentCipher.h"
#include "ContentKey.h"
#include "EncryptionKeyError.h"
#include "SettingsStore.h"
#include "linux/JsonFileSettingsBackend.h"
#include "linux/LibsecretSecretStore.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>

namespace {

void printLine(std::FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toUtf8().constData());
}

int stopWith(const QString& message) {
    printLine(stderr, QStringLiteral("Tavrin: ") + message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));

    std::optional<JsonFileSettingsBackend> settingsBackend;
    std::optional<AppPaths> paths;
    try {
        paths = AppPaths::fromEnvironment();
        settingsBackend.emplace(JsonFileSettingsBackend::defaultFilePath());
    } catch (const TavrinError& error) {
        return stopWith(error.description());
    } catch (const std::exception& error) {
        return stopWith(QString::fromUtf8(error.what()));
    }
    SettingsBackend::setStandard(&*settingsBackend);
    SettingsStore settings(*settingsBackend);

    const QString openFailure = QStringLiteral("Datenbank konnte nicht geöffnet werden: ");
    try {
        AppDatabase database = AppDatabase::open(*paths);
        printLine(stdout, QStringLiteral("Tavrin: Datenbank: %1")
                              .arg(paths->appSupportDirectory() + QLatin1Char('/') +
                                   AppDatabase::kDatabaseFileName));

        LibsecretSecretStore secrets(BundleInfo::bundleIdentifier());
        const QByteArray key = loadOrCreateContentKey(secrets, database.hasSealedContent());
        const ContentCipher cipher(key);
        printLine(stdout, QStringLiteral("Tavrin: Inhaltsschlüssel geladen, Verlauf verschlüsselt"));
    } catch (const TavrinError& error) {
        return stopWith(openFailure + error.description());
    }

    SettingsBackend::setStandard(nullptr);
    return 0;
}
