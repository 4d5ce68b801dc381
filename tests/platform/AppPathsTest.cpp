/*
 * Checks how the data and cache roots are chosen, how the application's own folders are named
 * below them, and how those folders are created and kept private on disk. Choosing and naming are
 * tested with plain strings, while the creation tests work in a temporary directory and read the
 * permission bits back. Failures arrive as AppPaths::Error, whose kind tells a missing root, a bad
 * identifier and a folder that cannot be made apart. One test changes the environment of the whole
 * process.
 */
#include "AppPaths.h"
#include "BundleInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The sources stand in order of the rows: data variable, cache variable, HOME, and the home folder
// from the password database.
struct ResolveCase {
    const char* name;
    AppPaths::Sources sources;
    const char* dataHome;   // nullptr: resolving must fail
    const char* cacheHome;
};

// Returns only the permission bits. A failed stat gives 0, which matches none of the expected
// modes, so a missing file fails the check instead of passing unnoticed.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

}  // namespace

// Data and cache are resolved separately: in the trailing slash row the data root comes from its
// own variable and the cache root from HOME. A relative value is skipped, not joined to the
// working directory, so HOME "home/u" leads on to "/pw/.local/share".
TEST(AppPaths, FoldersComeFromTheFirstAbsoluteSource) {
    const std::vector<ResolveCase> cases = {
        {"XDG variables", {"/x/data", "/x/cache", "/home/u", "/pw"}, "/x/data", "/x/cache"},
        {"HOME fallback", {"", "", "/home/u", "/pw"}, "/home/u/.local/share", "/home/u/.cache"},
        {"relative XDG ignored", {"data", "./cache", "/home/u", "/pw"}, "/home/u/.local/share",
         "/home/u/.cache"},
        {"relative HOME ignored", {"", "", "home/u", "/pw"}, "/pw/.local/share", "/pw/.cache"},
        {"password database", {"", "", "", "/pw"}, "/pw/.local/share", "/pw/.cache"},
        {"trailing slash cleaned", {"/x/data/", "", "/home/u", ""}, "/x/data", "/home/u/.cache"},
        {"nothing absolute", {"data", "cache", "home", ""}, nullptr, nullptr},
        {"nothing at all", {"", "", "", ""}, nullptr, nullptr},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.dataHome) {
            // A try block is used because the kind and the text of the error are checked too. FAIL
            // leaves the whole test, so later rows do not run after it.
            try {
                AppPaths::resolve(c.sources, "app.tavrin.Tavrin");
                FAIL() << "resolved without an absolute folder";
            } catch (const AppPaths::Error& error) {
                EXPECT_EQ(error.kind(), AppPaths::Error::Kind::noDataFolder);
                EXPECT_FALSE(error.description().isEmpty());
            }
            continue;
        }
        const AppPaths paths = AppPaths::resolve(c.sources, "app.tavrin.Tavrin");
        EXPECT_EQ(paths.dataHome(), QString::fromLatin1(c.dataHome));
        EXPECT_EQ(paths.cacheHome(), QString::fromLatin1(c.cacheHome));
    }
}

// The release identifier gets the short folder name, and another one is appended to it, so a
// development build never shares the release's data.
TEST(AppPaths, FolderNamesSeparateReleaseAndOtherBuilds) {
    EXPECT_EQ(AppPaths::appDataFolderName("/d", BundleInfo::kReleaseBundleIdentifier), "/d/Tavrin");
    EXPECT_EQ(AppPaths::appDataFolderName("/d", "app.tavrin.Tavrin.dev"),
              "/d/Tavrin-app.tavrin.Tavrin.dev");
    const AppPaths paths("/d", "/c", "app.tavrin.Tavrin.dev");
    EXPECT_EQ(paths.appSupportDirectory(), "/d/Tavrin-app.tavrin.Tavrin.dev");
    EXPECT_EQ(paths.cacheDirectory(), "/c/app.tavrin.Tavrin.dev");
    // The identifier becomes part of a folder name, so one that is empty, climbs upwards or holds
    // a slash or a space is refused. "../../etc" would otherwise lead out of the root.
    for (const char* bad : {"", "..", "a/b", "../../etc", "x y"}) {
        try {
            AppPaths("/d", "/c", bad);
            FAIL() << "accepted bundle identifier " << bad;
        } catch (const AppPaths::Error& error) {
            EXPECT_EQ(error.kind(), AppPaths::Error::Kind::invalidBundleIdentifier);
        }
    }
    // The identifier is valid here, so the relative root alone causes the error. The constructor
    // checks its roots itself and does not rely on resolve().
    EXPECT_THROW(AppPaths("relative", "/c", "app.tavrin.Tavrin"), AppPaths::Error);
}

// The data variable is absolute and wins, while the relative cache variable is passed over in
// favour of .cache below HOME.
TEST(AppPaths, EnvironmentIsReadAtResolve) {
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("share").toUtf8());
    qputenv("XDG_CACHE_HOME", "relative/cache");
    qputenv("HOME", dir.path().toUtf8());
    const AppPaths paths = AppPaths::fromEnvironment();
    EXPECT_EQ(paths.dataHome(), dir.filePath("share"));
    EXPECT_EQ(paths.cacheHome(), dir.filePath(".cache"));
    EXPECT_EQ(paths.bundleIdentifier(), BundleInfo::bundleIdentifier());
    // The identifier depends on how the test is built, so the expected name is computed and not
    // written out.
    EXPECT_EQ(paths.appSupportDirectory(),
              AppPaths::appDataFolderName(dir.filePath("share"), BundleInfo::bundleIdentifier()));

    qputenv("XDG_DATA_HOME", "share");  // relative: ignored
    // The second call must see the changed variable, so nothing from the first call may be kept.
    EXPECT_EQ(AppPaths::fromEnvironment().dataHome(), dir.filePath(".local/share"));
    // The environment belongs to the whole process, and tests running later would otherwise see
    // these values.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
}

// Neither "a" nor "a/b" exists yet, so the missing parents must be created along with the folder.
TEST(AppPaths, SupportFolderIsPrivate) {
    QTemporaryDir dir;
    const AppPaths paths(dir.filePath("a/b"), dir.filePath("c"), "app.tavrin.Tavrin");
    const QString folder = paths.ensureAppSupportDirectory();
    EXPECT_EQ(folder, dir.filePath("a/b/Tavrin"));
    EXPECT_EQ(modeOf(folder), 0700u);

    // An existing folder that others can read is tightened; its content stays.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QFile keep(folder + "/keep");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    paths.ensureAppSupportDirectory();
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(QFile::exists(folder + "/keep"));
}

// Both folders are made for the user alone and narrowed, with all they hold, at every start.
TEST(AppPaths, FoldersAndWhatTheyHoldAreTheUsersAlone) {
    // Pointers to members let both folders go through the same steps. Each pair names the call
    // that creates a folder and the one that only returns its path.
    const struct {
        const char* name;
        QString (AppPaths::*ensure)() const;
        QString (AppPaths::*folder)() const;
    } cases[] = {
        {"support", &AppPaths::ensureAppSupportDirectory, &AppPaths::appSupportDirectory},
        {"cache", &AppPaths::ensureCacheDirectory, &AppPaths::cacheDirectory},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const AppPaths paths(dir.filePath("data"), dir.filePath("cache"), "app.tavrin.Tavrin");
        const QString folder = (paths.*c.folder)();
        EXPECT_EQ((paths.*c.ensure)(), folder) << c.name;
        EXPECT_EQ(modeOf(folder), 0700u) << c.name;

        ASSERT_TRUE(QDir().mkpath(folder + "/qmlcache"));
        QFile file(folder + "/qmlcache/Panel.qmlc");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // The modes are widened explicitly because the umask decides what new files get; under a
        // strict umask there would be nothing left to narrow.
        ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder + "/qmlcache").constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

        (paths.*c.ensure)();
        EXPECT_EQ(modeOf(folder), 0700u) << c.name;
        // Folders end at 0700 and files at 0600: the owner needs the execute bit to enter a
        // folder, but a plain file does not get it.
        EXPECT_EQ(modeOf(folder + "/qmlcache"), 0700u) << c.name;
        EXPECT_EQ(modeOf(file.fileName()), 0600u) << c.name;
    }
}

// A regular file stands where the data root should be. This blocks creation even for root, whom
// missing write permission would not stop.
TEST(AppPaths, UncreatableFolderIsAClearError) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Built outside the try block: the constructor accepts this absolute path, and the error comes
    // only when the folder is to be made.
    const AppPaths paths(dir.filePath("file"), dir.filePath("c"), "app.tavrin.Tavrin");
    try {
        paths.ensureAppSupportDirectory();
        FAIL() << "folder made inside a file";
    } catch (const AppPaths::Error& error) {
        EXPECT_EQ(error.kind(), AppPaths::Error::Kind::cannotCreateFolder);
        // The message must name the path, so the user can tell which folder is blocked.
        EXPECT_TRUE(error.description().contains(dir.filePath("file")));
    }
}
