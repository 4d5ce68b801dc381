/*
 * Checks the converters in SmartActions that turn a piece of text into another text, or into none
 * when they have nothing to offer. Most groups are a table of named cases: a parameterized test
 * sends each text through q() and the converter, then compares result and expectation as strings
 * made by show(). Locale and time zone are passed in as arguments where a converter needs them.
 * Separate tests cover the length limits, the character checks, JSON, and the agreement of the
 * address scanner with a regular expression.
 */
#include "SmartActions.h"

#include <QByteArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace SmartActions;

namespace {

using Expected = std::optional<QString>;

// Table texts are UTF-8 bytes that end at the first NUL, so a case cannot hold an embedded NUL.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Quotes mark a value that is present, so an empty result shows as "" and stays distinct from
// none. Comparing plain strings also keeps failure messages readable.
std::string show(const std::optional<QString>& value) {
    return value ? "\"" + value->toStdString() + "\"" : std::string("none");
}

// ---------------------------------------------------------------------------------------------
struct CalculationCase {
    // Becomes the last part of the test's name, so it must be unique within its table and use just
    // ASCII letters, digits and underscores.
    const char* name;
    const char* text;
    const char* locale;
    // std::nullopt means the converter must decline the text, which is not the same as an empty
    // result.
    Expected expected;
};

// A percent sign divides just its own number by 100, so 200 + 10% is 200 + 0.1 = 200.1. Results
// are rounded to six decimals: 2/3 ends in 7, and -0.0000001 becomes 0 without a minus sign. A
// comma or a point is read as the decimal sign in either locale, while the output follows the
// locale and has no grouping. A lone number is declined because there is nothing to calculate; the
// minus sign of -12.5 does not count as an operator.
const CalculationCase kCalculations[] = {
    {"division_keeps_fraction", "7/2", "en_US", q("3.5")},
    {"german_decimal_comma", "7/2", "de_DE", q("3,5")},
    {"swiss_german_decimal_point", "7/2", "de_CH", q("3.5")},
    {"swiss_french_decimal_comma", "7/2", "fr_CH", q("3,5")},
    {"whole_result_without_decimals", "2*3", "de_DE", q("6")},
    {"comma_input_is_decimal", "1,5 + 1", "en_US", q("2.5")},
    {"comma_input_german_output", "1,5 + 1", "de_DE", q("2,5")},
    {"percent_of_a_sum", "200 + 10%", "en_US", q("200.1")},
    {"six_fraction_digits", "1/3", "en_US", q("0.333333")},
    {"rounds_up_at_seventh_digit", "2/3", "de_DE", q("0,666667")},
    {"no_grouping_swiss", "1000*1234.5", "de_CH", q("1234500")},
    {"no_grouping_german", "1000000+1", "de_DE", q("1000001")},
    {"negative_result", "2-5", "de_DE", q("-3")},
    {"tiny_negative_is_plain_zero", "-1/10000000", "en_US", q("0")},
    {"trimmed_line_breaks", "\n 3*3 \n", "en_US", q("9")},
    {"lone_integer", "12", "en_US", std::nullopt},
    {"lone_negative_decimal", "-12.5", "en_US", std::nullopt},
    {"lone_negative_decimal_comma", "-12,5", "en_US", std::nullopt},
    {"percent_alone_is_no_operator", "50%", "en_US", std::nullopt},
    {"percent_directly_before_digit", "10%5+1", "en_US", std::nullopt},
    {"ends_in_operator", "12+", "en_US", std::nullopt},
    {"unclosed_parenthesis", "(1+2", "en_US", std::nullopt},
    {"division_by_zero", "1/0", "en_US", std::nullopt},
    {"phone_number", "+41 79 123 45 67", "en_US", std::nullopt},
    {"too_short", "1+", "en_US", std::nullopt},
    {"letters_outside_pattern", "2 + x", "en_US", std::nullopt},
    {"unicode_digits_outside_pattern", "\xd9\xa1+\xd9\xa2", "en_US", std::nullopt},
};

class EvaluateCalculation : public testing::TestWithParam<CalculationCase> {};

TEST_P(EvaluateCalculation, Table) {
    const auto& c = GetParam();
    EXPECT_EQ(show(evaluateCalculation(q(c.text), QLocale(QString::fromLatin1(c.locale)))),
              show(c.expected));
}

// The lambda names each test after its case, as in
// SmartActions/EvaluateCalculation.Table/lone_integer, instead of by its index.
INSTANTIATE_TEST_SUITE_P(SmartActions, EvaluateCalculation, testing::ValuesIn(kCalculations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EvaluateCalculationLength, HundredCharactersAreTheLimit) {
    // Each round adds two characters and one to the sum: 49 rounds lead from 1 to 99 characters
    // and from 1 to 50.
    QString hundred = QStringLiteral("1");
    while (hundred.size() < 99) hundred += QStringLiteral("+1");  // 99 characters, value 50
    // This space makes the raw text 101 characters long. It must still be accepted, which shows
    // that the limit applies after trimming.
    hundred += u' ';
    hundred.insert(0, u'0');  // "01+1+...+1 " trimmed is 100 characters
    ASSERT_EQ(hundred.trimmed().size(), 100);
    EXPECT_EQ(show(evaluateCalculation(hundred, QLocale(QLocale::English))), "\"50\"");
    // One more leading zero gives 101 characters after trimming. The sum would not change, so the
    // length is what turns 50 into none.
    EXPECT_EQ(show(evaluateCalculation(u'0' + hundred.trimmed(), QLocale(QLocale::English))), "none");
}

// ---------------------------------------------------------------------------------------------
struct ConversionCase {
    const char* name;
    const char* text;
    Expected expected;
};

using Converter = std::optional<QString> (*)(const QString&);

// Shared by the suites whose parameter is a ConversionCase; the other case types need their own
// lambda.
std::string caseName(const testing::TestParamInfo<ConversionCase>& info) {
    return info.param.name;
}

// What remains of the link must keep its exact bytes, so a%20b+c, a bare flag and an empty e= are
// not written anew. Parameter names are compared decoded and without regard to case: utm%5Fsource
// counts as utm_source. The question mark goes when no parameter is left, and the fragment stays.
// Here si is removed but sid is not, so a shared beginning is not enough. With nothing to remove
// the answer is none, and one malformed escape such as %zz rejects the whole link, even beside a
// tracking parameter.
const ConversionCase kTrackingCases[] = {
    {"only_utm_source_drops_question_mark", "https://example.com/a?utm_source=news",
     q("https://example.com/a")},
    {"other_parameters_kept_byte_identical",
     "https://shop.example/p?id=7&utm_medium=mail&q=a%20b+c&x=%C3%A4&flag&e=",
     q("https://shop.example/p?id=7&q=a%20b+c&x=%C3%A4&flag&e=")},
    {"capitals_are_tracking_too", "http://example.com/?FBCLID=abc&Utm_Campaign=x&page=2",
     q("http://example.com/?page=2")},
    {"percent_encoded_name_is_decoded_for_comparison", "https://example.com/?utm%5Fsource=x&a=1",
     q("https://example.com/?a=1")},
    {"fragment_survives", "https://example.com/doc?gclid=1&id=3#section-2?x",
     q("https://example.com/doc?id=3#section-2?x")},
    {"fragment_survives_without_query_left", "https://example.com/doc?si=abc#top",
     q("https://example.com/doc#top")},
    {"trimmed_first", "  https://example.com/?igshid=1\n", q("https://example.com/")},
    {"all_named_parameters",
     "https://e.com/?fbclid=1&gclid=1&gclsrc=1&dclid=1&msclkid=1&mc_cid=1&mc_eid=1&igshid=1&igsh=1"
     "&si=1&ref_src=1&ref_url=1&vero_id=1&yclid=1&wickedid=1&twclid=1&ttclid=1&srsltid=1&_hsenc=1"
     "&_hsmi=1&s_cid=1&keep=1",
     q("https://e.com/?keep=1")},
    {"no_query", "https://example.com/page", std::nullopt},
    {"only_other_parameters", "https://example.com/?id=1&page=2", std::nullopt},
    {"ftp_scheme", "ftp://example.com/?utm_source=x", std::nullopt},
    {"scheme_is_case_sensitive", "HTTPS://example.com/?utm_source=x", std::nullopt},
    {"query_only_in_fragment", "https://example.com/#a?utm_source=x", std::nullopt},
    {"space_inside_is_no_link", "https://example.com/?utm_source=x and more", std::nullopt},
    {"broken_escape_in_query", "https://example.com/?a=%zz&utm_source=x", std::nullopt},
    {"no_host", "https:///?utm_source=x", std::nullopt},
    {"name_that_only_starts_like_tracking", "https://example.com/?sid=1&refs=2", std::nullopt},
};

class RemoveTrackingParameters : public testing::TestWithParam<ConversionCase> {};
TEST_P(RemoveTrackingParameters, Table) {
    EXPECT_EQ(show(removeTrackingParameters(q(GetParam().text))), show(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, RemoveTrackingParameters, testing::ValuesIn(kTrackingCases),
                         caseName);

// Decoding is all or nothing: in "a%20b 50% off" the first escape is fine, but "% o" is not, so
// the text is declined. %FF and %C3 are well-formed escapes whose bytes are not complete UTF-8. A
// plus stays a plus and is not read as a space.
const ConversionCase kPercentDecodedCases[] = {
    {"space", "a%20b", q("a b")},
    {"utf8_umlaut", "Z%C3%BCrich", q("Zürich")},
    {"lower_case_hex", "%e2%82%ac", q("€")},
    {"plus_stays", "a+b%21", q("a+b!")},
    {"percent_without_hex", "100% sicher", std::nullopt},
    {"one_hex_digit", "a%2", std::nullopt},
    {"valid_and_broken_escape", "a%20b 50% off", std::nullopt},
    {"not_utf8", "%FF", std::nullopt},
    {"truncated_utf8", "%C3", std::nullopt},
    {"no_percent", "plain", std::nullopt},
};

class PercentDecoded : public testing::TestWithParam<ConversionCase> {};
TEST_P(PercentDecoded, Table) {
    EXPECT_EQ(show(percentDecoded(q(GetParam().text))), show(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, PercentDecoded, testing::ValuesIn(kPercentDecodedCases),
                         caseName);

// Characters with a role in a query, such as = & / and ?, stay as they are, while % and # are
// escaped. When nothing would change, as with a=1&b=2, the answer is none.
const ConversionCase kPercentEncodedCases[] = {
    {"space", "a b", q("a%20b")},
    {"umlaut_as_utf8", "Grüße", q("Gr%C3%BC%C3%9Fe")},
    {"percent_sign_and_hash", "50%#1", q("50%25%231")},
    {"query_characters_stay", "a=1&b=2/c?d:e@f!$'()*+,;~-._ x", q("a=1&b=2/c?d:e@f!$'()*+,;~-._%20x")},
    {"only_allowed_characters", "a=1&b=2", std::nullopt},
    {"empty_after_trim", " \n ", std::nullopt},
};

class PercentEncoded : public testing::TestWithParam<ConversionCase> {};
TEST_P(PercentEncoded, Table) {
    EXPECT_EQ(show(percentEncoded(q(GetParam().text))), show(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, PercentEncoded, testing::ValuesIn(kPercentEncodedCases),
                         caseName);

// Eight characters are accepted, seven and nine are not, as the length must be a multiple of four.
// Being valid Base64 is not enough: the decoded bytes must be UTF-8 without invisible characters.
// "//79" starts with the bytes FF FE FD and fails the first test, a zero width space fails the
// second. Outer white space is trimmed, but a line break inside is refused.
const ConversionCase kBase64Cases[] = {
    {"text", "SGFsbG8gV2VsdA==", q("Hallo Welt")},
    {"utf8", "R3LDvMOfZQ==", q("Grüße")},
    {"trimmed", "\n SGFsbG8gV2VsdA== \n", q("Hallo Welt")},
    {"eight_characters", "YWJjZGVm", q("abcdef")},
    {"seven_characters", "YWJjZGU", std::nullopt},
    {"length_not_multiple_of_four", "YWJjZGVmZ", std::nullopt},
    {"split_over_two_lines", "SGFsbG8g\nV2VsdA==", std::nullopt},
    {"url_safe_alphabet", "SGV_bG8-V2VsdA==", std::nullopt},
    {"fill_in_the_middle", "YWJj=ZGVmZ2g", std::nullopt},
    {"bytes_not_utf8", "//79/Pv6+fg=", std::nullopt},
    {"zero_width_space", "YeKAi2JjZGVm", std::nullopt},   // "a\u200Bbcdef"
    {"soft_hyphen", "YcKtYmNkZWY=", std::nullopt},        // "a\u00ADbcdef"
    {"nul_byte", "YQBiY2RlZg==", std::nullopt},           // "a\0bcdef"
    {"tab_and_newline_are_visible", "YQliCmNkZWY=", q("a\tb\ncdef")},
    {"delete_is_visible", "YX9iY2RlZg==", q("a\x7f" "bcdef")},
    {"only_fill", "========", std::nullopt},
};

class Base64DecodedText : public testing::TestWithParam<ConversionCase> {};
TEST_P(Base64DecodedText, Table) {
    EXPECT_EQ(show(base64DecodedText(q(GetParam().text))), show(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, Base64DecodedText, testing::ValuesIn(kBase64Cases),
                         caseName);

TEST(CharacterTests, Base64AlphabetAndInvisibleScalars) {
    EXPECT_FALSE(containsNonBase64Character(u""));
    // The fill sign belongs to the alphabet here. Whether it stands in the right place is another
    // matter, covered by fill_in_the_middle.
    EXPECT_FALSE(containsNonBase64Character(u"AZaz09+/="));
    EXPECT_TRUE(containsNonBase64Character(u"abc d"));
    EXPECT_TRUE(containsNonBase64Character(u"abc-"));
    EXPECT_TRUE(containsNonBase64Character(q("abcä")));

    EXPECT_FALSE(containsInvisibleCharacters(u""));
    // Tab, line feed and carriage return are control characters too, but ordinary text contains
    // them, so they must not count as invisible.
    EXPECT_FALSE(containsInvisibleCharacters(u"tab\tline\ncr\r"));
    EXPECT_FALSE(containsInvisibleCharacters(q("del\x7f c1\xc2\x85")));  // DEL and NEL: visible
    EXPECT_TRUE(containsInvisibleCharacters(q("zero\xe2\x80\x8bwidth")));   // U+200B
    EXPECT_TRUE(containsInvisibleCharacters(q("joiner\xe2\x80\x8d")));       // U+200D
    EXPECT_TRUE(containsInvisibleCharacters(q("bom\xef\xbb\xbf")));          // U+FEFF
    // This scalar lies above U+FFFF and takes two code units in a QString, DB40 and DC01. A check
    // that looks at single units would not recognize it.
    EXPECT_TRUE(containsInvisibleCharacters(q("tag\xf3\xa0\x80\x81")));      // U+E0001
    EXPECT_TRUE(containsInvisibleCharacters(u"bell\a"));
    // The escape character alone decides this; the "[0m" after it is plain visible text.
    EXPECT_TRUE(containsInvisibleCharacters(u"escape\x1b[0m"));
}

// ---------------------------------------------------------------------------------------------
struct TimestampCase {
    const char* name;
    const char* text;
    // Chooses the notation of date and time. The time zone is the same for the whole table and is
    // set in the test.
    const char* locale;
    Expected expected;
};

// Ten digits are read as seconds, thirteen as milliseconds, and nine or eleven are declined. The
// accepted range runs from 2001-01-01 to 2100-01-01 in UTC, both ends included, which Zurich shows
// as 01:00. The lower end has nine digits and needs a leading zero to be read at all. 1710235800
// is 09:30 UTC and appears as 10:30 in winter, whereas the July case is 14:00 UTC and appears as
// 16:00. One millisecond past the upper end is already too late, so the check must come before any
// rounding to seconds.
const TimestampCase kTimestampCases[] = {
    {"seconds_swiss", "1710235800", "de_CH", q("12.03.2024, 10:30")},
    {"seconds_german", "1710235800", "de_DE", q("12.03.2024, 10:30")},
    {"seconds_english", "1710235800", "en_US", q("Mar 12, 2024, 10:30\u202fAM")},
    {"milliseconds", "1710235800123", "de_CH", q("12.03.2024, 10:30")},
    {"summer_time", "1719842400", "de_CH", q("01.07.2024, 16:00")},
    {"trimmed", " 1710235800\n", "de_CH", q("12.03.2024, 10:30")},
    {"lower_bound_with_leading_zero", "0978307200", "de_CH", q("01.01.2001, 01:00")},
    {"second_before_lower_bound", "0978307199", "de_CH", std::nullopt},
    {"upper_bound_itself", "4102444800", "de_CH", q("01.01.2100, 01:00")},
    {"second_after_upper_bound", "4102444801", "de_CH", std::nullopt},
    {"upper_bound_in_milliseconds", "4102444800000", "de_CH", q("01.01.2100, 01:00")},
    {"millisecond_after_upper_bound", "4102444800001", "de_CH", std::nullopt},
    {"eleven_digits", "17102358001", "de_CH", std::nullopt},
    {"nine_digits", "999999999", "de_CH", std::nullopt},
    {"sign", "+710235800", "de_CH", std::nullopt},
    {"arabic_indic_digits", "\xd9\xa1\xd9\xa7\xd9\xa1\xd9\xa0\xd9\xa2\xd9\xa3\xd9\xa5\xd9\xa8\xd9\xa0\xd9\xa0",
     "de_CH", std::nullopt},
};

class UnixTimestampToDateText : public testing::TestWithParam<TimestampCase> {};
TEST_P(UnixTimestampToDateText, Table) {
    const auto& c = GetParam();
    // The zone is named here, so the expected clock times do not depend on where the test runs.
    EXPECT_EQ(show(unixTimestampToDateText(q(c.text), QLocale(QString::fromLatin1(c.locale)),
                                           QTimeZone("Europe/Zurich"))),
              show(c.expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, UnixTimestampToDateText, testing::ValuesIn(kTimestampCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A date without a time means midnight in the given zone: 2024-03-12 in Zurich is 23:00 UTC the
// day before, 1710198000. Adding 10.5 hours, or 37800 seconds, gives the 1710235800 of 10:30. A
// text with its own zone, like the one ending in Z, ignores the argument. The text of 41
// characters holds a readable date and is declined for its length.
const ConversionCase kDateTextCases[] = {
    {"iso_date_is_local_midnight", "2024-03-12", q("1710198000")},
    {"german_date_and_time", "12.03.2024 10:30", q("1710235800")},
    {"german_month_name", "12. März 2024", q("1710198000")},
    {"english_date_with_pm", "March 12, 2024 at 10:30 pm", q("1710279000")},
    {"iso_utc", "2024-03-12T09:30:00Z", q("1710235800")},
    {"date_within_words", "Termin am 12.03.2024 um 10:30 Uhr", q("1710235800")},
    {"before_1970_is_negative", "1. Januar 1960", q("-315622800")},
    {"digits_only", "20240312", std::nullopt},
    {"forty_one_characters", "Am 12.03.2024 um 10:30 Uhr treffen wir un", std::nullopt},
    {"no_date", "morgen vielleicht", std::nullopt},
    {"impossible_date", "31.02.2024", std::nullopt},
};

class UnixTimestampForDateText : public testing::TestWithParam<ConversionCase> {};
TEST_P(UnixTimestampForDateText, Table) {
    EXPECT_EQ(show(unixTimestampForDateText(q(GetParam().text), QTimeZone("Europe/Zurich"))),
              show(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, UnixTimestampForDateText, testing::ValuesIn(kDateTextCases),
                         caseName);

TEST(UnixTimestampForDateTextLength, FortyCharactersAreAllowed) {
    const QString forty = QStringLiteral("Am 12.03.2024 um 10:30 Uhr treffen wir ");
    // Guards the count: if the literal were edited, the test below would no longer sit exactly at
    // the limit of 40.
    ASSERT_EQ(forty.size(), 39);
    EXPECT_EQ(show(unixTimestampForDateText(forty + u'u', QTimeZone("Europe/Zurich"))), "\"1710235800\"");
}

// ---------------------------------------------------------------------------------------------
const ConversionCase kEmailCases[] = {
    {"two_addresses_in_text", "Schreib an anna@example.com oder info@firma.ch.",
     q("anna@example.com\ninfo@firma.ch")},
    {"case_variant_keeps_first_form", "Anna@Example.com, anna@example.COM und b@c.de",
     q("Anna@Example.com\nb@c.de")},
    {"only_one_address", "  anna@example.com\n", std::nullopt},
    {"only_addresses_one_a_line", "a@b.de\nc@d.de", std::nullopt},
    {"no_address", "keine Adresse hier @ nirgends", std::nullopt},
    {"single_letter_top_level_domain", "x a@b.c y", std::nullopt},
    {"top_level_domain_cut_at_digit", "mail a@b.com1 now", q("a@b.com")},
    {"address_right_after_previous", "x a@b.com.x@y.de", q("a@b.com\n.x@y.de")},
    {"second_at_sign", "x a@b@c.com", q("b@c.com")},
};

class ExtractEmailAddresses : public testing::TestWithParam<ConversionCase> {};
TEST_P(ExtractEmailAddresses, Table) {
    EXPECT_EQ(show(extractEmailAddresses(q(GetParam().text))), show(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, ExtractEmailAddresses, testing::ValuesIn(kEmailCases),
                         caseName);

// The scanner must find exactly what the pattern finds; compare on texts that make a
// backtracking engine retry.
TEST(ExtractEmailAddressesPattern, AgreesWithTheRegularExpression) {
    const QRegularExpression pattern(QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})"));
    // An invalid pattern matches nothing, so without this check the expected lists would be empty
    // and the failures misleading.
    ASSERT_TRUE(pattern.isValid());
    const char* texts[] = {
        "a@b.cd", "x a@b.c.de y", "a@b.com.x@y.de", "a@@b.de c@d.ef", "a.b-c+d%e_f@g-h.i.jk.",
        "@a.de b@c", "a@b.c1d.ef", "..@..de a@.de", "a@b.de@c.fg", "u@v.w.x.yz.1", "a@b-.de",
        "mehrere: a@b.de; c@d.de, a@b.de", "ä@b.de öa@b.de", "a@b.dé", "x@y.zz@w.vv",
    };
    for (const char* raw : texts) {
        const QString text = q(raw) + QStringLiteral(" tail text");
        QStringList expected;
        QSet<QString> seen;
        auto matches = pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QString found = matches.next().captured(0);
            // Mirrors the converter's rule for duplicates: compared in lower case, kept in the
            // form found first.
            if (seen.contains(found.toLower())) continue;
            seen.insert(found.toLower());
            expected.append(found);
        }
        const auto actual = extractEmailAddresses(text);
        // None becomes an empty string here, which equals the join of an empty list, so texts
        // without a match pass too.
        EXPECT_EQ(actual.value_or(QString()), expected.join(u'\n')) << raw;
    }
}

// Punctuation after a link is not part of it: the final dot after x=1 and the comma after /page
// are left out. As with addresses, a text that is just one link gives none.
const ConversionCase kLinkCases[] = {
    {"two_links", "Siehe https://example.com/a und http://example.org/b?x=1.",
     q("https://example.com/a\nhttp://example.org/b?x=1")},
    {"same_link_twice_once", "https://a.example/ und nochmals https://a.example/ sowie https://b.example",
     q("https://a.example/\nhttps://b.example")},
    {"mailto_skipped", "mailto:anna@example.com und https://example.com",
     q("https://example.com")},
    {"bare_www_host_gets_http", "Geh auf www.example.com/page, bitte", q("http://www.example.com/page")},
    {"only_one_link", " https://example.com\n", std::nullopt},
    {"ftp_not_listed", "ftp://example.com/file and more", std::nullopt},
    {"no_link", "Kein Link hier.", std::nullopt},
};

class ExtractLinks : public testing::TestWithParam<ConversionCase> {};
TEST_P(ExtractLinks, Table) {
    EXPECT_EQ(show(extractLinks(q(GetParam().text))), show(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(SmartActions, ExtractLinks, testing::ValuesIn(kLinkCases), caseName);

// ---------------------------------------------------------------------------------------------
TEST(IsJSON, NeedsBraceOrBracketAndValidJson) {
    EXPECT_TRUE(isJSON(QStringLiteral("[1, 2, 3]")));
    EXPECT_TRUE(isJSON(QStringLiteral("  {\"a\": {\"b\": null}}\n")));
    // A bare number or string is valid JSON by the standard, yet it is declined because it does
    // not start with a brace or bracket.
    EXPECT_FALSE(isJSON(QStringLiteral("42")));
    EXPECT_FALSE(isJSON(QStringLiteral("\"text\"")));
    EXPECT_FALSE(isJSON(QStringLiteral("{not json}")));
    EXPECT_FALSE(isJSON(QStringLiteral("[1, 2,]")));
    EXPECT_FALSE(isJSON(QStringLiteral("{\"a\":1} trailing")));
    EXPECT_FALSE(isJSON(QStringLiteral("")));
}

TEST(ReformatJSON, FormatSortsAndMinifyKeepsOrder) {
    // The keys stand in the order b, a on purpose, so sorting and keeping the order give different
    // results.
    const QString pretty = QStringLiteral("{\n  \"b\" : [1, 2],\n  \"a\" : \"x/y\"\n}");
    // The outermost quotes come from show(). QJsonObject sorts its keys, so a round trip through
    // it could not keep b in front.
    EXPECT_EQ(show(reformatJSON(pretty, JsonWritingOptions::minify())), "\"{\"b\":[1,2],\"a\":\"x/y\"}\"");
    EXPECT_EQ(show(reformatJSON(pretty, JsonWritingOptions::format())),
              show(QStringLiteral("{\n  \"a\" : \"x/y\",\n  \"b\" : [\n    1,\n    2\n  ]\n}")));
    EXPECT_EQ(show(reformatJSON(QStringLiteral("42"), JsonWritingOptions::format())), "none");
    EXPECT_EQ(show(reformatJSON(QStringLiteral("{broken"), JsonWritingOptions::format())), "none");
}

// ---------------------------------------------------------------------------------------------
// Texts past the scanning limit get none from the converters that run on every palette build.
TEST(ScanLimit, LongTextsAreNotScanned) {
    // The repeated piece holds a link, an address and spaces to encode, so each of the three
    // converters below would have a result if the length did not stop it.
    QString links;
    while (links.size() <= kMaxScannedCharacters) links += QStringLiteral("https://a.example/x b@c.de ");
    EXPECT_FALSE(extractLinks(links));
    EXPECT_FALSE(extractEmailAddresses(links));
    EXPECT_FALSE(percentEncoded(links));

    const QString twoLinks = QStringLiteral("https://a.example/ https://b.example/ ");
    // The padding follows a space and so does not lengthen the second link. It brings the text
    // exactly to the limit, which is still scanned; one more character is not.
    QString padded = twoLinks + QString(kMaxScannedCharacters - twoLinks.size(), u'x');
    ASSERT_EQ(padded.size(), kMaxScannedCharacters);
    EXPECT_TRUE(extractLinks(padded));
    EXPECT_FALSE(extractLinks(padded + u'x'));

    // Counted in characters: 19,990 clusters of two code units each are still scanned.
    QString json = QStringLiteral("[\"");
    for (int i = 0; i < 19990; ++i) json += q("\xc3\xa4\xcc\x88");  // a-umlaut + diaeresis
    json += QStringLiteral("\"]");
    // The text has 39,984 code units but 19,994 characters. Being over the limit in units makes
    // sure that isJSON passes because it counts characters.
    ASSERT_GT(json.size(), kMaxScannedCharacters);
    EXPECT_TRUE(isJSON(json));
}

}  // namespace
