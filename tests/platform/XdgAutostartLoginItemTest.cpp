// Start at login through an XDG autostart file, in a temporary config folder.
#include <linux/XdgAutostartLoginItem.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

const QString kBundleID = QStringLiteral("app.tavrin.Test");
const QString kExecutable = QStringLiteral("/opt/Tavrin/bin/tavrin");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class XdgAutostartLoginItemTest : public ::testing::Test {
protected:
    QTemporaryDir m_config;
    QString folder() const { return m_config.filePath(QStringLiteral("autostart")); }
    XdgAutostartLoginItem item(const QString& executable = kExecutable) const {
        return XdgAutostartLoginItem(folder(), kBundleID, executable);
    }
    QString entryPath() const { return folder() + QStringLiteral("/app.tavrin.Test.desktop"); }
};

TEST(XdgAutostartFolder, ComesFromTheFirstAbsoluteConfigHome) {
    struct Case {
        const char* name;
        QString xdgConfigHome;
        QString home;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME", "/x/config", "/home/u", "/x/config/autostart"},
        {"HOME fallback", "", "/home/u", "/home/u/.config/autostart"},
        {"relative XDG_CONFIG_HOME ignored", "config", "/home/u", "/home/u/.config/autostart"},
        {"nothing absolute", "config", "home/u", ""},
        {"nothing at all", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XdgAutostartLoginItem::autostartFolderFor(c.xdgConfigHome, c.home), c.expected);
    }
}

TEST_F(XdgAutostartLoginItemTest, RegisterWritesTheEntryAndUnregisterRemovesIt) {
    XdgAutostartLoginItem loginItem = item();
    EXPECT_FALSE(loginItem.isEnabled());

    loginItem.registerItem();

    EXPECT_EQ(loginItem.filePath(), entryPath());
    EXPECT_TRUE(loginItem.isEnabled());
    const QByteArray text = readAll(entryPath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Tavrin/bin/tavrin\"\n")) << text.toStdString();
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("app.tavrin.Test.desktop")});  // no temporary left

    loginItem.registerItem();  // again: still one entry, still registered
    EXPECT_TRUE(loginItem.isEnabled());

    loginItem.unregister();
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(loginItem.isEnabled());
    loginItem.unregister();  // not registered: nothing to do, no error
}

// Paths that need the Exec quoting and the file's value escapes; each one must come back as
// exactly this executable and no other.
TEST_F(XdgAutostartLoginItemTest, AwkwardExecutablePathsRoundTrip) {
    struct Case {
        const char* name;
        QString path;
        QByteArray execLine;
    };
    const std::vector<Case> cases = {
        {"space", "/opt/My Apps/tavrin", "Exec=\"/opt/My Apps/tavrin\""},
        {"double quote", "/opt/a\"b/tavrin", "Exec=\"/opt/a\\\\\"b/tavrin\""},
        {"backslash", "/opt/a\\b/tavrin", "Exec=\"/opt/a\\\\\\\\b/tavrin\""},
        {"dollar and backtick", "/opt/$HOME`x`/tavrin", "Exec=\"/opt/\\\\$HOME\\\\`x\\\\`/tavrin\""},
        {"percent", "/opt/100%u/tavrin", "Exec=\"/opt/100%%u/tavrin\""},
        {"newline", "/opt/a\nb/tavrin", "Exec=\"/opt/a\\nb/tavrin\""},
        {"umlaut", QStringLiteral("/opt/Über/tavrin"), "Exec=\"/opt/\xc3\x9c" "ber/tavrin\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XdgAutostartLoginItem loginItem = item(c.path);
        loginItem.registerItem();
        const QByteArray text = readAll(entryPath());
        EXPECT_TRUE(text.contains("\n" + c.execLine + "\n")) << text.toStdString();
        EXPECT_TRUE(loginItem.isEnabled());
        EXPECT_FALSE(item(c.path + QStringLiteral("x")).isEnabled());
        EXPECT_FALSE(item(kExecutable).isEnabled());
    }
}

// A file of our name that is not ours (or hides the entry) is not a registration, and
// unregistering leaves it in place.
TEST_F(XdgAutostartLoginItemTest, ForeignOrHiddenEntriesAreNotRegistrations) {
    struct Case {
        const char* name;
        QByteArray text;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"ours, with arguments and comments",
         "# by hand\n[Desktop Entry]\nName=Tavrin\nType=Application\n"
         "Exec=/opt/Tavrin/bin/tavrin --minimized\n",
         true},
        {"ours, quoted", "[Desktop Entry]\nType=Application\nExec=\"/opt/Tavrin/bin/tavrin\"\n",
         true},
        {"another program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n", false},
        {"older location", "[Desktop Entry]\nType=Application\nExec=\"/home/u/old/tavrin\"\n",
         false},
        {"hidden", "[Desktop Entry]\nType=Application\nHidden=true\nExec=/opt/Tavrin/bin/tavrin\n",
         false},
        {"not an application", "[Desktop Entry]\nType=Link\nExec=/opt/Tavrin/bin/tavrin\n", false},
        {"Exec in another group",
         "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n"
         "[Desktop Action x]\nExec=/opt/Tavrin/bin/tavrin\n",
         false},
        {"broken quoting", "[Desktop Entry]\nType=Application\nExec=\"/opt/Tavrin/bin/tavrin\n",
         false},
        {"prefix of the path", "[Desktop Entry]\nType=Application\nExec=/opt/Tavrin/bin/tav\n",
         false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entryPath(), c.text);
        XdgAutostartLoginItem loginItem = item();
        EXPECT_EQ(loginItem.isEnabled(), c.enabled);
        if (!c.enabled) {
            loginItem.unregister();
            EXPECT_EQ(readAll(entryPath()), c.text) << "a file that is not ours was touched";
        }
    }
}

TEST_F(XdgAutostartLoginItemTest, RegisterReplacesAForeignFileOfOurName) {
    writeFile(entryPath(), "[Desktop Entry]\nType=Application\nExec=\"/home/u/old/tavrin\"\n");
    XdgAutostartLoginItem loginItem = item();
    loginItem.registerItem();
    EXPECT_TRUE(loginItem.isEnabled());
    EXPECT_FALSE(readAll(entryPath()).contains("/home/u/old/"));
}

TEST_F(XdgAutostartLoginItemTest, FailuresThrowAndChangeNothing) {
    using Case = LoginItem::Error::Case;
    auto expectError = [](const std::function<void()>& call, Case expected) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const LoginItem::Error& error) {
            EXPECT_EQ(error.errorCase(), expected);
            EXPECT_FALSE(error.description().isEmpty());
        }
    };

    SCOPED_TRACE("no config folder");
    XdgAutostartLoginItem noFolder(QString(), kBundleID, kExecutable);
    EXPECT_FALSE(noFolder.isEnabled());
    expectError([&] { noFolder.registerItem(); }, Case::cannotRegister);
    noFolder.unregister();  // nothing registered: nothing to do

    SCOPED_TRACE("relative executable");
    expectError([&] { item(QStringLiteral("tavrin")).registerItem(); }, Case::cannotRegister);
    EXPECT_FALSE(QFile::exists(entryPath()));

    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    SCOPED_TRACE("read-only folder");
    XdgAutostartLoginItem loginItem = item();
    loginItem.registerItem();
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0500), 0);
    expectError([&] { loginItem.unregister(); }, Case::cannotUnregister);
    EXPECT_TRUE(loginItem.isEnabled());
    expectError([&] { item(QStringLiteral("/usr/bin/new")).registerItem(); },
                Case::cannotRegister);
    EXPECT_TRUE(loginItem.isEnabled()) << "a failed write replaced the entry";
    ::chmod(QFile::encodeName(folder()).constData(), 0700);
}

}  // namespace
