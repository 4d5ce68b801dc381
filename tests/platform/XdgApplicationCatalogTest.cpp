// The installed applications from a folder tree of sample desktop entries: which entries are
// listed, with which name, identifier and icon, and which file of an id wins.

#include <linux/XdgApplicationCatalog.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

inline void PrintTo(const InstalledApplication& a, std::ostream* os) {
    *os << "{" << a.name.toStdString() << ", " << a.identifier.toStdString() << ", "
        << a.icon.toStdString() << "}";
}

namespace {

void write(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

TEST(XdgApplicationCatalogTest, entriesAreParsedByTheRulesOfTheDesktopEntryFormat) {
    struct Case {
        const char* name;
        QByteArray contents;
        std::optional<InstalledApplication> expected;
    };
    const QString id = QStringLiteral("org.example.App");
    const QList<Case> cases = {
        {"plain", "[Desktop Entry]\nType=Application\nName=Beispiel\nIcon=beispiel\n",
         InstalledApplication{QStringLiteral("Beispiel"), id, QStringLiteral("beispiel")}},
        {"window class wins over the id",
         "[Desktop Entry]\nType=Application\nName=Gimp\nStartupWMClass=Gimp-2.10\n",
         InstalledApplication{QStringLiteral("Gimp"), QStringLiteral("Gimp-2.10"), QString()}},
        {"localized name of the language",
         "[Desktop Entry]\nName=Text Editor\nName[de]=Texteditor\nName[fr]=Éditeur\nType=Application\n",
         InstalledApplication{QStringLiteral("Texteditor"), id, QString()}},
        {"escapes and spaces", "# comment\n[Desktop Entry]\nType = Application\nName= A\\sB\\\\C \n",
         InstalledApplication{QStringLiteral("A B\\C"), id, QString()}},
        {"action groups do not override",
         "[Desktop Entry]\nType=Application\nName=Haupt\n[Desktop Action neu]\nName=Neues Fenster\n",
         InstalledApplication{QStringLiteral("Haupt"), id, QString()}},
        {"absolute icon path", "[Desktop Entry]\nType=Application\nName=X\nIcon=/opt/x/x.png\n",
         InstalledApplication{QStringLiteral("X"), id, QStringLiteral("/opt/x/x.png")}},
        {"hidden", "[Desktop Entry]\nType=Application\nName=X\nHidden=true\n", std::nullopt},
        {"not for menus", "[Desktop Entry]\nType=Application\nName=X\nNoDisplay=true\n", std::nullopt},
        {"a link", "[Desktop Entry]\nType=Link\nName=X\nURL=https://example.org\n", std::nullopt},
        {"no name", "[Desktop Entry]\nType=Application\nExec=x\n", std::nullopt},
        {"keys outside the main group", "[Other]\nType=Application\nName=X\n", std::nullopt},
        {"not UTF-8", "[Desktop Entry]\nType=Application\nName=Gr\xfc\xdf\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgApplicationCatalog::parseEntry(c.contents, id, QStringLiteral("de")), c.expected)
            << c.name;
    }
}

TEST(XdgApplicationCatalogTest, theFoldersAreReadInOrderAndTheFirstFileOfAnIdWins) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString user = root.filePath(QStringLiteral("home/.local/share"));
    const QString system = root.filePath(QStringLiteral("usr/share"));
    write(user + QStringLiteral("/applications/editor.desktop"),
          "[Desktop Entry]\nType=Application\nName=Mein Editor\nIcon=editor\n");
    write(system + QStringLiteral("/applications/editor.desktop"),
          "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\n");
    // A user's hidden entry hides the system's.
    write(user + QStringLiteral("/applications/werbung.desktop"),
          "[Desktop Entry]\nType=Application\nName=Werbung\nHidden=true\n");
    write(system + QStringLiteral("/applications/werbung.desktop"),
          "[Desktop Entry]\nType=Application\nName=Werbung\n");
    write(system + QStringLiteral("/applications/kde/kate.desktop"),
          "[Desktop Entry]\nType=Application\nName=Kate\n");
    write(system + QStringLiteral("/applications/browser.desktop"),
          "[Desktop Entry]\nType=Application\nName=browser\nStartupWMClass=Firefox\n");
    write(system + QStringLiteral("/applications/notes.txt"), "not an entry");

    const XdgApplicationCatalog catalog({user, system, root.filePath(QStringLiteral("missing"))},
                                        QStringLiteral("de"));
    const QList<InstalledApplication> expected = {
        {QStringLiteral("browser"), QStringLiteral("Firefox"), QString()},
        {QStringLiteral("Kate"), QStringLiteral("kde-kate"), QString()},
        {QStringLiteral("Mein Editor"), QStringLiteral("editor"), QStringLiteral("editor")},
    };
    EXPECT_EQ(catalog.installedApplications(), expected);
}

}  // namespace
