#include "AppStorage.h"

#include <AppPaths.h>
#include <ContentKey.h>
#include <EncryptionKeyError.h>
#include <SecretStore.h>
#include <TavrinError.h>

#include <QDir>
#include <QFileInfo>

AppStorage AppStorage::open(const AppPaths& paths, SecretStore& secrets) {
    AppStorage storage;
    const QString file = QDir(paths.appSupportDirectory()).filePath(AppDatabase::kDatabaseFileName);
    if (QFileInfo::exists(file)) {
        storage.database = std::make_unique<AppDatabase>(AppDatabase::open(paths));
        const QByteArray key =
            loadOrCreateContentKey(secrets, storage.database->hasSealedContent());
        storage.cipher = std::make_unique<ContentCipher>(key);
    } else {
        // A first start: the key comes first, so that a keyring that is locked or missing leaves
        // no empty database that the next start would take for the history.
        const QByteArray key = loadOrCreateContentKey(secrets, false);
        storage.cipher = std::make_unique<ContentCipher>(key);
        storage.database = std::make_unique<AppDatabase>(AppDatabase::open(paths));
    }
    return storage;
}

AppStorage AppStorage::inMemory() {
    AppStorage storage;
    storage.database = std::make_unique<AppDatabase>(AppDatabase::inMemory());
    storage.cipher = std::make_unique<ContentCipher>(ContentCipher::ephemeral());
    return storage;
}

QString AppStorage::openFailureLine(const TavrinError& error) {
    // A key failure says itself what is wrong; the database was not the problem.
    if (dynamic_cast<const EncryptionKeyError*>(&error) != nullptr) {
        return QStringLiteral("Tavrin: ") + error.description();
    }
    return QStringLiteral("Tavrin: Datenbank konnte nicht geöffnet werden: ") +
           error.description();
}
