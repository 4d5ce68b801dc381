// The "Über" tab's controller: the version row with its fallbacks, and the licences file read
// from a path (missing, not UTF-8, empty, as written, and the one built into the program).

#include <AboutSettingsController.h>
#include <TavrinVersion.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// GoogleTest looks up PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// QString. The macro opens that namespace when Qt was built with one and expands to nothing
// otherwise. With the overload, a failed comparison prints the text itself instead of its single
// characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

const QString kMissingGerman = QStringLiteral(
    "Die Drittanbieter-Lizenzdatei fehlt. Bitte Tavrin neu installieren oder den Support "
    "kontaktieren.");
const QString kMissingEnglish = QStringLiteral(
    "The third-party license file is missing. Please reinstall Tavrin or contact support.");

// Only a value that holds a text counts. The number 27 as build gives "2.0 (–)", although QVariant
// could convert it. An absent key gives the dash too, while an empty text is taken as it is, so
// two empty ones leave " ()".
TEST(AboutSettingsControllerTest, VersionTextWithItsFallbacks) {
    const QString v = AboutSettingsController::kVersionKey;
    const QString b = AboutSettingsController::kBuildKey;
    struct Row {
        const char* name;
        QVariantMap info;
        const char* expected;
    } const rows[] = {
        {"both", {{v, QStringLiteral("1.4")}, {b, QStringLiteral("27")}}, "1.4 (27)"},
        {"no build", {{v, QStringLiteral("2.0")}}, "2.0 (–)"},
        {"neither", {}, "– (–)"},
        {"build as a number", {{v, QStringLiteral("2.0")}, {b, 27}}, "2.0 (–)"},
        {"version as a number", {{v, 1.4}, {b, QStringLiteral("27")}}, "– (27)"},
        {"version as a list", {{v, QStringList{QStringLiteral("1")}}}, "– (–)"},
        {"empty texts stay", {{v, QString()}, {b, QStringLiteral("")}}, " ()"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected texts are narrow strings holding a UTF-8 dash, so they need fromUtf8;
        // fromLatin1 would turn each dash into three characters.
        EXPECT_EQ(AboutSettingsController::versionText(row.info), QString::fromUtf8(row.expected));
    }
}

TEST(AboutSettingsControllerTest, TheProgramShowsItsGeneratedVersion) {
    const QString version = QString::fromLatin1(TavrinVersion::kVersion);
    const QString build = QString::fromLatin1(TavrinVersion::kBuild);
    // Stops here because an empty generated version could still match an expectation built from
    // the same empty text.
    ASSERT_FALSE(version.isEmpty());
    AboutSettingsController tab;
    // An empty build is expected as the dash here, unlike an empty text handed to the static
    // versionText, which stays empty.
    EXPECT_EQ(tab.versionText(),
              version + QStringLiteral(" (") + (build.isEmpty() ? QStringLiteral("–") : build) +
                  QStringLiteral(")"));
}

class NoticesFileTest : public ::testing::Test {
protected:
    // Returns the same path on each call, so a second call replaces the content. The local QFile
    // closes in its destructor, which flushes the bytes before the caller reads the path. The
    // check is EXPECT because ASSERT needs a function returning void.
    QString write(const QByteArray& bytes) {
        const QString path = folder.filePath(QStringLiteral("ThirdPartyNotices.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(NoticesFileTest, TheFileAsWrittenOrTheMissingFileMessage) {
    struct Row {
        const char* name;
        // An empty QByteArray is a file of zero bytes and has to load as empty text, not as the
        // message.
        std::optional<QByteArray> bytes;  // none: no file
        QString german;
        QString english;
    } const rows[] = {
        {"missing", std::nullopt, kMissingGerman, kMissingEnglish},
        {"not UTF-8", QByteArray("Lizenz \xff\xfe f\xfcr"), kMissingGerman, kMissingEnglish},
        {"cut in a character", QByteArray("Gr\xc3"), kMissingGerman, kMissingEnglish},
        {"empty", QByteArray(), QString(), QString()},
        {"unchanged", QByteArray("  Qt – LGPL\r\n\r\nSQLite \xc2\xa9\n\n"),
         QStringLiteral("  Qt – LGPL\r\n\r\nSQLite ©\n\n"),
         QStringLiteral("  Qt – LGPL\r\n\r\nSQLite ©\n\n")},
    };
    // The byte 0xff never occurs in UTF-8, and 0xc3 begins a two-byte character whose second byte
    // is absent; either one rejects the whole file. The last row would break if the loader trimmed
    // the text or turned \r\n into \n.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts without a file, so one left by an earlier row cannot stand in for the
        // current one.
        QFile::remove(folder.filePath(QStringLiteral("ThirdPartyNotices.txt")));
        const QString path = row.bytes ? write(*row.bytes)
                                       : folder.filePath(QStringLiteral("ThirdPartyNotices.txt"));
        EXPECT_EQ(AboutSettingsController::loadThirdPartyNotices(path, AppLanguage::german),
                  row.german);
        EXPECT_EQ(AboutSettingsController::loadThirdPartyNotices(path, AppLanguage::english),
                  row.english);
    }
    // The path exists, so a loader that tested only for existence would not be enough.
    EXPECT_EQ(AboutSettingsController::loadThirdPartyNotices(folder.path(), AppLanguage::german),
              kMissingGerman)
        << "a folder is no file";
}

TEST_F(NoticesFileTest, OpeningReadsTheFileAgainEachTime) {
    const QString path = write("erste Fassung");
    AboutSettingsController tab(AboutSettingsController::builtInInfo(), path);
    tab.setLanguage(AppLanguage::german);
    QSignalSpy changed(&tab, &AboutSettingsController::changed);
    EXPECT_FALSE(tab.showsThirdPartyNotices());
    tab.showThirdPartyNotices();
    EXPECT_TRUE(tab.showsThirdPartyNotices());
    EXPECT_EQ(tab.notices(), QStringLiteral("erste Fassung"));
    tab.closeThirdPartyNotices();
    EXPECT_FALSE(tab.showsThirdPartyNotices());
    write("zweite Fassung");
    tab.showThirdPartyNotices();
    EXPECT_EQ(tab.notices(), QStringLiteral("zweite Fassung"));
    QFile::remove(path);
    tab.closeThirdPartyNotices();
    tab.setLanguage(AppLanguage::english);
    tab.showThirdPartyNotices();
    EXPECT_EQ(tab.notices(), kMissingEnglish);
    // Three openings and two closings make 5; the language switch between them adds no signal.
    EXPECT_EQ(changed.count(), 5);
}

TEST(AboutSettingsControllerTest, TheBuiltInLicencesAreFoundAndNameEveryLinkedLibrary) {
    const QString text = AboutSettingsController::loadThirdPartyNotices(
        AboutSettingsController::kBuiltInNoticesPath, AppLanguage::german);
    // Without this stop, a failed load would be reported as ten absent names.
    ASSERT_NE(text, kMissingGerman);
    for (const char* component :
         {"Qt 6", "SQLite", "OpenSSL", "libsecret", "Tesseract", "Leptonica",
          "ICU – International Components for Unicode", "nlohmann-json",
          "GNU LESSER GENERAL PUBLIC LICENSE", "Apache License"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(component))) << component;
    }
}

}  // namespace
