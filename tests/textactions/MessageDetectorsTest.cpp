/*
 * Checks the heuristics that classify text as an e-mail or as code, and that read the greeted
 * person and the signer out of a message. Three sample mails are shared between the tables and the
 * single tests, so a change to one of them affects several expectations. Many rows sit on either
 * side of a limit, such as a text length or a distance from the start or end, and build their
 * input to an exact length.
 */
#include "MessageDetectors.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace MessageDetectors;

namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The name follows the closing directly, with a job title and a phone number after it, so the
// signer must come from the first of these lines.
const char* kGermanMail =
    "Hallo Anna,\n"
    "\n"
    "vielen Dank für die Unterlagen. Ich habe sie gelesen und melde mich bis Freitag mit den\n"
    "Änderungen zur Offerte.\n"
    "\n"
    "Viele Grüße\n"
    "Thomas Keller\n"
    "Projektleiter\n"
    "+41 44 123 45 67\n";

// Here an address stands between closing and name, so the search for the signer has to pass over a
// line that cannot be a name.
const char* kEnglishMail =
    "Dear Mr Smith,\n"
    "\n"
    "thank you for your quick reply. Attached you will find the signed contract and the\n"
    "invoice for March.\n"
    "\n"
    "Kind regards,\n"
    "jane.doe@example.com\n"
    "Jane Doe\n";

// This one has no closing; header lines and a greeting have to be enough for an e-mail.
const char* kForwardedMail =
    "Von: Peter Muster <peter@example.ch>\n"
    "Gesendet: Dienstag, 12. März 2024 10:30\n"
    "Betreff: Offerte Umbau\n"
    "\n"
    "Guten Tag Frau Meier\n"
    "\n"
    "Anbei die gewünschte Offerte.\n";

struct EmailCase {
    const char* name;
    QString text;
    bool expected;
};

// Fills up with x to an exact total length. The length must not be below that of the text, as the
// difference is used as a count.
QString padded(const QString& text, qsizetype length) {
    return text + QString(length - text.size(), u'x');
}

class LooksLikeEmail : public testing::TestWithParam<EmailCase> {};

TEST_P(LooksLikeEmail, Table) {
    EXPECT_EQ(looksLikeEmail(GetParam().text), GetParam().expected) << GetParam().name;
}

// The closing with its line feed has 12 characters, so padding to 68 gives 80 and padding to 69
// gives 81; only the longer text may count, although the shorter one has a header line as well. A
// greeting alone is not enough, and a closing followed by 400 other characters is out of reach.
INSTANTIATE_TEST_SUITE_P(
    MessageDetectors, LooksLikeEmail,
    testing::Values(
        EmailCase{"german_greeting_and_closing", q(kGermanMail), true},
        EmailCase{"english_greeting_and_closing", q(kEnglishMail), true},
        EmailCase{"forwarded_headers_and_greeting", q(kForwardedMail), true},
        EmailCase{"eighty_characters_never",
                  padded(q("Hallo Anna\nVon: x\n"), 68) + q("\nViele Grüße"), false},
        EmailCase{"eighty_one_characters",
                  padded(q("Hallo Anna\n"), 69) + q("\nViele Grüße"), true},
        EmailCase{"greeting_alone_scores_one", padded(q("Hallo Anna, wie geht es dir? "), 200), false},
        EmailCase{"hallo_with_comma_is_no_opener",
                  padded(q("Hallo, kurze Frage: "), 150) + q("\nViele Grüße\nAnna"), false},
        EmailCase{"closing_beyond_last_300_characters",
                  q("Hallo Anna\n") + q("Viele Grüße\n") + QString(400, u'x'), false},
        EmailCase{"upper_case_text_is_lowercased",
                  padded(q("HALLO ANNA\n"), 120) + q("\nBEST REGARDS"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty optional means that no name may be reported; the two names are judged independently.
struct NameCase {
    const char* name;
    QString text;
    std::optional<QString> signer;
    std::optional<QString> greeted;
};

class NameFromGreeting : public testing::TestWithParam<NameCase> {};

TEST_P(NameFromGreeting, Table) {
    const auto& c = GetParam();
    const GreetingNames names = nameFromGreeting(c.text);
    // The placeholder makes a missing name readable in a failure message.
    EXPECT_EQ(names.greeted.value_or(QStringLiteral("<none>")), c.greeted.value_or(QStringLiteral("<none>")));
    EXPECT_EQ(names.signer.value_or(QStringLiteral("<none>")), c.signer.value_or(QStringLiteral("<none>")));
}

const std::optional<QString> kNone;

// The closing is searched only near the end: with "Anna" and seven numbers below it, it is the
// ninth line from the bottom and is missed. The search stops at the lowest closing, so "PS: beste
// grüße" followed by "siehe unten" hides the valid signature above. Lines with an address or a
// number are skipped on the way to the name. Greeted names keep a title such as "Frau", but a
// lower-case word inside or a line of eight words yields no name.
INSTANTIATE_TEST_SUITE_P(
    MessageDetectors, NameFromGreeting,
    testing::Values(
        NameCase{"german_mail", q(kGermanMail), q("Thomas Keller"), q("Anna")},
        NameCase{"english_mail_skips_address_line", q(kEnglishMail), q("Jane Doe"), q("Mr Smith")},
        NameCase{"title_stays_with_name", q("Sehr geehrte Frau Müller,\nText"), kNone, q("Frau Müller")},
        NameCase{"leading_blank_lines_and_indent", q("\n\n   Hallo Anna, wie geht's?\nText"), kNone, q("Anna")},
        NameCase{"capital_moin_is_no_opener", q("Moin Peter\nText"), kNone, kNone},
        NameCase{"lower_case_moin_opens", q("moin Peter\nText"), kNone, q("Peter")},
        NameCase{"eight_words_greet_no_one", q("Hallo Anna und alle anderen hier im Team\nText"), kNone, kNone},
        NameCase{"lower_case_word_inside_name", q("Liebe Frau van Gogh\nText"), kNone, kNone},
        NameCase{"line_starting_with_comma", q(",hallo Eva\nText"), kNone, q("Eva")},
        NameCase{"swiss_greeting_is_not_part_of_name", q("Grüezi Herr Brunner!\nText"), kNone, q("Herr Brunner")},
        NameCase{"hello_is_not_part_of_name", q("Hello Anna,\nText"), kNone, q("Anna")},
        NameCase{"crlf_lines", q("Hallo Anna,\r\nText\r\nLiebe Grüße\r\nBea\r\n"), q("Bea"), q("Anna")},
        NameCase{"closing_in_last_line", q("Hallo Anna\nText\nViele Grüße"), kNone, q("Anna")},
        NameCase{"number_line_skipped", q("Text\nBeste Grüße\nTel. 044 123 45 67\nMax Frei"), q("Max Frei"), kNone},
        NameCase{"closing_more_than_eight_lines_up",
                 q("Text\nViele Grüße\nAnna\n1\n2\n3\n4\n5\n6\n7"), kNone, kNone},
        NameCase{"folgende_counts_as_closing", q("Text\nfolgende Punkte\nOtto Weber"), q("Otto Weber"), kNone},
        NameCase{"only_lowest_closing_is_tried",
                 q("Text\nViele Grüße\nAnna\nPS: beste grüße an alle\nsiehe unten"), kNone, kNone},
        NameCase{"signer_of_five_words_rejected",
                 q("Text\nKind regards\nJohn Ronald Reuel Tolkien Jr"), kNone, kNone},
        NameCase{"english_mail_signed_with_thanks",
                 q("Hi Sarah,\n\ncould you send me the slides?\n\nThanks,\nTom Baker"), q("Tom Baker"),
                 q("Sarah")},
        NameCase{"empty_text", QString(), kNone, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole phrase must fit: 288 + 9 characters end at 297 and are found, 292 + 9 end at 301 and
// are not.
TEST(HasGreetingNearStart, OnlyWithinTheFirst300Characters) {
    EXPECT_TRUE(hasGreetingNearStart(q("SEHR GEEHRTE Damen und Herren")));
    EXPECT_TRUE(hasGreetingNearStart(q("Re: Offerte\n\nGuten Tag Herr Keller")));
    EXPECT_TRUE(hasGreetingNearStart(q(kEnglishMail)));
    EXPECT_FALSE(hasGreetingNearStart(q(kGermanMail)));  // "Hallo" is not one of the three
    EXPECT_TRUE(hasGreetingNearStart(QString(288, u'x') + q("guten tag")));
    EXPECT_FALSE(hasGreetingNearStart(QString(292, u'x') + q("guten tag")));
    // Characters, not code units: 150 emoji with skin tone are 600 code units.
    QString emoji;
    // Thumb and skin tone are two scalars of two code units each but form one character, so the
    // greeting below starts at character 151, well inside the limit.
    for (int i = 0; i < 150; ++i) emoji += q("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");
    EXPECT_TRUE(hasGreetingNearStart(emoji + q("dear ")));
}

// A marker needs its context: "$ make" at the start counts but "5 $," does not, "git push" counts
// but "github" does not, and a colon followed by indented lines is no code by itself. The last two
// checks put the brace at character 400, still seen, and at 401, too late.
TEST(LooksLikeCode, MarkersWithinTheFirst400Characters) {
    EXPECT_TRUE(looksLikeCode(q("int main() { return 0; }")));
    EXPECT_TRUE(looksLikeCode(q("$ make test")));
    EXPECT_TRUE(looksLikeCode(q("<p>Hallo</p>")));
    EXPECT_TRUE(looksLikeCode(q("def f():\n    return 1")));
    EXPECT_TRUE(looksLikeCode(q("git push origin main")));
    EXPECT_TRUE(looksLikeCode(q("#!/bin/sh\necho hi")));
    EXPECT_FALSE(looksLikeCode(q("Kosten: 5 $, Termin morgen")));
    EXPECT_FALSE(looksLikeCode(q("github ist eine Plattform")));
    EXPECT_FALSE(looksLikeCode(q("Einkaufsliste:\n   Milch\n\tBrot")));
    EXPECT_FALSE(looksLikeCode(q(kGermanMail)));
    EXPECT_TRUE(looksLikeCode(QString(399, u'x') + u'{'));
    EXPECT_FALSE(looksLikeCode(QString(400, u'x') + u'{'));
}

}  // namespace
