#include "DataErasureService.h"

#include "AppDatabase.h"
#include "AppPaths.h"
#include "DataErasureFileError.h"
#include "SecretStore.h"
#include "SettingsBackend.h"
#include "TavrinKeychain.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString displayPath(const fs::path& path) { return QFile::decodeName(path.native().c_str()); }

QString reason(const std::error_code& error) { return QString::fromStdString(error.message()); }

// A folder of our own is an absolute path below the root, without "." or ".." components,
// so removing "its entries" can never reach above it.
void checkOwnFolder(const QString& folder) {
    const bool safe = !folder.isEmpty() && QDir::isAbsolutePath(folder) &&
                      QDir::cleanPath(folder) != QStringLiteral("/") &&
                      !folder.split(QLatin1Char('/')).contains(QStringLiteral("..")) &&
                      !folder.split(QLatin1Char('/')).contains(QStringLiteral("."));
    if (!safe) throw DataErasureFileError(DataErasureFileError::Case::unsafeFolder, folder);
}

// Removes an entry whole without following symbolic links: a link goes as a link, and a
// folder's contents are removed link by link, file by file (std::filesystem::remove_all never
// follows links).
void removeEntry(const fs::path& entry) {
    std::error_code error;
    fs::remove_all(entry, error);
    if (error) {
        throw DataErasureFileError(DataErasureFileError::Case::removeFailed, displayPath(entry),
                               reason(error));
    }
}

}  // namespace

DataErasureService::DataErasureService(AppDatabase& database, const AppPaths& paths,
                                       SettingsBackend& defaults, SecretStore& secrets)
    : DataErasureService(database, AppDatabase::appSupportDirectory(paths),
                         paths.cacheDirectory(), defaults,
                         [&secrets, service = paths.bundleIdentifier()] {
                             TavrinKeychain::deleteAll(secrets, service);
                         }) {}

DataErasureService::DataErasureService(AppDatabase& database, QString applicationSupportDirectory,
                                       std::optional<QString> cacheDirectory,
                                       SettingsBackend& defaults, KeychainEraser eraseKeychain)
    : m_database(database),
      m_applicationSupportDirectory(std::move(applicationSupportDirectory)),
      m_cacheDirectory(std::move(cacheDirectory)),
      m_defaults(defaults),
      m_eraseKeychain(std::move(eraseKeychain)) {}

void DataErasureService::eraseAll() {
    m_database.dbQueue().write([](DatabaseConnection& db) { AppDatabase::secureWipe(db); });
    m_database.dbQueue().writeWithoutTransaction(
        [](DatabaseConnection& db) { AppDatabase::checkpointAndVacuum(db); });
    clearApplicationSupport();
    removeCacheDirectory();
    if (m_eraseKeychain) m_eraseKeychain();
    // The settings backend writes every change through at once; there is nothing to flush.
    m_defaults.removeAll();
}

void DataErasureService::clearApplicationSupport() {
    checkOwnFolder(m_applicationSupportDirectory);
    const fs::path folder = nativePath(m_applicationSupportDirectory);
    std::error_code error;
    // The folder itself may be a link (a data folder moved to another disk): its entries are
    // the program's all the same. Its entries' links are never followed.
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) return;
    if (error) {
        throw DataErasureFileError(DataErasureFileError::Case::listFailed, m_applicationSupportDirectory,
                               reason(error));
    }

    // List first, then remove: removing while iterating leaves the order of what is seen
    // to the file system.
    std::vector<fs::path> doomed;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const QString name = QFile::decodeName(it->path().filename().native().c_str());
        if (!kKeptFileNames.contains(name)) doomed.push_back(it->path());
    }
    if (error) {
        throw DataErasureFileError(DataErasureFileError::Case::listFailed, m_applicationSupportDirectory,
                               reason(error));
    }
    for (const fs::path& entry : doomed) removeEntry(entry);
}

void DataErasureService::removeCacheDirectory() {
    if (!m_cacheDirectory) return;
    checkOwnFolder(*m_cacheDirectory);
    const fs::path folder = nativePath(*m_cacheDirectory);
    std::error_code error;
    // Tested without following a link: a cache folder that is a link is removed as a link.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (status.type() == fs::file_type::not_found) return;
    if (error) {
        throw DataErasureFileError(DataErasureFileError::Case::removeFailed, *m_cacheDirectory,
                               reason(error));
    }
    removeEntry(folder);
}
