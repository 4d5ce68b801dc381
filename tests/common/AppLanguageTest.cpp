/*
 * Checks how the interface language is chosen from a raw setting and how German source texts,
 * which double as lookup keys, turn into English ones. The fixture installs a reader that shares
 * one string with the test, so writing to that string changes the language seen by the next
 * lookup. Reader and translation folder live outside the fixture and would outlast a test, which
 * is why both are reset before and after each fixture test. Plain texts go through localized and
 * texts with singular and plural forms through localizedCount, with the language either passed in
 * or taken from the setting.
 */
#include "AppLanguage.h"
#include "LocalizedCount.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The language setting as its owner would hand it in: read afresh at every call.
class Localized : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda owns a copy of the shared pointer instead of capturing the fixture, so it
        // sees later writes by setLanguage and keeps the string alive for as long as the reader
        // stays installed.
        AppLanguages::setSettingReader([stored = stored] { return *stored; });
        // A null folder means the default translations: MissingTranslationFolderGivesKey finds
        // "Today" again after this same call.
        AppLanguages::setTranslationFolder(QString());
    }
    void TearDown() override {
        // Without this reset the next test in the process would still read the language this one
        // stored.
        AppLanguages::setSettingReader(nullptr);
        AppLanguages::setTranslationFolder(QString());
    }
    // Writes into the shared string. Replacing the pointer instead would leave the installed
    // reader on the old string.
    void setLanguage(const QString& raw) { *stored = raw; }

    // Starts as a null string, which is how these tests express a setting that was never stored.
    std::shared_ptr<QString> stored = std::make_shared<QString>();
};

}  // namespace

TEST(AppLanguageRawValue, IsExactAndCaseSensitive) {
    EXPECT_EQ(AppLanguages::fromRawValue(u"de"), AppLanguage::german);
    EXPECT_EQ(AppLanguages::fromRawValue(u"en"), AppLanguage::english);
    // Near misses are refused rather than normalised: other case, a trailing blank, a region
    // suffix, an unknown language and the empty string.
    for (const char16_t* raw : {u"EN", u"De", u"en ", u"en-US", u"fr", u""}) {
        EXPECT_EQ(AppLanguages::fromRawValue(raw), std::nullopt) << QString::fromUtf16(raw).toStdString();
    }
    // The round trip catches a language added to the list whose raw value is not read back.
    for (AppLanguage language : kAllAppLanguages) {
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
    }
}

// Nothing is stored here, so the reader returns a null string, which matches no raw value and ends
// in German.
TEST_F(Localized, AbsentSettingGivesGerman) {
    EXPECT_EQ(AppLanguages::current(), AppLanguage::german);
    EXPECT_EQ(localized(QStringLiteral("Heute")), QStringLiteral("Heute"));
}

TEST_F(Localized, NoSettingReaderGivesGerman) {
    // Stored on purpose although nobody reads it: "en" would give English if the old reader were
    // still consulted after the reset.
    setLanguage(QStringLiteral("en"));
    AppLanguages::setSettingReader(nullptr);
    EXPECT_EQ(AppLanguages::current(), AppLanguage::german);
    EXPECT_EQ(localized(QStringLiteral("Heute")), QStringLiteral("Heute"));
}

TEST_F(Localized, OnlyExactEnSelectsEnglish) {
    struct Case {
        QString setting;
        QString expected;
    };
    // German is the fallback for whatever fromRawValue refuses, so "fr" and "en_US" give the same
    // text as "de".
    const std::vector<Case> cases = {
        {QStringLiteral("en"), QStringLiteral("Today")},
        {QStringLiteral("EN"), QStringLiteral("Heute")},
        {QStringLiteral("en_US"), QStringLiteral("Heute")},
        {QStringLiteral("fr"), QStringLiteral("Heute")},
        {QStringLiteral("de"), QStringLiteral("Heute")},
    };
    for (const auto& c : cases) {
        setLanguage(c.setting);
        EXPECT_EQ(localized(QStringLiteral("Heute")), c.expected) << c.setting.toStdString();
    }
}

TEST_F(Localized, EnglishWithoutEntryGivesKey) {
    setLanguage(QStringLiteral("en"));
    // A missing entry shows the German key instead of an empty text.
    EXPECT_EQ(localized(QStringLiteral("Kein solcher Text")), QStringLiteral("Kein solcher Text"));
}

// Both directions are needed: a lookup that ignored its argument would pass one of them if the
// setting happened to agree.
TEST_F(Localized, ExplicitLanguageOverridesSetting) {
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::german), QStringLiteral("Heute"));
    setLanguage(QStringLiteral("de"));
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::english), QStringLiteral("Today"));
}

TEST_F(Localized, MissingTranslationFolderGivesKey) {
    // The folder may change at run time and has to take effect at the next lookup. Translations
    // found in one folder must not answer for another, and going back to the default must find
    // them again.
    AppLanguages::setTranslationFolder(QStringLiteral("/nonexistent/tavrin-i18n"));
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::english), QStringLiteral("Heute"));
    AppLanguages::setTranslationFolder(QString());
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::english), QStringLiteral("Today"));
}

TEST_F(Localized, TableNameSelectsContext) {
    // The test folder has its own translations, in which "Hallo" stands in two tables with
    // different English texts. QStringLiteral needs TEST_I18N_DIR to be a string literal.
    AppLanguages::setTranslationFolder(QStringLiteral(TEST_I18N_DIR));
    const QString key = QStringLiteral("Hallo");
    EXPECT_EQ(localized(key, AppLanguage::english), QStringLiteral("Hello"));
    // Same answer as without a table name, so "Localizable" is the table used by default.
    EXPECT_EQ(localized(key, AppLanguage::english, QStringLiteral("Localizable")), QStringLiteral("Hello"));
    EXPECT_EQ(localized(key, AppLanguage::english, QStringLiteral("Prompts")), QStringLiteral("Hi there"));
    // An unknown table does not fall back to the default one, which would have given "Hello".
    EXPECT_EQ(localized(key, AppLanguage::english, QStringLiteral("NoSuchTable")), key);
    EXPECT_EQ(localized(key, AppLanguage::german, QStringLiteral("Prompts")), key);
}

// Every counted text the program shows, at 0, 1 and 2 in both languages: one takes the
// singular, zero and more the plural.
TEST_F(Localized, CountedTextsTakeSingularForOneAndPluralOtherwise) {
    // German needs stored forms as well, since the key is not always its own plural: "%1
    // Snippet(s) werden mitgegeben" becomes "%1 Snippet wird mitgegeben" for 1 and "%1 Snippets
    // werden mitgegeben" for 0 or 2.
    struct Case {
        const char* key;
        const char* germanOne;
        const char* germanMany;
        const char* englishOne;
        const char* englishMany;
    };
    const std::vector<Case> cases = {
        {"%1 Kopien nie gespeichert", "%1 Kopie nie gespeichert", "%1 Kopien nie gespeichert",
         "%1 copy never stored", "%1 copies never stored"},
        {"%1 Items im Verlauf · %2 in Boards", "%1 Item im Verlauf · %2 in Boards",
         "%1 Items im Verlauf · %2 in Boards", "%1 item in history · %2 in boards",
         "%1 items in history · %2 in boards"},
        {"%1 Secrets mit Auto-Verfall", "%1 Secret mit Auto-Verfall", "%1 Secrets mit Auto-Verfall",
         "%1 secret with auto-expiry", "%1 secrets with auto-expiry"},
        {"%1 Duplikate entfernt.", "%1 Duplikat entfernt.", "%1 Duplikate entfernt.",
         "%1 duplicate removed.", "%1 duplicates removed."},
        {"%1 Verlaufs-Items", "%1 Verlaufs-Item", "%1 Verlaufs-Items", "%1 history item",
         "%1 history items"},
        {"%1 Boards", "%1 Board", "%1 Boards", "%1 board", "%1 boards"},
        {"%1 beschädigte Inhalte konnten nicht gesichert werden.",
         "%1 beschädigter Inhalt konnte nicht gesichert werden.",
         "%1 beschädigte Inhalte konnten nicht gesichert werden.",
         "%1 damaged item could not be backed up.", "%1 damaged items could not be backed up."},
        {"✓ Verbunden – %1 Modelle verfügbar", "✓ Verbunden – %1 Modell verfügbar",
         "✓ Verbunden – %1 Modelle verfügbar", "✓ Connected – %1 model available",
         "✓ Connected – %1 models available"},
        {"%1 abgelaufene Items gelöscht", "%1 abgelaufenes Item gelöscht",
         "%1 abgelaufene Items gelöscht", "%1 expired item deleted", "%1 expired items deleted"},
        {"%1 Snippet(s) werden mitgegeben", "%1 Snippet wird mitgegeben",
         "%1 Snippets werden mitgegeben", "%1 snippet included", "%1 snippets included"},
        {"Stapel: %1 Item(s) übrig – Strg+V fügt das nächste ein",
         "Stapel: %1 Item übrig – Strg+V fügt das nächste ein",
         "Stapel: %1 Items übrig – Strg+V fügt das nächste ein",
         "Stack: %1 item left – Ctrl+V pastes the next one",
         "Stack: %1 items left – Ctrl+V pastes the next one"},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf8(c.key);
        for (qint64 count : {0, 1, 2}) {
            const bool one = count == 1;
            // The expected texts still hold "%1": the count only picks the form and is not filled
            // in. Where a text also has "%2", the form follows the one count that is passed.
            EXPECT_EQ(localizedCount(key, count, AppLanguage::german),
                      QString::fromUtf8(one ? c.germanOne : c.germanMany))
                << c.key << " " << count;
            EXPECT_EQ(localizedCount(key, count, AppLanguage::english),
                      QString::fromUtf8(one ? c.englishOne : c.englishMany))
                << c.key << " " << count;
        }
    }
}

TEST_F(Localized, CountedTextFollowsTheSettingAndFallsBackToTheKey) {
    const QString key = QStringLiteral("%1 Kopien nie gespeichert");
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(localizedCount(key, 1), QStringLiteral("%1 copy never stored"));
    setLanguage(QStringLiteral("de"));
    EXPECT_EQ(localizedCount(key, 1), QStringLiteral("%1 Kopie nie gespeichert"));
    // No forms on record: the key as it stands, in both languages.
    EXPECT_EQ(localizedCount(QStringLiteral("%1 ohne Formen"), 1), QStringLiteral("%1 ohne Formen"));
    EXPECT_EQ(localizedCount(QStringLiteral("%1 ohne Formen"), 1, AppLanguage::english),
              QStringLiteral("%1 ohne Formen"));
    // Texts without forms are still found by the counted lookup, whatever the count.
    for (qint64 count : {0, 1, 2, 7}) {
        // The counts reach past 2 to show that a text with a single translation ignores the
        // number.
        EXPECT_EQ(localizedCount(QStringLiteral("Heute"), count, AppLanguage::english),
                  QStringLiteral("Today"));
    }
}
