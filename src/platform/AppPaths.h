#pragma once

#include "TavrinError.h"

#include <QFileDevice>
#include <QString>

// The program's folders on disk.
//
// Data home: $XDG_DATA_HOME, else $HOME/.local/share, else <home from the password
// database>/.local/share. Cache home: $XDG_CACHE_HOME, else $HOME/.cache, else
// <password-database home>/.cache. Only absolute paths count: an empty or relative variable
// is ignored (as the XDG base-directory rules say) and the next source is tried. When no
// source gives an absolute folder, resolving throws AppPaths::Error; the program cannot run
// without one.
//
// The application-support folder is the data home plus "Tavrin" for the release bundle
// identifier, "Tavrin-<id>" for any other, so test and development builds never touch the
// release data. The cache folder is the cache home plus the bundle identifier. The
// identifier must pass BundleInfo::isValidBundleIdentifier.
class AppPaths {
public:
    // The user-facing failure of finding or making a folder.
    class Error : public TavrinError {
    public:
        enum class Kind { noDataFolder, invalidBundleIdentifier, cannotCreateFolder };
        Error(Kind kind, const QString& detail);
        Kind kind() const noexcept { return m_kind; }

    private:
        Kind m_kind;
    };

    // What resolving reads; empty strings stand for unset.
    struct Sources {
        QString xdgDataHome;
        QString xdgCacheHome;
        QString home;          // $HOME
        QString passwordHome;  // home directory of the user in the password database
    };

    // From the process environment and BundleInfo::bundleIdentifier(). Throws Error.
    static AppPaths fromEnvironment();
    // From given sources. Throws Error.
    static AppPaths resolve(const Sources& sources, const QString& bundleIdentifier);
    // Fixed folders, e.g. a temporary folder in tests. Throws Error when a folder is not
    // absolute or the identifier is invalid.
    AppPaths(QString dataHome, QString cacheHome, QString bundleIdentifier);

    const QString& dataHome() const { return m_dataHome; }
    const QString& cacheHome() const { return m_cacheHome; }
    const QString& bundleIdentifier() const { return m_bundleIdentifier; }

    // <data home>/Tavrin or <data home>/Tavrin-<id>; not created by this call.
    QString appSupportDirectory() const;
    // <cache home>/<id>; not created by this call.
    QString cacheDirectory() const;

    // Creates the application-support folder (parents as needed) with mode 0700. An existing
    // folder is narrowed to 0700 and everything in it to its owner: folders to 0700, files
    // lose every group and other bit (0644 becomes 0600). Symbolic links are neither followed
    // nor changed; an entry that cannot be narrowed is left as it is (the folder itself keeps
    // others out). Returns its path. Throws Error when the folder cannot be made or narrowed.
    QString ensureAppSupportDirectory() const;
    // The same for the cache folder.
    QString ensureCacheDirectory() const;

    // `base` with the data folder's name appended as a directory component.
    static QString appDataFolderName(const QString& base, const QString& bundleIdentifier);

    // Creates `folder` and every missing folder above it with mode 0700, as private as the data
    // folder they are made in; folders that exist are left as they are. False when it cannot.
    static bool makePrivateFolders(const QString& folder);
    // What a file made in the data folder gets: 0600.
    static constexpr QFileDevice::Permissions kPrivateFile =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;

private:
    static QString ensurePrivateFolder(const QString& folder);
    static void narrowContents(const QString& folder);

    QString m_dataHome;
    QString m_cacheHome;
    QString m_bundleIdentifier;
};
