/*
 * Works out the program's data and cache folders and creates them for the owner alone.
 * fromEnvironment() collects candidate bases, resolve() picks the first absolute one for data and
 * for cache, and the constructor refuses an invalid identifier or a relative base. The directory
 * getters only compute paths; the ensure methods touch the disk through ensurePrivateFolder(),
 * which throws when the folder cannot be made and afterwards tightens what lies inside it.
 */
#include "AppPaths.h"

#include "AppLanguage.h"
#include "BundleInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString descriptionFor(AppPaths::Error::Kind kind, const QString& detail) {
    switch (kind) {
    case AppPaths::Error::Kind::noDataFolder:
        return localized(QStringLiteral(
            "Es wurde kein absoluter Datenordner gefunden. Setze XDG_DATA_HOME oder HOME auf "
            "einen absoluten Pfad."));
    case AppPaths::Error::Kind::invalidBundleIdentifier:
        return localized(QStringLiteral("Ungültige Bundle-Kennung: %1")).arg(detail);
    case AppPaths::Error::Kind::cannotCreateFolder:
        return localized(QStringLiteral("Der Ordner konnte nicht angelegt werden: %1")).arg(detail);
    }
    return detail;
}

// The first absolute candidate; empty and relative ones are skipped.
QString firstAbsolute(const std::vector<QString>& candidates) {
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty() && QDir::isAbsolutePath(candidate)) return QDir::cleanPath(candidate);
    }
    return {};
}

// Gives an empty string for an unusable base, which firstAbsolute() then passes over, so callers
// can list candidates without testing them.
QString joined(const QString& base, const char* relative) {
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) return {};
    return QDir(base).filePath(QString::fromLatin1(relative));
}

QString passwordDatabaseHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system names no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_dir)
        return {};
    // pw_dir points into `buffer`, so the text is copied into a QString before the buffer is
    // freed. A failed lookup gives an empty home, which is no error by itself.
    return QString::fromLocal8Bit(result->pw_dir);
}

void checkBundleIdentifier(const QString& identifier) {
    if (!BundleInfo::isValidBundleIdentifier(identifier))
        throw AppPaths::Error(AppPaths::Error::Kind::invalidBundleIdentifier, identifier);
}

}  // namespace

AppPaths::Error::Error(Kind kind, const QString& detail)
    : TavrinError(descriptionFor(kind, detail)), m_kind(kind) {}

AppPaths AppPaths::fromEnvironment() {
    Sources sources;
    sources.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    sources.xdgCacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    sources.home = qEnvironmentVariable("HOME");
    sources.passwordHome = passwordDatabaseHome();
    return resolve(sources, BundleInfo::bundleIdentifier());
}

// Data and cache are resolved separately, so one may come from its XDG variable and the other from
// a home folder. With XDG_DATA_HOME "data" (relative) and HOME "/home/u", the data base is
// "/home/u/.local/share". The password database counts only when neither earlier candidate is
// absolute.
AppPaths AppPaths::resolve(const Sources& sources, const QString& bundleIdentifier) {
    const QString dataHome = firstAbsolute({sources.xdgDataHome, joined(sources.home, ".local/share"),
                                            joined(sources.passwordHome, ".local/share")});
    const QString cacheHome = firstAbsolute(
        {sources.xdgCacheHome, joined(sources.home, ".cache"), joined(sources.passwordHome, ".cache")});
    if (dataHome.isEmpty() || cacheHome.isEmpty())
        throw Error(Error::Kind::noDataFolder, QString());
    return AppPaths(dataHome, cacheHome, bundleIdentifier);
}

AppPaths::AppPaths(QString dataHome, QString cacheHome, QString bundleIdentifier)
    : m_dataHome(std::move(dataHome)),
      m_cacheHome(std::move(cacheHome)),
      m_bundleIdentifier(std::move(bundleIdentifier)) {
    // The identifier becomes part of folder names, so it is checked before a path can be built
    // from it.
    checkBundleIdentifier(m_bundleIdentifier);
    if (!QDir::isAbsolutePath(m_dataHome) || !QDir::isAbsolutePath(m_cacheHome))
        throw Error(Error::Kind::noDataFolder, QString());
}

QString AppPaths::appSupportDirectory() const {
    return appDataFolderName(m_dataHome, m_bundleIdentifier);
}

QString AppPaths::cacheDirectory() const {
    return QDir(m_cacheHome).filePath(m_bundleIdentifier);
}

QString AppPaths::ensureAppSupportDirectory() const {
    return ensurePrivateFolder(appSupportDirectory());
}

QString AppPaths::ensureCacheDirectory() const {
    return ensurePrivateFolder(cacheDirectory());
}

QString AppPaths::ensurePrivateFolder(const QString& folder) {
    // Throws, so the code after a fail() call does not run. errno is passed as an argument and
    // thus read before building the message could change it.
    const auto fail = [&folder](int error) {
        throw Error(Error::Kind::cannotCreateFolder,
                    folder + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) +
                        QLatin1Char(')'));
    };
    if (!QDir().mkpath(QFileInfo(folder).path())) fail(errno);
    // The folders hold the history and what is made from it: 0700 from the start, and
    // tightened when they existed.
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) fail(errno);
    // mkdir() leaves an existing folder's mode alone, and the umask can take bits from a new one;
    // chmod() sets exactly 0700 in both cases.
    if (::chmod(native.constData(), S_IRWXU) != 0) fail(errno);
    narrowContents(folder);
    return folder;
}

// Walks up from `folder` to the nearest existing ancestor, then creates what is missing from the
// top down. If only /a exists, /a/b/c yields /a/b and then /a/b/c, both 0700. Unlike
// ensurePrivateFolder(), it leaves the modes of existing folders alone and reports failure by its
// result.
bool AppPaths::makePrivateFolders(const QString& folder) {
    QStringList missing;
    for (QString current = QDir::cleanPath(folder); !QFileInfo::exists(current);) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        // The root is its own parent; without this the walk could not end there.
        if (parent == current) break;
        current = parent;
    }
    for (const QString& path : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(path);
        // EEXIST is accepted because another process may have created the folder since the walk.
        if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) return false;
    }
    // Also catches a path that exists but is a file, for which nothing was created above.
    return QFileInfo(folder).isDir();
}

// Works as far as it can: an entry whose mode cannot be read or changed is passed over, and an
// error of the walk itself ends it without a report to the caller.
void AppPaths::narrowContents(const QString& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Directory links are not entered (no follow_directory_symlink); a folder is narrowed
    // when it is reached, before the walk goes into it.
    fs::recursive_directory_iterator it(QFile::encodeName(folder).toStdString(),
                                        fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || fs::is_symlink(status)) continue;
        const fs::perms others = fs::perms::group_all | fs::perms::others_all;
        std::error_code ignored;
        if (fs::is_directory(status)) {
            // Folders get exactly 0700, which also restores owner access that the walk needs to go
            // into them.
            if (status.permissions() != fs::perms::owner_all) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::replace,
                                ignored);
            }
        } else if ((status.permissions() & others) != fs::perms::none) {
            // Files lose only the group and other bits and keep the owner's: 0644 becomes 0600,
            // 0755 becomes 0700.
            fs::permissions(it->path(), others,
                            fs::perm_options::remove | fs::perm_options::nofollow, ignored);
        }
    }
}

// Returns the full path under `base`, not just a name. The release identifier gives "Tavrin";
// another one, such as "org.example.dev", gives "Tavrin-org.example.dev", so the two builds keep
// separate data. cacheDirectory() makes no such distinction and uses the plain identifier.
QString AppPaths::appDataFolderName(const QString& base, const QString& bundleIdentifier) {
    checkBundleIdentifier(bundleIdentifier);
    const QString name = bundleIdentifier == QLatin1String(BundleInfo::kReleaseBundleIdentifier)
                             ? QStringLiteral("Tavrin")
                             : QStringLiteral("Tavrin-") + bundleIdentifier;
    return QDir(base).filePath(name);
}
