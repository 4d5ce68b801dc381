#include <AIError.h>
#include <AppLanguage.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("AIErrorTest"));

class AIErrorTest : public ::testing::Test {
protected:
    void TearDown() override { AppLanguages::setSettingReader({}); }
    static void useLanguage(const char* raw) {
        const QString value = QString::fromUtf8(raw);
        AppLanguages::setSettingReader([value] { return value; });
    }
};

TEST_F(AIErrorTest, describesEachCaseInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        AIError error;
        const char* description;
    };
    const Case cases[] = {
        {"de", AIError::httpError(401, QStringLiteral("invalid x-api-key")),
         "API-Fehler 401: invalid x-api-key"},
        {"de", AIError::httpError(12345, QStringLiteral("%1 stays")), "API-Fehler 12345: %1 stays"},
        {"de", AIError::providerUnavailable(QStringLiteral("Nicht bereit.")), "Nicht bereit."},
        {"de", AIError::noModelSelected(),
         "Kein Modell geladen – lade in den Einstellungen → KI ein Modell herunter."},
        {"de", AIError::missingAPIKey(), "Kein API-Key hinterlegt (Einstellungen → KI)."},
        {"de", AIError::cancelled(), "Abgebrochen."},
        {"en", AIError::httpError(401, QStringLiteral("invalid x-api-key")),
         "API error 401: invalid x-api-key"},
        {"en", AIError::missingAPIKey(), "No API key stored (Settings → AI)."},
        {"en", AIError::cancelled(), "Cancelled."},
    };
    for (const Case& c : cases) {
        useLanguage(c.language);
        // The description is fixed when the error is made; remake it in the language.
        const AIError error = [&] {
            switch (c.error.kind()) {
            case AIError::Kind::httpError:
                return AIError::httpError(c.error.statusCode(), c.error.message());
            case AIError::Kind::noModelSelected: return AIError::noModelSelected();
            case AIError::Kind::missingAPIKey: return AIError::missingAPIKey();
            case AIError::Kind::cancelled: return AIError::cancelled();
            default: return c.error;
            }
        }();
        EXPECT_EQ(error.description(), QString::fromUtf8(c.description)) << c.description;
    }
}

TEST_F(AIErrorTest, keepsItsPayload) {
    const AIError error = AIError::httpError(429, QStringLiteral("rate limited"));
    EXPECT_EQ(error.kind(), AIError::Kind::httpError);
    EXPECT_EQ(error.statusCode(), 429);
    EXPECT_EQ(error.message(), QStringLiteral("rate limited"));
    EXPECT_STREQ(error.what(), "API-Fehler 429: rate limited");
}

}  // namespace
