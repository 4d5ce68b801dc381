#include "AppStorage.h"

#include <AppPaths.h>
#include <ContentKey.h>
#include <SecretStore.h>
#include <TavrinError.h>

AppStorage AppStorage::open(const AppPaths& paths, SecretStore& secrets) {
    AppStorage storage;
    storage.database = std::make_unique<AppDatabase>(AppDatabase::open(paths));
    const QByteArray key = loadOrCreateContentKey(secrets, storage.database->hasSealedContent());
    storage.cipher = std::make_unique<ContentCipher>(key);
    return storage;
}

AppStorage AppStorage::inMemory() {
    AppStorage storage;
    storage.database = std::make_unique<AppDatabase>(AppDatabase::inMemory());
    storage.cipher = std::make_unique<ContentCipher>(ContentCipher::ephemeral());
    return storage;
}

QString AppStorage::openFailureLine(const TavrinError& error) {
    return QStringLiteral("Tavrin: Datenbank konnte nicht geöffnet werden: ") +
           error.description();
}
