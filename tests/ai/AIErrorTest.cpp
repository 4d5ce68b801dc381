/*
 * Pins down the exact texts of AIError in German and English, and the payload an error carries. A
 * table pairs a language and an error with the expected description; for each row the language is
 * switched, the error is made again and its text compared. The language comes from a reader
 * installed in AppLanguages, state that outlasts a test and is therefore reset after each one.
 */
#include <AIError.h>
#include <AppLanguage.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("AIErrorTest"));

class AIErrorTest : public ::testing::Test {
protected:
    void TearDown() override { AppLanguages::setSettingReader({}); }
    static void useLanguage(const char* raw) {
        const QString value = QString::fromUtf8(raw);
        // Captures the converted string by value, because the reader is called after this function
        // has returned.
        AppLanguages::setSettingReader([value] { return value; });
    }
};

TEST_F(AIErrorTest, describesEachCaseInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        AIError error;
        const char* description;
    };
    // These errors are built before the loop picks a language, so most rows only lend their kind,
    // status and message to the remade error. The message "%1 stays" checks that a placeholder in
    // a service's text is not filled in: the status 12345 must appear once, in front. Statuses
    // 418, 599 and 304 stand for codes without a text of their own: a rejected request, a failure
    // at the service and an unexpected answer.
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
        // Without a message of the service, what the status means stands in its place.
        {"de", AIError::httpError(401, {}),
         "API-Fehler 401: Der API-Key wurde abgelehnt – prüfe ihn in den Einstellungen → KI."},
        {"en", AIError::httpError(401, {}),
         "API error 401: The API key was rejected – check it in Settings → AI."},
        {"de", AIError::httpError(402, {}),
         "API-Fehler 402: Das Guthaben beim Dienst reicht nicht aus."},
        {"en", AIError::httpError(402, {}), "API error 402: Not enough credit with the service."},
        {"de", AIError::httpError(408, {}),
         "API-Fehler 408: Der Dienst hat nicht rechtzeitig geantwortet."},
        {"en", AIError::httpError(504, {}),
         "API error 504: The service did not answer in time."},
        {"de", AIError::httpError(413, {}),
         "API-Fehler 413: Die Anfrage ist für den Dienst zu groß."},
        {"en", AIError::httpError(413, {}),
         "API error 413: The request is too large for the service."},
        {"de", AIError::httpError(418, {}),
         "API-Fehler 418: Der Dienst hat die Anfrage abgelehnt."},
        {"en", AIError::httpError(418, {}), "API error 418: The service rejected the request."},
        {"de", AIError::httpError(599, {}),
         "API-Fehler 599: Fehler beim Dienst – versuche es später noch einmal."},
        // An error event inside an accepted answer: no status.
        {"de", AIError::httpError(200, {}), "Der Dienst hat die Antwort mit einem Fehler beendet."},
        {"en", AIError::httpError(200, {}), "The service ended the answer with an error."},
        {"de", AIError::httpError(200, QStringLiteral("Overloaded")), "Fehler des Dienstes: Overloaded"},
        {"de", AIError::httpError(304, {}), "API-Fehler 304: Unerwartete Antwort des Dienstes."},
        {"en", AIError::httpError(304, {}), "API error 304: Unexpected answer from the service."},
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
            // In this table only providerUnavailable gets here; its description is the given
            // message, the same in either language. A row of another kind whose text depends on
            // the language needs its own case above, or it keeps the text from when the table was
            // built.
            default: return c.error;
            }
        }();
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
        // text tells which row failed.
        EXPECT_EQ(error.description(), QString::fromUtf8(c.description)) << c.description;
    }
}

TEST_F(AIErrorTest, keepsItsPayload) {
    const AIError error = AIError::httpError(429, QStringLiteral("rate limited"));
    EXPECT_EQ(error.kind(), AIError::Kind::httpError);
    EXPECT_EQ(error.statusCode(), 429);
    EXPECT_EQ(error.message(), QStringLiteral("rate limited"));
    // No language is chosen in this test, so German is expected without a reader. An "en" reader
    // left over from the table test would give "API error 429: rate limited" instead.
    EXPECT_STREQ(error.what(), "API-Fehler 429: rate limited");
}

}  // namespace
