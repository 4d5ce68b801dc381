#include "AppLanguage.h"
#include "FakeSettingsBackend.h"

#include <gtest/gtest.h>

namespace {

class Localized : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsBackend::setStandard(&settings);
        AppLanguages::setTranslationFolder(QString());
    }
    void TearDown() override {
        SettingsBackend::setStandard(nullptr);
        AppLanguages::setTranslationFolder(QString());
    }
    void setLanguage(const QString& raw) { settings.setValue(QStringLiteral("appLanguage"), raw); }

    FakeSettingsBackend settings;
};

}  // namespace

TEST(AppLanguageRawValue, IsExactAndCaseSensitive) {
    EXPECT_EQ(AppLanguages::fromRawValue(u"de"), AppLanguage::german);
    EXPECT_EQ(AppLanguages::fromRawValue(u"en"), AppLanguage::english);
    for (const char16_t* raw : {u"EN", u"De", u"en ", u"en-US", u"fr", u""}) {
        EXPECT_EQ(AppLanguages::fromRawValue(raw), std::nullopt) << QString::fromUtf16(raw).toStdString();
    }
    for (AppLanguage language : kAllAppLanguages) {
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
    }
}

TEST_F(Localized, AbsentSettingGivesGerman) {
    EXPECT_EQ(AppLanguages::current(), AppLanguage::german);
    EXPECT_EQ(localized(QStringLiteral("Heute")), QStringLiteral("Heute"));
}

TEST_F(Localized, NoSettingsBackendGivesGerman) {
    SettingsBackend::setStandard(nullptr);
    EXPECT_EQ(AppLanguages::current(), AppLanguage::german);
    EXPECT_EQ(localized(QStringLiteral("Heute")), QStringLiteral("Heute"));
}

TEST_F(Localized, OnlyExactEnSelectsEnglish) {
    struct Case {
        QString setting;
        QString expected;
    };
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
    // A number under the key is not a language code.
    settings.setValue(QStringLiteral("appLanguage"), QVariant::fromValue<qint64>(1));
    EXPECT_EQ(AppLanguages::current(), AppLanguage::german);
}

TEST_F(Localized, EnglishWithoutEntryGivesKey) {
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(localized(QStringLiteral("Kein solcher Text")), QStringLiteral("Kein solcher Text"));
}

TEST_F(Localized, ExplicitLanguageOverridesSetting) {
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::german), QStringLiteral("Heute"));
    setLanguage(QStringLiteral("de"));
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::english), QStringLiteral("Today"));
}

TEST_F(Localized, MissingTranslationFolderGivesKey) {
    AppLanguages::setTranslationFolder(QStringLiteral("/nonexistent/tavrin-i18n"));
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::english), QStringLiteral("Heute"));
    AppLanguages::setTranslationFolder(QString());
    EXPECT_EQ(localized(QStringLiteral("Heute"), AppLanguage::english), QStringLiteral("Today"));
}

TEST_F(Localized, TableNameSelectsContext) {
    AppLanguages::setTranslationFolder(QStringLiteral(TEST_I18N_DIR));
    const QString key = QStringLiteral("Hallo");
    EXPECT_EQ(localized(key, AppLanguage::english), QStringLiteral("Hello"));
    EXPECT_EQ(localized(key, AppLanguage::english, QStringLiteral("Localizable")), QStringLiteral("Hello"));
    EXPECT_EQ(localized(key, AppLanguage::english, QStringLiteral("Prompts")), QStringLiteral("Hi there"));
    EXPECT_EQ(localized(key, AppLanguage::english, QStringLiteral("NoSuchTable")), key);
    EXPECT_EQ(localized(key, AppLanguage::german, QStringLiteral("Prompts")), key);
}
