// `tavrin` answers its commands with the standard library alone: what the
// dynamic loader brings in for it (ldd, dependencies of dependencies included) holds no Qt, GUI,
// QML, OCR, network, keyring, database or X11 library.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList loadedLibraries(const QString& program) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    EXPECT_TRUE(ldd.waitForFinished(30'000));
    EXPECT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().constData();
    QStringList names;
    const QStringList lines = QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        const QString name = line.trimmed().section(u' ', 0, 0);
        if (!name.isEmpty()) names << name.section(u'/', -1);
    }
    return names;
}

TEST(ClientLibrariesTest, CommandLineClientLoadsNoHeavyLibrary) {
    const QStringList libraries = loadedLibraries(QStringLiteral(TAVRIN_PROGRAM));
    ASSERT_FALSE(libraries.isEmpty());
    const char* const forbidden[] = {
        "libQt6Gui",  "libQt6Widgets", "libQt6Qml",   "libQt6Quick", "libQt6Network",
        "libQt6DBus", "libtesseract",  "liblept",     "libcurl",     "libsecret",
        "libssl",     "libcrypto",     "libsqlite3",  "libX11",      "libxcb",
        "libGL",      "libEGL",        "libfontconfig", "libfreetype", "libQt6Core",
        "libicu",
    };
    for (const QString& library : libraries) {
        for (const char* prefix : forbidden) {
            EXPECT_FALSE(library.startsWith(QLatin1String(prefix)))
                << library.toStdString() << " is loaded by " << TAVRIN_PROGRAM;
        }
    }
    std::printf("the command-line client loads %lld libraries\n",
                static_cast<long long>(libraries.size()));
}

}  // namespace
