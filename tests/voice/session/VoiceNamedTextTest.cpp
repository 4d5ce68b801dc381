// What a named text picked by voice becomes: pasted at once or shown for editing, and when the
// recipient of the clipboard and the latest copies is asked for at all.
#include <VoiceNamedText.h>

#include <QDateTime>
#include <gtest/gtest.h>

#include <vector>

// Runs template strings through VoiceNamedText::present and checks whether each is pasted or
// previewed, what text comes out and whether a recipient was looked up. The recipient is handed
// over as a callback, so the test can count its calls; clock and clipboard are constants. A second
// table checks needsRecipient, which decides by the template alone. PrintTo stands in the global
// namespace beside QString so that GoogleTest finds it by argument lookup and prints readable text
// when a check fails.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using Kind = VoiceNamedText::Presentation::Kind;

// No expected text below contains a date; the fixed UTC moment keeps the input equal on every run
// and in every time zone.
const QDateTime kNow = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
const QString kClipboard = QStringLiteral("aus der Zwischenablage");

// An empty optional means that this part of the recipient was not detected. The language is fixed
// to German, which is why the full salutation comes out as "Sehr geehrter Herr Keller".
RecipientGuess guess(std::optional<SalutationGender> gender, std::optional<QString> first,
                     std::optional<QString> last) {
    RecipientGuess g;
    g.gender = gender;
    g.firstName = std::move(first);
    g.lastName = std::move(last);
    g.language = SalutationLanguage::german;
    return g;
}

TEST(VoiceNamedTextTest, PastesAtOnceOrPreviewsAsTheTemplateAsks) {
    struct Case {
        const char* name;
        QString content;
        RecipientGuess detected;
        Kind kind;
        // A field left for the user keeps its braces in this text, while a first name that was not
        // guessed leaves nothing behind: "Hallo {{vorname}}" becomes "Hallo " with its trailing
        // space.
        QString text;
        // Whether the clipboard and the history had to be read for a recipient.
        bool asksForRecipient;
    };
    const RecipientGuess nobody;
    const RecipientGuess herrKeller = guess(SalutationGender::male, QStringLiteral("Marc"),
                                            QStringLiteral("Keller"));
    const RecipientGuess onlyGender = guess(SalutationGender::female, std::nullopt, std::nullopt);
    // One field without a value is enough for a preview. In "{{anrede}}, Projekt {{projekt}}" the
    // salutation is filled from the guess, yet the text is previewed because "projekt" stays open.
    const std::vector<Case> cases = {
        {"plain text", QStringLiteral("Bahnhofstrasse 1, 8001 Zürich"), herrKeller, Kind::paste,
         QStringLiteral("Bahnhofstrasse 1, 8001 Zürich"), false},
        {"single braces are the paste's", QStringLiteral("Stand {datum}"), herrKeller,
         Kind::paste, QStringLiteral("Stand {datum}"), false},
        {"built-in field only", QStringLiteral("Notiz: {{zwischenablage}}"), herrKeller,
         Kind::paste, QStringLiteral("Notiz: aus der Zwischenablage"), false},
        {"salutation filled from the guess", QStringLiteral("{{anrede}},\nanbei die Offerte."),
         herrKeller, Kind::paste, QStringLiteral("Sehr geehrter Herr Keller,\nanbei die Offerte."),
         true},
        {"gender switch filled from the guess",
         QStringLiteral("{{g:Lieber|Liebe}} {{vorname}}"), herrKeller, Kind::paste,
         QStringLiteral("Lieber Marc"), true},
        {"first name that cannot be guessed", QStringLiteral("Hallo {{vorname}}"), onlyGender,
         Kind::preview, QStringLiteral("Hallo "), true},
        {"gender that cannot be guessed renders neutral",
         QStringLiteral("{{g:Lieber|Liebe|Hallo}} {{vorname}}"),
         guess(std::nullopt, QStringLiteral("Kim"), std::nullopt), Kind::preview,
         QStringLiteral("Hallo Kim"), true},
        {"nobody found", QStringLiteral("{{anrede}}"), nobody, Kind::preview,
         QStringLiteral("Guten Tag"), true},
        {"field the user must fill", QStringLiteral("Projekt {{projekt}} startet"), herrKeller,
         Kind::preview, QStringLiteral("Projekt {{projekt}} startet"), false},
        {"user field beside a recipient the guess fills",
         QStringLiteral("{{anrede}}, Projekt {{projekt}}"), herrKeller, Kind::preview,
         QStringLiteral("Sehr geehrter Herr Keller, Projekt {{projekt}}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const VoiceNamedText::Presentation shown = VoiceNamedText::present(
            c.content,
            [&] {
                // Counting here catches a lookup that was not needed as well as a repeated one:
                // "{{g:Lieber|Liebe}} {{vorname}}" has two recipient fields but may ask only once.
                ++asked;
                return c.detected;
            },
            SalutationForms{}, kNow, kClipboard);
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(asked, c.asksForRecipient ? 1 : 0);
    }
}

TEST(VoiceNamedTextTest, RecipientTemplatesNeedDoubleBracesAndARecipientField) {
    struct Case {
        QString content;
        bool needs;
    };
    // Both conditions must hold: "{anrede}" names a recipient field in single braces, and
    // "{{datum}} {{projekt}}" has double braces without one. "{{Vorname}}" shows that a capital
    // letter does not hide the field.
    const std::vector<Case> cases = {
        {QStringLiteral("Hallo vorname"), false},
        {QStringLiteral("{anrede}"), false},
        {QStringLiteral("{{datum}} {{projekt}}"), false},
        {QStringLiteral("{{Vorname}}"), true},
        {QStringLiteral("{{nachname}}"), true},
        {QStringLiteral("{{anrede-locker-en}}"), true},
        {QStringLiteral("{{g:er|sie}}"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VoiceNamedText::needsRecipient(c.content), c.needs) << c.content.toStdString();
    }
}

}  // namespace
