#include "AppLanguage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The language setting as its owner would hand it in: read afresh at every call.
class Localized : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguages::setSettingReader([stored = stored] { return *stored; });
        AppLanguages::setTranslationFolder(QString());
    }
    void TearDown() override {
        AppLanguages::setSettingReader(nullptr);
        AppLanguages::setTranslationFolder(QString());
    }
    void setLanguage(const QString& raw) { *stored = raw; }

    std::shared_ptr<QString> stored = std::make_shared<QString>();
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

TEST_F(Localized, NoSettingReaderGivesGerman) {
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
