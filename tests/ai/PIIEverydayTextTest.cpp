// Personal data as people write it in German and English texts, found with the finder of the
// system locale: the test runs once under C.UTF-8 and once under de_DE.UTF-8, and both must
// give the same result. Each row lists everything that is to be masked, so a row with an empty
// list says that nothing in it is personal.
#include "EntityFinder.h"
#include "MaskingSession.h"
#include "PIIMasker.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One row of the table below: a text and the complete list of matches it must give. Because the
// list is compared as a whole, a row fails on a missed match as well as on a needless one, and
// also when a match has the right text but the wrong category or takes in a character too many.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and consist only
    // of ASCII letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* name;
    const char* text;
    // The category is the raw value of PIICategory, such as ADRESSE or TEL, and the original is
    // the exact piece of text, including any line break inside it. A two-line address therefore
    // needs its \n here too.
    std::vector<std::string> expected;  // "CATEGORY:original", in any order
    // Handed on to PIIMasker::detect. The rows below leave it at false, which is why the ones with
    // prices, such as "1.299,00 €", expect an empty list. A row that is to find amounts has to set
    // it to true as its fourth value.
    bool includeAmounts = false;
};

// A full name is listed together with its parts, so "Jolanda Brenninkmeyer" gives three entries,
// while a two-line address is a single one. Several rows mark a limit from both sides: "Konto
// 12345678" is masked but "Konto 1234567" is not, Leeds counts after "born in" but not after
// "lives in", and Mark is a name in "Morgen treffe ich Mark im Büro" but not in "Mark the date".
// When a rule is widened to satisfy a new row, the rows with empty lists show whether it now takes
// too much.
const Case kCases[] = {
    // Postal addresses.
    {"de_hyphenated_street", "Bitte an Karl-Marx-Straße 12, 12043 Berlin schicken.",
     {"ADRESSE:Karl-Marx-Straße 12, 12043 Berlin"}},
    {"de_street_without_type", "Wir wohnen Am Markt 5, 28195 Bremen.",
     {"ADRESSE:Am Markt 5, 28195 Bremen"}},
    {"de_an_der_on_two_lines", "Lieferadresse:\nAn der Alster 12a\n20099 Hamburg\nDanke",
     {"ADRESSE:An der Alster 12a\n20099 Hamburg"}},
    {"de_abbreviated_street_range", "Neue Anschrift: Hauptstr. 5-7, 80331 München.",
     {"ADRESSE:Hauptstr. 5-7, 80331 München"}},
    {"de_town_ends_at_sentence_end", "Lieferung an Lindenweg 3b, 12043 Berlin. Feld Thomas bleibt leer.",
     {"ADRESSE:Lindenweg 3b, 12043 Berlin", "NAME:Thomas"}},
    {"de_town_ends_at_line_end", "Goethestraße 7\n60313 Frankfurt\nRechnung anbei",
     {"ADRESSE:Goethestraße 7\n60313 Frankfurt"}},
    {"en_street_city_state_zip", "Send it to 42 Elm Street, Springfield, IL 62704 please.",
     {"ADRESSE:42 Elm Street, Springfield, IL 62704"}},
    {"en_abbreviated_type_uk_postcode", "Our office: 10 Downing St, London SW1A 2AA.",
     {"ADRESSE:10 Downing St, London SW1A 2AA"}},
    {"en_two_lines", "Ship to 221B Baker Street\nLondon NW1 6XE\nThanks",
     {"ADRESSE:221B Baker Street\nLondon NW1 6XE"}},

    {"de_second_address_below_its_street", "Rechnung: Lindenweg 3b, 12043 Berlin\nLieferung:\nHinterhof 4\n50667 Köln",
     {"ADRESSE:Lindenweg 3b, 12043 Berlin", "ADRESSE:Hinterhof 4\n50667 Köln"}},
    {"de_postcode_and_town_line", "Neue Anschrift:\nc/o Firma Weber\n50667 Köln\nBitte vormerken.",
     {"ADRESSE:50667 Köln"}},
    {"de_four_digit_postcode_below_its_street", "Adresse:\nHinterhof 4\n8001 Zürich",
     {"ADRESSE:Hinterhof 4\n8001 Zürich"}},
    {"en_street_with_direction", "Send it to 1600 Pennsylvania Avenue NW, Washington, DC 20500.",
     {"ADRESSE:1600 Pennsylvania Avenue NW, Washington, DC 20500"}},
    {"en_town_state_zip_line", "Second address:\nThe Front Office\nWashington, DC 20500",
     {"ADRESSE:Washington, DC 20500"}},

    // E-mail addresses written out.
    {"de_mail_with_at_in_parentheses", "Schreib mir an lena.vogt (at) example.de.",
     {"MAIL:lena.vogt (at) example.de"}},
    {"en_mail_with_at_and_dot_in_brackets", "Write to sam.doe [at] example [dot] com today.",
     {"MAIL:sam.doe [at] example [dot] com"}},

    // The writer's own name.
    {"de_ich_bin", "Hallo, ich bin Jolanda Brenninkmeyer und suche eine Wohnung.",
     {"NAME:Jolanda Brenninkmeyer", "NAME:Jolanda", "NAME:Brenninkmeyer"}},
    {"de_mein_name_ist", "Mein Name ist Okonkwo.", {"NAME:Okonkwo"}},
    {"en_im", "Hi, I'm Tamsin Wolsey from the lettings team.",
     {"NAME:Tamsin Wolsey", "NAME:Tamsin", "NAME:Wolsey"}},
    {"de_signature_in_lower_case", "Ich bin Jolanda Brenninkmeyer.\n\nViele Grüße\njolanda",
     {"NAME:Jolanda Brenninkmeyer", "NAME:Jolanda", "NAME:Brenninkmeyer", "NAME:jolanda"}},
    {"en_signature_in_lower_case", "My name is Tamsin Wolsey.\n\ncheers,\ntamsin wolsey",
     {"NAME:Tamsin Wolsey", "NAME:Tamsin", "NAME:Wolsey", "NAME:tamsin wolsey"}},
    {"de_surname_first", "Name: Müller, Hans", {"NAME:Müller, Hans", "NAME:Müller", "NAME:Hans"}},
    {"en_surname_first", "Full name: Smith, John", {"NAME:Smith, John", "NAME:Smith", "NAME:John"}},
    {"de_surname_first_with_a_remark", "Name: Müller, Hans (mein Mitbewohner, er tritt auch bei)",
     {"NAME:Müller, Hans", "NAME:Müller", "NAME:Hans"}},
    {"en_surname_first_with_a_remark", "Full name: Smith, John; he moves in too.",
     {"NAME:Smith, John", "NAME:Smith", "NAME:John"}},

    // Places of birth.
    {"de_geboren_in", "Geboren in Dresden, wohnhaft in Leipzig.", {"ADRESSE:Dresden"}},
    {"de_in_town_geboren", "Ich wurde 1985 in Görlitz geboren.", {"ADRESSE:Görlitz"}},
    {"en_born_in", "I was born in Leeds and moved to York.", {"ADRESSE:Leeds"}},

    // Phone numbers.
    {"de_mobile_with_slash", "Mobil: 0171/2345678", {"TEL:0171/2345678"}},
    {"de_spaced_groups", "Rufen Sie an unter 089 / 123 456 - 78.", {"TEL:089 / 123 456 - 78"}},
    {"de_trunk_zero_in_parentheses", "Tel. +49 (0)171 2345678", {"TEL:+49 (0)171 2345678"}},
    {"de_short_munich_number", "Büro: 089 12345", {"TEL:089 12345"}},
    {"de_area_code_in_parentheses", "Festnetz (030) 12345678", {"TEL:(030) 12345678"}},
    {"de_hyphenated", "Zentrale 030-1234567, Fax folgt", {"TEL:030-1234567"}},
    {"en_us_parentheses", "Call me at (555) 123-4567 tomorrow.", {"TEL:(555) 123-4567"}},
    {"en_us_hyphens", "My cell is 555-123-4567.", {"TEL:555-123-4567"}},
    {"en_uk_international", "London office +44 20 7946 0958", {"TEL:+44 20 7946 0958"}},

    // Birth dates.
    {"de_keyword_after_the_date", "Ich bin am 3. März 1985 geboren.", {"DATUM:3. März 1985"}},
    {"de_birthday_label", "Geburtstag: 01.01.1970", {"DATUM:01.01.1970"}},
    {"de_label_is_no_name", "Anna\nGeburtstag: 01.01.1970", {"NAME:Anna", "DATUM:01.01.1970"}},
    {"de_geb_abbreviation", "Frau Schmidt, geb. 12.05.1990, kommt morgen.",
     {"NAME:Schmidt", "DATUM:12.05.1990"}},
    {"en_born_on", "I was born on March 3, 1985.", {"DATUM:March 3, 1985"}},
    {"en_dob", "DOB: 1985-03-15", {"DATUM:1985-03-15"}},
    {"en_date_of_birth", "Date of birth: 14/07/2001", {"DATUM:14/07/2001"}},
    {"en_birthday_after", "March 12, 1990 is my birthday.", {"DATUM:March 12, 1990"}},

    {"de_birthdate_two_digit_year", "Geburtsdatum: 7.7.85", {"DATUM:7.7.85"}},
    {"en_born_on_day_month_year", "Born on 12 March 1980 in Leeds.",
     {"DATUM:12 March 1980", "ADRESSE:Leeds"}},
    {"en_date_of_birth_two_digit_year", "Date of birth: 7/7/85", {"DATUM:7/7/85"}},

    // Identification numbers after their label.
    {"de_social_security_with_letter", "Sozialversicherungsnummer 65 170839 J 003",
     {"NUMMER:65 170839 J 003"}},
    {"de_passport", "Passnummer C01X00T47", {"NUMMER:C01X00T47"}},
    {"de_id_card", "Personalausweisnummer: L01X00T47, gültig bis 2030", {"NUMMER:L01X00T47"}},
    {"de_tax_id", "Meine Steuer-ID: 12 345 678 901", {"NUMMER:12 345 678 901"}},
    {"de_insured_number", "Versichertennummer A123456780", {"NUMMER:A123456780"}},
    {"de_pension_number", "Rentenversicherungsnummer: 12 150485 M 014", {"NUMMER:12 150485 M 014"}},
    {"en_passport", "Passport number: 123456789", {"NUMMER:123456789"}},
    {"en_ssn", "My SSN is 123-45-6789.", {"NUMMER:123-45-6789"}},
    {"en_id", "ID: X1234567", {"NUMMER:X1234567"}},

    {"en_national_insurance_number", "Please update QQ 12 34 56 C on my file.",
     {"NUMMER:QQ 12 34 56 C"}},
    {"de_number_plate", "Mein Auto hat das Kennzeichen L-JO 1985.", {"NUMMER:L-JO 1985"}},
    {"en_number_plate", "The car with plate L-JO 1985 is mine.", {"NUMMER:L-JO 1985"}},
    {"de_account_number", "Bitte auf mein Konto 12345678 überweisen.", {"NUMMER:12345678"}},
    {"en_account_number", "My account number is 87654321.", {"NUMMER:87654321"}},

    // First names that are everyday words as well ("Line", "Will", "Mark", "Roman"): names
    // beside a surname, inside a sentence and on a signature line.
    {"de_everyday_word_name_with_surname", "Line Hansen kommt morgen ins Büro.",
     {"NAME:Line Hansen", "NAME:Line", "NAME:Hansen"}},
    {"de_everyday_word_name_inside_a_sentence", "Morgen treffe ich Mark im Büro.", {"NAME:Mark"}},
    {"de_everyday_word_name_after_a_signature_dash", "Bis morgen.\n-- \nMark", {"NAME:Mark"}},
    {"en_everyday_word_name_after_a_signature_dash", "See you tomorrow.\n\u2014\nWill",
     {"NAME:Will"}},
    {"en_everyday_word_name_in_a_signature", "See you soon.\n\nBest,\nLine", {"NAME:Line"}},
    // Names that are seldom words open a sentence as names.
    {"de_first_name_opening_a_sentence", "Frank hat gestern angerufen. Iris kommt später.",
     {"NAME:Frank", "NAME:Iris"}},

    // Nothing personal.
    {"de_revision_request_frame",
     "Hier ist mein bisheriger Entwurf:\n---\nZeile eins.\nRoman und Sachbuch liegen bereit.\n---\n"
     "Überarbeite diesen Entwurf: füge einen Gruß an",
     {}},
    {"en_revision_request_frame",
     "Hier ist mein bisheriger Entwurf:\n---\nLine one.\nLine two is here.\n---\n"
     "Überarbeite diesen Entwurf: add a closing",
     {}},
    {"de_everyday_words_opening_sentences", "Wolf und Bär schlafen. Roman lesen macht Spaß.", {}},
    {"en_everyday_words_opening_sentences", "Will you come? Mark the date. Can we talk?", {}},
    {"de_ich_bin_with_nouns", "Ich bin Kunde Ihrer Bank und Montag nicht im Büro.", {}},
    {"de_ich_bin_profession", "Ich bin Lehrerin.", {}},
    {"en_im_nationality", "I'm German and work in Hamburg.", {}},
    {"de_short_account_number", "Konto 1234567", {}},
    {"de_amount_on_account", "Auf dem Konto 1.250,00 € gutgeschrieben.", {}},
    {"en_born_in_a_year", "She was born in 1980 and lives in Leeds.", {}},
    {"en_standards_and_versions", "Certified to ISO-IEC 27001, runs MS-DOS 6.22 and Version 1.2.10.", {}},
    {"de_order_number", "Ihre Bestellnummer 123456789 wurde versandt.", {}},
    {"de_order_number_with_leading_zero", "Bestellnummer: 0171234567", {}},
    {"de_invoice_number", "Rechnungsnummer: 2024-000123456", {}},
    {"de_date_and_time", "Der Termin ist am 12.03.2024 10:30 Uhr.", {}},
    {"de_date_range", "Urlaub vom 01.03.2024 - 15.03.2024", {}},
    {"de_date_without_keyword", "Die Lieferung kommt am Montag, den 5. Mai 2025.", {}},
    {"de_price_with_amounts_off", "Das iPhone 15 Pro kostet 1.299,00 €.", {}},
    {"de_large_price_with_amounts_off", "Das Budget beträgt 120.000.000,00 EUR.", {}},
    {"de_quantity", "Wir haben 12345 Stück auf Lager.", {}},
    {"de_ordinary_capitalised_words", "Die Sitzung am Markt war gut. Seite 3, Absatz 2.", {}},
    {"en_order_number", "Your order number 112-4567890-1234567 has shipped.", {}},
    {"en_meeting_date", "The meeting is on March 3, 2025 at 10:00.", {}},
    {"en_price_with_amounts_off", "The Galaxy S24 costs $1,299.99.", {}},
    {"en_keyword_inside_a_word", "Adobe Reader 2.10.3 was released 2024-05-01.", {}},
    {"en_product_names", "We use Microsoft Teams and the ThinkPad X1 Carbon.", {}},
};

// The second registration must really read numbers in the German region.
TEST(PIIEverydayTextLocale, TheFinderFollowsTheDesktopLocale) {
    // LC_ALL tells the two runs apart, as it overrides the other locale variables. When it is not
    // set, qgetenv returns an empty array, which does not start with de_DE, so the second branch
    // is taken.
    const QByteArray locale = qgetenv("LC_ALL");
    if (locale.startsWith("de_DE")) {
        EXPECT_EQ(EntityFinder::systemPhoneRegion(), QStringLiteral("DE"));
    } else {
        // Only the German region is ruled out here, and the region that is used instead is left
        // open. Were it DE as well, both runs would read numbers alike and the second one would
        // prove nothing about the locale.
        EXPECT_NE(EntityFinder::systemPhoneRegion(), QStringLiteral("DE"));
    }
}

// Empty because the base class already supplies GetParam(). The class exists to give TEST_P and
// the instantiation below a common suite name, which has to be the same in both.
class PIIEverydayText : public testing::TestWithParam<Case> {};

// Turns each match into the same "CATEGORY:original" form as the table, for example "TEL:089
// 12345", and compares the two lists. No finder is passed to detect, unlike in the corpus test
// with its fixed CH region, so the result depends on the locale of the run. That is what lets the
// two runs show a difference.
TEST_P(PIIEverydayText, MasksWhatIsPersonalAndNothingElse) {
    const Case& c = GetParam();
    std::vector<std::string> found;
    for (const PIIMatch& match : PIIMasker::detect(QString::fromUtf8(c.text), c.includeAmounts)) {
        found.push_back(PIICategories::rawValue(match.category).toStdString() + ":" +
                        match.original.toStdString());
    }
    // A copy, because the parameter is const and the sort below works in place.
    std::vector<std::string> expected = c.expected;
    // Sorting both sides makes the order in which detect reports its matches irrelevant.
    // Duplicates stay in, so a match reported twice fails against a row that lists it once.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    // The same row runs under both locales, so the message has to say in which of them it failed.
    EXPECT_EQ(found, expected) << "locale " << QLocale::system().name().toStdString();
}

// The lambda names each test after its row instead of its index, which gives names like
// PIIMasker/PIIEverydayText.MasksWhatIsPersonalAndNothingElse/en_ssn. A single row can then be
// picked with a test filter, and its name stays the same when rows are added above it.
INSTANTIATE_TEST_SUITE_P(PIIMasker, PIIEverydayText, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Business letters with order and invoice numbers, dates, times, a product, a price and an
// article number, and no personal data but the signature: masked, only the signature changes.
const char* const kGermanLetter = R"(Sehr geehrte Damen und Herren,

vielen Dank für Ihre Anfrage vom 14. Oktober und Ihr Interesse an unseren Produkten. Gerne bestätigen wir Ihnen die Lieferung der bestellten Ware. Ihre Bestellnummer 4500123987 haben wir erfasst; die Rechnungsnummer lautet RE-2024-118734. Die Lieferung erfolgt voraussichtlich am 28.10.2024 zwischen 8:00 und 12:00 Uhr.

Bitte beachten Sie, dass sich unsere Preise zum 1. Januar 2025 um durchschnittlich 3,5 Prozent erhöhen. Der Preis für das Modell ProLine X200 beträgt dann 1.249,00 € zuzüglich Mehrwertsteuer. Bestellungen, die bis zum 31.12.2024 bei uns eingehen, berechnen wir noch zu den bisherigen Konditionen.

Unser Kundenservice ist montags bis freitags von 8 bis 18 Uhr für Sie da. Die Bedienungsanleitung finden Sie im Anhang sowie auf unserer Website unter dem Menüpunkt Service. Für Reklamationen verwenden Sie bitte das beiliegende Formular und geben Sie die Artikelnummer 10-4471-B an.

Wir freuen uns auf die weitere Zusammenarbeit und stehen Ihnen für Rückfragen jederzeit zur Verfügung.

Mit freundlichen Grüßen

Thomas Becker
Vertrieb Innendienst)";

// Carries the same order number, price figure and signature as the German letter, with dates and
// amounts written the English way. The test relies on "Thomas Becker" standing in both letters
// exactly once, at the end. The line breaks of the raw string belong to the text, so the name
// stands on a line of its own below the closing phrase, and the department below it must stay
// unmasked.
const char* const kEnglishLetter = R"(Dear Sir or Madam,

Thank you for your order of October 14 and for your interest in our products. We are pleased to confirm the delivery of the goods you ordered. Your order number 4500123987 has been recorded, and the invoice number is INV-2024-118734. Delivery is scheduled for October 28, 2024 between 8:00 and 12:00.

Please note that our prices will increase by an average of 3.5 percent on January 1, 2025. The price of the ProLine X200 model will then be $1,249.00 plus sales tax. Orders received by December 31, 2024 will still be charged at the current rates.

Our customer service team is available Monday to Friday from 8 a.m. to 6 p.m. You will find the user manual attached and on our website under the Service menu. For complaints, please use the enclosed form and quote item number 10-4471-B.

We look forward to continuing our cooperation and are happy to answer any questions you may have.

Kind regards,

Thomas Becker
Sales Department)";

// Looks at the result twice: the mappings show which pieces were taken needlessly, and the masked
// text shows that everything around the signature is unchanged. Both checks are non-fatal, so one
// failing run reports both, and the second letter is still tested after the first has failed.
TEST(PIIEverydayTextLetters, APlainBusinessLetterHasOnlyItsSignatureMasked) {
    const QString signature = QStringLiteral("Thomas Becker");
    for (const char* letter : {kGermanLetter, kEnglishLetter}) {
        const QString text = QString::fromUtf8(letter);
        // Each letter gets a session of its own, so that the numbering of placeholders starts
        // afresh and both letters can expect [NAME_1].
        MaskingSession session(false);
        const QString masked = session.mask(text);
        QStringList needless;
        for (const MaskingSession::Mapping& mapping : session.mappings()) {
            // Any piece of the signature is accepted, so "Thomas", "Becker" and the full name may
            // each have a mapping. An original that reaches beyond it, such as the name together
            // with the department line, is not contained in the signature and is reported.
            if (!signature.contains(mapping.original)) needless.append(mapping.original);
        }
        EXPECT_TRUE(needless.isEmpty()) << needless.join(u" | ").toStdString();
        // The expected text is built from the letter itself, with the whole signature as one
        // placeholder; a result like "[NAME_1] [NAME_2]" would fail. QString::replace changes the
        // string it is called on, hence the copy of the const text. The comparison uses
        // std::string so that a failure prints readable text.
        EXPECT_EQ(masked.toStdString(),
                  QString(text).replace(signature, QStringLiteral("[NAME_1]")).toStdString());
    }
}

}  // namespace
