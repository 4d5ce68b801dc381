#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppDatabase;
class AppPaths;
class SecretStore;
class SettingsBackend;

// Wipes everything the program has stored about the user, on the user's explicit request:
// every row of the database (the database stays open, with its schema, and empty), every
// entry of the application-support folder except the database files, the cache folder, the
// program's secret-store items and its settings.
//
// Only entries inside the two folders are removed, and no symbolic link is ever followed: a
// link found in a folder (or a cache folder that is itself a link) is removed as a link, its
// target stays untouched.
//
// Made for one erase and dropped afterwards; holds no state between calls. Runs synchronously
// on the caller's thread; the caller stops capture and the maintenance timers first, since the
// vacuum needs the database without an open transaction.
class DataErasureService {
public:
    // Removes the program's secret-store items; throws on failure.
    using KeychainEraser = std::function<void()>;

    // Entries of the application-support folder that stay, compared by exact name.
    static inline const QStringList kKeptFileNames = {
        QStringLiteral("tavrin.sqlite"), QStringLiteral("tavrin.sqlite-shm"),
        QStringLiteral("tavrin.sqlite-wal"), QStringLiteral("tavrin.sqlite-journal")};

    // The program's folders from `paths`; the keychain step removes every item of the bundle
    // identifier's service from `secrets`. All collaborators must outlive the service.
    DataErasureService(AppDatabase& database, const AppPaths& paths, SettingsBackend& defaults,
                       SecretStore& secrets);
    // The same with given folders (absolute; no cache folder when none) and keychain step.
    DataErasureService(AppDatabase& database, QString applicationSupportDirectory,
                       std::optional<QString> cacheDirectory, SettingsBackend& defaults,
                       KeychainEraser eraseKeychain);

    // Runs the steps in this order; the first failure is thrown and no later step runs, the
    // earlier ones stay done. Running it again after a failure repeats every step, and steps
    // already done succeed again on the emptied state.
    //  1. one write transaction: secure wipe of all four tables (DatabaseError);
    //  2. outside any transaction: checkpoint and vacuum (DatabaseError);
    //  3. clearApplicationSupport() (DataErasureFileError);
    //  4. the cache folder removed whole, when it exists (DataErasureFileError);
    //  5. the keychain step (TavrinKeychain::KeychainError by default);
    //  6. every stored setting removed; every setting then reads its registered default.
    void eraseAll();

    // Removes every direct entry of the application-support folder, hidden ones included,
    // whose name is not one of `kKeptFileNames`; folders go with their contents. A missing
    // folder is no failure. A listing failure or the first failing removal is thrown; entries
    // already removed stay removed.
    void clearApplicationSupport();

    const QString& applicationSupportDirectory() const { return m_applicationSupportDirectory; }
    const std::optional<QString>& cacheDirectory() const { return m_cacheDirectory; }

private:
    void removeCacheDirectory();

    AppDatabase& m_database;
    QString m_applicationSupportDirectory;
    std::optional<QString> m_cacheDirectory;
    SettingsBackend& m_defaults;
    KeychainEraser m_eraseKeychain;
};
