/*
 * Checks which personal items PIIMasker reports in a text, under which category and in which
 * order. A table of texts runs through detect() in one parameterised test, and describe() flattens
 * each result into strings so that a single vector comparison covers content, category and order
 * together. Separate tests cover the regular-expression options the patterns rely on, the name
 * search, the uncertain items of findLikely(), the word lists and calls from several threads. The
 * caller passes the recogniser in, which lets table rows replace its phone results while the other
 * entity types still come from EntityFinder.
 */
#include "EntityFinder.h"
#include "PIIMasker.h"

#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using C = PIICategory;

// Reports every occurrence of the given texts as a phone number, as the platform recogniser
// would, so that the digit count of the phone step can be seen on its own.
class PhoneListFinder : public EntityFinder {
public:
    // The base gets the same "CH" argument as the plain EntityFinder used in the other rows, so
    // the two finders differ in their phone results only.
    explicit PhoneListFinder(QStringList phones)
        : EntityFinder(QStringLiteral("CH")), m_phones(std::move(phones)) {}

    // Without the phone flag the request goes to the base unchanged. With it, one entity is added
    // per listed text, at its first position, and a text that does not occur adds none. The added
    // entries follow those of the base, so the returned list is not sorted by position.
    QList<Entity> find(const QString& text, Types types) const override {
        if (!types.testFlag(Type::phoneNumber)) return EntityFinder::find(text, types);
        // The phone flag is cleared before the base is asked. Otherwise phone results of the base
        // would mix with the listed ones, and a row could no longer tell which of them detect()
        // had accepted or dropped.
        QList<Entity> entities = EntityFinder::find(text, types & ~Types(Type::phoneNumber));
        for (const QString& phone : m_phones) {
            // Position and length count UTF-16 units, as QString does. For "123 4567" in "Zimmer
            // 123 4567 bitte" the entity starts at 7 and is 8 long.
            const qsizetype at = text.indexOf(phone);
            if (at >= 0) entities.append({Type::phoneNumber, at, phone.size()});
        }
        return entities;
    }

private:
    QStringList m_phones;
};

// The text must be spelled exactly as it stands in the input, with its blanks and separators,
// because the comparison is made on whole strings.
struct Expected {
    const char* original;
    C category;
};

struct Case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as googletest demands.
    const char* name;
    const char* text;
    bool includeAmounts;
    std::vector<Expected> expected;  // in acceptance order
    // An empty list selects the plain EntityFinder; it does not mean that the recogniser finds no
    // phone.
    std::vector<const char*> phones = {};  // when set, the only phone results of the recogniser
};

// Many rows come in pairs that differ in one detail and so fix a boundary. 4111 1111 1111 1111 has
// the Luhn sum 30, a multiple of ten, and is a card; with 2 as its last digit the sum is 31 and it
// is expected as an idNumber. A full name is followed by its parts, surname first. A text that
// fits two categories is listed once: in "Heimatort: Martin" the address is accepted and no name
// follows.
const Case kCases[] = {
    {"email_with_digits_is_one_email", "Schreib an h.muster19841231@example.ch bitte", true,
     {{"h.muster19841231@example.ch", C::email}}},
    {"phone_of_six_number_characters_is_ignored", "Zimmer 123 456 bitte", true, {},
     {"123 456"}},
    {"phone_of_seven_number_characters_is_a_phone", "Zimmer 123 4567 bitte", true,
     {{"123 4567", C::phone}}, {"123 4567"}},
    {"real_phone_numbers", "Ruf an: 044 668 18 00 oder +41 79 123 45 67.", true,
     {{"044 668 18 00", C::phone}, {"+41 79 123 45 67", C::phone}}},
    {"postal_address", "Bitte an Bahnhofstrasse 12, 8001 Zürich senden.", true,
     {{"Bahnhofstrasse 12, 8001 Zürich", C::address}}},
    {"iban_in_groups_of_four", "IBAN: CH93 0076 2011 6238 5295 7 danke", true,
     {{"CH93 0076 2011 6238 5295 7", C::iban}}},
    {"lower_case_iban_is_no_iban", "iban: ch93 0076 2011 6238 5295 7 danke", true,
     {{"0076 2011 6238 5295 7", C::idNumber}}},
    {"card_passing_luhn", "Karte 4111 1111 1111 1111 gültig", true,
     {{"4111 1111 1111 1111", C::card}}},
    {"card_failing_luhn_is_an_id_number", "Karte 4111 1111 1111 1112 gültig", true,
     {{"4111 1111 1111 1112", C::idNumber}}},
    {"amount_not_looked_for", "Das kostet € 120.00 netto", false, {}},
    {"amount_euro_sign", "Das kostet € 120.00 netto", true, {{"€ 120.00", C::amount}}},
    {"amount_code_before_with_german_separators", "Summe EUR 1.234,50 offen", true,
     {{"EUR 1.234,50", C::amount}}},
    {"amount_apostrophe_thousands_code_after", "Summe 1'234.50 CHF offen", true,
     {{"1'234.50 CHF", C::amount}}},
    {"amount_typographic_apostrophe", "Summe CHF 12’500 offen", true,
     {{"CHF 12’500", C::amount}}},
    {"amount_lower_case_code_is_none", "Summe chf 1'234.50 offen", true, {}},
    {"social_security_number", "AHV-Nr. 756.1234.5678.97", true,
     {{"756.1234.5678.97", C::idNumber}}},
    {"eight_digits_are_no_id_number", "Auftrag 1234 5678", true, {}},
    {"birthdate_after_keyword", "Geburtsdatum: 12.03.1980", true,
     {{"12.03.1980", C::birthdate}}},
    {"birthdate_keyword_in_capitals", "GEBURTSDATUM: 12.03.1980", true,
     {{"12.03.1980", C::birthdate}}},
    {"birthdate_french", "né le 12 mars 1980 à Lyon", true, {{"12 mars 1980", C::birthdate}}},
    {"date_at_line_start_is_no_birthdate", "Vertrag\n12.03.1980 unterschrieben", true, {}},
    {"keyword_after_the_date", "Vertrag\n12.03.1980 geboren", true, {{"12.03.1980", C::birthdate}}},
    {"keyword_after_a_sentence_end_is_none", "Termin 12.03.1980. Geboren wurde nichts.", true, {}},
    {"date_without_keyword_is_no_birthdate", "Termin: 12.03.1980", true, {}},
    {"origin_line", "Name: x\nWohnort: Bern\n", true, {{"Bern", C::address}}},
    {"origin_line_any_case", "HEIMATORT :  Luzern  ", true, {{"Luzern", C::address}}},
    {"salutation_with_surname", "Sehr geehrte Frau Müller,\nvielen Dank.", true,
     {{"Müller", C::name}}},
    {"salutation_with_title_and_full_name", "Guten Tag Herr Dr. Hans Meier,", true,
     {{"Hans Meier", C::name}, {"Meier", C::name}, {"Hans", C::name}}},
    {"salutation_name_stays_on_its_line", "Sehr geehrte Frau Meier\nIBAN folgt.", true,
     {{"Meier", C::name}}},
    {"salutation_title_on_the_line_above", "Frau\nAnna Meier\n", true,
     {{"Anna Meier", C::name}, {"Meier", C::name}, {"Anna", C::name}}},
    {"salutation_word_alone", "Die Frau kam gestern.", true, {}},
    {"salutation_before_lower_case_word", "Danke, Frau und Herr sind da.", true, {}},
    {"first_name_and_surname", "gestern hat Anna Bächli angerufen", true,
     {{"Anna Bächli", C::name}, {"Bächli", C::name}, {"Anna", C::name}}},
    {"two_first_names_give_no_surname", "gestern haben Anna Peter angerufen", true,
     {{"Peter", C::name}, {"Anna", C::name}}},
    {"first_detector_wins", "Heimatort: Martin", true, {{"Martin", C::address}}},
    {"nothing_personal", "Das Meeting ist verschoben.", true, {}},
};

std::vector<std::string> describe(const QList<PIIMatch>& matches) {
    std::vector<std::string> out;
    for (const PIIMatch& match : matches) {
        out.push_back(PIICategories::rawValue(match.category).toStdString() + ":" +
                      match.original.toStdString());
    }
    return out;
}

class PIIMaskerTable : public testing::TestWithParam<Case> {};

TEST_P(PIIMaskerTable, DetectsInStepOrder) {
    const Case& c = GetParam();
    std::vector<std::string> expected;
    for (const Expected& e : c.expected) {
        // Built from the same raw category value as in describe(), so the table can name
        // categories by enumerator and does not depend on their raw texts.
        expected.push_back(PIICategories::rawValue(e.category).toStdString() + ":" + e.original);
    }
    const QString text = QString::fromUtf8(c.text);
    QList<PIIMatch> found;
    if (c.phones.empty()) {
        // The finder is a temporary here and in the other branch; it lives until the end of the
        // full expression and so covers the whole detect() call.
        found = PIIMasker::detect(text, c.includeAmounts, EntityFinder(QStringLiteral("CH")));
    } else {
        QStringList phones;
        for (const char* phone : c.phones) phones.append(QString::fromUtf8(phone));
        found = PIIMasker::detect(text, c.includeAmounts, PhoneListFinder(phones));
    }
    EXPECT_EQ(describe(found), expected);
}

// The row's name replaces the default index, so a failure reads like
// PIIMasker/PIIMaskerTable.DetectsInStepOrder/postal_address. A new row in kCases is picked up
// without a change here.
INSTANTIATE_TEST_SUITE_P(PIIMasker, PIIMaskerTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The person patterns need a Unicode \w (accented and non-Latin letters), a \b that treats
// those letters as word characters, and (?i) that folds umlauts; QRegularExpression does so
// only with Unicode properties on, as the masker compiles its patterns.
TEST(PIIMasker, RegexEngineBehavesAsThePatternsNeed) {
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    // The first letter comes from a fixed set, while the rest goes through \w. The é in "Gérard"
    // and the Ł after the hyphen in "Kowalczyk-Łęcka" are not listed in the class, so they match
    // only if \w covers them.
    const QRegularExpression word(QStringLiteral(R"(^[A-ZÄÖÜ][\wäöüß'-]+$)"), options);
    for (const char* name : {"Gérard", "Jiří", "Sørensen", "O'Neill", "Anne-Marie", "Kowalczyk-Łęcka"}) {
        EXPECT_TRUE(word.match(QString::fromUtf8(name)).hasMatch()) << name;
    }
    const QRegularExpression digitsAlone(QStringLiteral(R"(\b\d{2}\b)"), options);
    EXPECT_FALSE(digitsAlone.match(QStringLiteral("Straße12")).hasMatch());
    // The letter directly before the digits is itself outside ASCII, so there is no boundary only
    // if é counts as a word character.
    EXPECT_FALSE(digitsAlone.match(QStringLiteral("é12")).hasMatch());
    EXPECT_TRUE(digitsAlone.match(QStringLiteral("Nr. 12")).hasMatch());
    // The i folds Ü to ü and the m lets ^ and $ match at line breaks. Both are needed to find the
    // middle line of the text and to end the capture after "Zug".
    const QRegularExpression caseless(QStringLiteral("(?im)^bürgerort:(.+)$"), options);
    const auto match = caseless.match(QStringLiteral("x\nBÜRGERORT:Zug\ny"));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), QStringLiteral("Zug"));

    // The same through the masker.
    EXPECT_EQ(PIIMasker::findNames(QStringLiteral("Sehr geehrter Herr Gérard,")),
              QStringList{QStringLiteral("Gérard")});
    EXPECT_EQ(PIIMasker::findOriginLineValues(QStringLiteral("BÜRGERORT: Zug")),
              QStringList{QStringLiteral("Zug")});
    // The letter before DE89 leaves no word boundary, so the number must not be reported as an
    // iban. Matches of other categories, or none at all, are accepted here.
    const auto glued = PIIMasker::detect(QStringLiteral("StraßeDE89 3704 0044 0532 0130 00"), true,
                                         EntityFinder(QStringLiteral("CH")));
    for (const PIIMatch& m : glued) EXPECT_NE(m.category, C::iban) << m.original.toStdString();
}

// "Keller" and "KELLER" count as one name, and the spelling found first is kept. The order goes by
// length, not by position: "Anna Keller" has 11 characters, "Keller" 6 and "Anna" 4, although
// "Keller" stands first in the text.
TEST(PIIMasker, NamesComeLongestFirstAndOnceWhateverTheCase) {
    EXPECT_EQ(PIIMasker::findNames(QStringLiteral("Frau Keller und Anna Keller und Frau KELLER")),
              (QStringList{QStringLiteral("Anna Keller"), QStringLiteral("Keller"),
                           QStringLiteral("Anna")}));
}

// What cannot be told for sure is offered to the user, not masked: a capitalised word after a
// keyword of birth or origin, a number after an account or customer label that is too short to
// be sure of. Each row lists every likely item of its text.
TEST(PIIMasker, LikelyItemsAfterBirthOriginAndNumberLabels) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> likely;
    };
    // The account rows fix the line between likely and sure: 1234567 with seven digits is offered,
    // 12345678 with eight is not. In the rows that expect nothing, a month or a year after a word
    // of birth is no place, and "kommt aus Hamburg" said of an order is no origin, unlike "Ich
    // komme ursprünglich aus Görlitz".
    const Row rows[] = {
        {"de_grew_up_in", "Aufgewachsen bin ich in Leipzig.", {"ADRESSE:Leipzig"}},
        {"de_comes_from", "Ich komme ursprünglich aus Görlitz, wohne jetzt hier.", {"ADRESSE:Görlitz"}},
        {"de_origin_label", "Herkunft: Polen", {"ADRESSE:Polen"}},
        {"de_born_near", "Geboren bin ich in der Nähe von Cottbus.", {"ADRESSE:Cottbus"}},
        {"en_grew_up_in", "I grew up in Leeds.", {"ADRESSE:Leeds"}},
        {"en_originally_from", "Originally from Cork, now in Berlin.", {"ADRESSE:Cork"}},
        {"de_short_account_number", "Konto 1234567 bei der Sparkasse", {"NUMMER:1234567"}},
        {"de_customer_number", "Meine Kundennummer lautet 48213.", {"NUMMER:48213"}},
        {"en_member_number", "Member number: A-7731", {"NUMMER:A-7731"}},
        {"en_short_account_number", "Account no. 556677", {"NUMMER:556677"}},
        // Sure items are the detectors'; nothing here names a place or a person.
        {"de_long_account_number_is_sure", "Konto 12345678", {}},
        {"de_month_after_born", "Geboren im Mai, im Jahr 1985.", {}},
        {"de_order_number", "Bestellnummer 4711 kommt aus Hamburg.", {}},
        {"en_born_in_a_year", "She was born in 1980.", {}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> found;
        for (const PIIMatch& match : PIIMasker::findLikely(QString::fromUtf8(row.text))) {
            found.push_back(PIICategories::rawValue(match.category).toStdString() + ":" +
                            match.original.toStdString());
        }
        // All rows share one test, so the name is printed to tell which one failed; EXPECT lets
        // the remaining rows run.
        EXPECT_EQ(found, row.likely) << row.name;
    }
}

// Only the number of words is pinned. Adding or removing a word fails here until the number is
// changed too, while exchanging one for another passes.
TEST(PIIMasker, FixedWordLists) {
    EXPECT_EQ(PIIMasker::titleWords().size(), 15);
    EXPECT_EQ(PIIMasker::birthdateKeywords().size(), 16);
}

// The patterns are built on first use; callers on several threads at once must all get the
// same answer.
TEST(PIIMasker, ConcurrentCallersGetTheSameAnswer) {
    const QString text = QStringLiteral(
        "Sehr geehrte Frau Meier\nIBAN CH93 0076 2011 6238 5295 7, CHF 1'200.00, "
        "a.meier@example.ch, Geburtsdatum: 1.2.1970\nHeimatort: Zug");
    const EntityFinder finder(QStringLiteral("CH"));
    // Sized before the threads start and not resized afterwards, so each thread writes to an
    // element of its own and the references held by the lambdas stay valid.
    std::vector<QList<PIIMatch>> results(6);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&] { result = PIIMasker::detect(text, true, finder); });
    }
    // Joining comes before any result is read: it makes the threads' writes visible here, and
    // destroying a std::thread that is still joinable would end the program.
    for (auto& thread : threads) thread.join();
    // The first result is compared with literals and the others with the first, so a wrong answer
    // shared by all threads fails too. The order is that of the detection steps: "Meier" stands
    // first in the text but comes last.
    EXPECT_EQ(describe(results[0]),
              (std::vector<std::string>{"MAIL:a.meier@example.ch", "IBAN:CH93 0076 2011 6238 5295 7",
                                        "BETRAG:CHF 1'200.00", "DATUM:1.2.1970", "ADRESSE:Zug",
                                        "NAME:Meier"}));
    for (const auto& result : results) EXPECT_EQ(describe(result), describe(results[0]));
}

}  // namespace
