/*
 * Checks which addresses, phone numbers and dates are found in a text, and with which ranges. A
 * table of short texts goes through found(), which turns each entity into a string of its kind and
 * its words, so type, order and range are compared in one go. Separate tests cover the UTF-16
 * ranges behind multi-byte characters, the choice of types, the region and a long text. The first
 * test depends on the order of the file, because it looks at the process before any finder exists.
 */
#include "EntityFinder.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Type = EntityFinder::Type;

// Linux lists every file mapped into the process here, shared libraries included. If the list
// cannot be opened the answer is false, which the last check of the test below would catch.
bool isPhoneNumberLibraryMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libphonenumber.so");
}

// First in this file: once a finder is made, libphonenumber stays in the process.
TEST(EntityFinder, MapsLibphonenumberOnlyOnceAFinderIsMade) {
    EXPECT_FALSE(isPhoneNumberLibraryMapped());
    const QString text = QStringLiteral("Ruf an: 044 668 18 00.");
    // The finder is a temporary and is gone after this line, yet the library must still be mapped
    // afterwards.
    EXPECT_EQ(EntityFinder(QStringLiteral("CH")).find(text, Type::phoneNumber).size(), 1);
    EXPECT_TRUE(isPhoneNumberLibraryMapped());
}

// One entity as the table writes it. The text must match to the letter, so a range that takes in a
// neighbouring comma or full stop fails.
struct Expected {
    char kind;  // 'A' address, 'P' phone, 'D' date
    const char* text;
};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must not occur twice.
struct Case {
    const char* name;
    const char* region;
    const char* text;
    std::vector<Expected> expected;  // in text order
};

// An empty list is a check of its own: nothing at all may be found. A national number is found
// under a foreign region too, so the region is not the only one tried. An address may run over one
// line break, as in "Musterstraße 5a" and "10115 Berlin", but leaves out the words after the town.
const Case kCases[] = {
    {"swiss_landline_and_mobile", "CH", "Ruf an: 044 668 18 00 oder +41 79 123 45 67.",
     {{'P', "044 668 18 00"}, {'P', "+41 79 123 45 67"}}},
    {"german_number_with_country_code_in_swiss_region", "CH", "Fax +49 30 12345678 bitte",
     {{'P', "+49 30 12345678"}}},
    {"german_national_number_in_german_region", "DE", "Handy 0151 23456789", {{'P', "0151 23456789"}}},
    {"german_national_number_in_swiss_region", "CH", "Handy 0151 23456789", {{'P', "0151 23456789"}}},
    {"swiss_national_number_in_german_region", "DE", "Ruf an: 044 668 18 00.", {{'P', "044 668 18 00"}}},
    {"austrian_number", "AT", "Büro 01 53440", {{'P', "01 53440"}}},
    {"iban_is_no_phone", "CH", "IBAN CH93 0076 2011 6238 5295 7", {}},
    {"card_number_is_no_phone", "CH", "Karte 4111 1111 1111 1111", {}},
    {"social_security_number_is_no_phone", "CH", "AHV 756.1234.5678.97", {}},
    {"short_digit_runs_are_no_phone", "CH", "Zimmer 123 45 67 und 12 34 56", {}},
    {"swiss_street_postcode_town", "CH", "Bahnhofstrasse 12, 8001 Zürich",
     {{'A', "Bahnhofstrasse 12, 8001 Zürich"}}},
    {"german_street_town_next_line", "CH", "Musterstraße 5a\n10115 Berlin\nfertig",
     {{'A', "Musterstraße 5a\n10115 Berlin"}}},
    {"abbreviated_street_with_range", "CH", "Hauptstr. 5-7 im Hof", {{'A', "Hauptstr. 5-7"}}},
    {"street_of_two_words_with_country_prefix", "CH", "Zürcher Strasse 14, CH-8400 Winterthur",
     {{'A', "Zürcher Strasse 14, CH-8400 Winterthur"}}},
    {"town_with_two_words", "CH", "Kaiserstrasse 3, 60311 Frankfurt am Main.",
     {{'A', "Kaiserstrasse 3, 60311 Frankfurt am Main"}}},
    {"street_without_town", "CH", "treffen uns am Marktplatz 4 um zehn", {{'A', "Marktplatz 4"}}},
    {"street_without_number_is_no_address", "CH", "die Bahnhofstrasse ist gesperrt", {}},
    {"post_office_box_with_town", "CH", "Postfach 1234\n3000 Bern", {{'A', "Postfach 1234\n3000 Bern"}}},
    {"post_office_box_word_alone_is_no_address", "CH", "kein Postfach vorhanden", {}},
    {"english_street_with_british_postcode", "CH", "221B Baker Street, London NW1 6XE",
     {{'A', "221B Baker Street, London NW1 6XE"}}},
    {"english_street_with_us_zip", "CH", "at 42 Elm Street\nSpringfield, IL 62704 now",
     {{'A', "42 Elm Street\nSpringfield, IL 62704"}}},
    {"po_box", "CH", "P.O. Box 77", {{'A', "P.O. Box 77"}}},
    {"dates_of_every_form", "CH",
     "12.03.1980, 2024-05-01, 3. Okt. 2024, March 12, 2024, 12 mars 1980, 1° maggio 1975, "
     "14/07/2001",
     {{'D', "12.03.1980"},
      {'D', "2024-05-01"},
      {'D', "3. Okt. 2024"},
      {'D', "March 12, 2024"},
      {'D', "12 mars 1980"},
      {'D', "1° maggio 1975"},
      {'D', "14/07/2001"}}},
    {"impossible_date_is_none", "CH", "am 31.02.1980 und 1er février 2001",
     {{'D', "1er février 2001"}}},
    {"mixed_in_text_order", "CH", "Stephansplatz 1, 1010 Wien, Tel. +43 1 53440, seit 1.3.2020",
     {{'A', "Stephansplatz 1, 1010 Wien"}, {'P', "+43 1 53440"}, {'D', "1.3.2020"}}},
};

// Gives strings such as "P:044 668 18 00", cut from the text by the entity's own start and length.
// A wrong offset therefore shows up as wrong words.
std::vector<std::string> found(const Case& c) {
    const QString text = QString::fromUtf8(c.text);
    const EntityFinder finder(QString::fromUtf8(c.region));
    std::vector<std::string> out;
    for (const EntityFinder::Entity& entity :
         finder.find(text, Type::address | Type::phoneNumber | Type::date)) {
        // Only three types are asked for, so what is neither an address nor a phone number is a
        // date.
        const char kind = entity.type == Type::address       ? 'A'
                          : entity.type == Type::phoneNumber ? 'P'
                                                             : 'D';
        out.push_back(std::string(1, kind) + ":" + text.mid(entity.start, entity.length).toStdString());
    }
    return out;
}

class EntityFinderTable : public testing::TestWithParam<Case> {};

TEST_P(EntityFinderTable, FindsEntitiesInTextOrder) {
    const Case& c = GetParam();
    std::vector<std::string> expected;
    // Written in the same form as found() writes them, so the two lists can be compared directly,
    // order included.
    for (const Expected& e : c.expected) expected.push_back(std::string(1, e.kind) + ":" + e.text);
    EXPECT_EQ(found(c), expected);
}

INSTANTIATE_TEST_SUITE_P(EntityFinder, EntityFinderTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// libphonenumber counts in UTF-8 bytes; the ranges must still point at the number in UTF-16,
// behind two-byte, three-byte and four-byte (surrogate pair) characters.
TEST(EntityFinder, PhoneRangesAreUtf16BehindMultiByteCharacters) {
    // The first number starts at UTF-16 position 14 but at byte 20: ü and ß take one byte more
    // than they have units, the euro sign two more, and the emoji four bytes for two units. Using
    // the byte count would cut out the wrong words.
    const QString text = QStringLiteral("Grüße € 😀 an 044 668 18 00 und 😀😀 +41 79 123 45 67");
    const EntityFinder finder(QStringLiteral("CH"));
    const auto entities = finder.find(text, Type::phoneNumber);
    ASSERT_EQ(entities.size(), 2);
    EXPECT_EQ(text.mid(entities[0].start, entities[0].length), QStringLiteral("044 668 18 00"));
    EXPECT_EQ(text.mid(entities[1].start, entities[1].length), QStringLiteral("+41 79 123 45 67"));
}

TEST(EntityFinder, AsksOnlyForTheTypesGiven) {
    const QString text = QStringLiteral("Bahnhofstrasse 12, 044 668 18 00, 12.03.1980");
    const EntityFinder finder(QStringLiteral("CH"));
    const auto dates = finder.find(text, Type::date);
    // The text holds one entity of each type, so one hit here and two below show that types not
    // asked for stay out.
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates[0].type, Type::date);
    EXPECT_EQ(finder.find(text, Type::address | Type::phoneNumber).size(), 2);
}

TEST(EntityFinder, UnknownRegionFallsBackToTheSystemRegion) {
    // A region in small letters is accepted and kept in capitals. An unknown one gives the
    // system's region, and so the two-letter form holds without any argument as well.
    EXPECT_EQ(EntityFinder(QStringLiteral("de")).phoneRegion(), QStringLiteral("DE"));
    EXPECT_EQ(EntityFinder(QStringLiteral("XX")).phoneRegion(), EntityFinder::systemPhoneRegion());
    EXPECT_EQ(EntityFinder().phoneRegion().size(), 2);
}

}  // namespace

// The phone matcher sees a long text in pieces; numbers near and across the piece borders of a
// long text are found as in a short one, with their ranges in the whole text.
TEST(EntityFinder, PhoneNumbersInALongTextAreAllFound) {
    const QString line = QStringLiteral("Bitte rufen Sie Frau Keller unter 044 668 18 00 an, danke. ");
    QString text;
    QList<qsizetype> starts;
    while (text.size() < 200000) {
        // Noted before the line is added. The number begins 34 units into a line of 59, so the
        // first starts are 34 and 93.
        starts.append(text.size() + line.indexOf(u'0'));
        text += line;
        // The extra line break after every seventh line shifts the lines that follow by one unit,
        // so the numbers do not lie at multiples of one fixed distance.
        if (starts.size() % 7 == 0) text += u'\n';
    }
    const auto entities = EntityFinder(QStringLiteral("CH")).find(text, Type::phoneNumber);
    // Some 3,380 numbers are expected. One lost at a piece border, or one reported by two
    // overlapping pieces, changes the count.
    ASSERT_EQ(entities.size(), starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(entities[i].start, starts[i]);
        EXPECT_EQ(entities[i].length, 13);
    }
}
