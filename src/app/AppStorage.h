#pragma once

#include <AppDatabase.h>
#include <ContentCipher.h>

#include <QString>
#include <memory>

class AppPaths;
class SecretStore;
class TavrinError;

// The opened database and the content cipher over its key: what the composition root needs
// before it can make the stores. Move-only.
struct AppStorage {
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<ContentCipher> cipher;

    // The program's database file in the application-support folder, migrated, and the cipher
    // over the content key from `secrets` (made and stored on first run). Throws the
    // TavrinError of the failing step: AppPaths::Error, DatabaseError or EncryptionKeyError.
    // At a first start (no database file yet) the key is had before the file is made, so a
    // key failure leaves no database behind.
    static AppStorage open(const AppPaths& paths, SecretStore& secrets);
    // A private in-memory database and a throwaway key; touches neither disk nor secret store.
    // Throws DatabaseError or EncryptionKeyError.
    static AppStorage inMemory();

    // The line written to stderr before the program stops because open() failed: "Tavrin: "
    // and the description; a database or folder failure is introduced as the database not
    // opening, a key failure stands on its own.
    static QString openFailureLine(const TavrinError& error);
};
