#include <SensitiveContentDetectors.h>

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    QString text;
    bool expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The same text with its ASCII digits written in Arabic-Indic digits (U+0660...U+0669).
QString arabicIndic(QString text) {
    for (QChar& c : text) {
        if (c >= u'0' && c <= u'9') c = QChar(char16_t(0x0660 + (c.unicode() - u'0')));
    }
    return text;
}

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// --- containsNonDigit ------------------------------------------------------------------------

class ContainsNonDigit : public testing::TestWithParam<Case> {};

TEST_P(ContainsNonDigit, Decides) {
    EXPECT_EQ(containsNonDigit(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ContainsNonDigit, testing::Values(
    Case{"empty", u""_qs, false},
    Case{"asciiDigits", u"0123456789"_qs, false},
    Case{"arabicIndicDigits", arabicIndic(u"123"_qs), false},
    Case{"mathematicalDigitsOutsideBMP", u"\U0001D7D9\U0001D7DA"_qs, false},
    Case{"letter", u"12a"_qs, true},
    Case{"space", u"12 3"_qs, true},
    Case{"superscriptIsNoDecimalDigit", u"12\u00B2"_qs, true}
), caseName);

// --- isOneTimeCode ---------------------------------------------------------------------------

class OneTimeCode : public testing::TestWithParam<Case> {};

TEST_P(OneTimeCode, Decides) {
    EXPECT_EQ(isOneTimeCode(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, OneTimeCode, testing::Values(
    Case{"sixDigits", u"123456"_qs, true},
    Case{"fourDigits", u"1234"_qs, true},
    Case{"eightDigits", u"12345678"_qs, true},
    Case{"threeAndThreeWithSpace", u"123 456"_qs, true},
    Case{"threeAndThreeWithHyphen", u"123-456"_qs, true},
    Case{"fourAndFourWithSpace", u"1234 5678"_qs, true},
    Case{"trimmedFirst", u"  123456\n"_qs, true},
    Case{"arabicIndicDigits", arabicIndic(u"123456"_qs), true},
    Case{"threePairsTwoSeparators", u"12 34 56"_qs, false},
    Case{"threeDigitsTooShort", u"123"_qs, false},
    Case{"nineDigitsTooLong", u"123456789"_qs, false},
    Case{"nineDigitsAndHyphen", u"1234-56789"_qs, false},
    Case{"moreThanTenCharacters", u"123456     7"_qs, false},
    Case{"letterInside", u"12a456"_qs, false},
    Case{"enDashIsNoSeparator", u"123\u2013456"_qs, false},
    Case{"superscriptDigits", u"\u00B9\u00B2\u00B3\u2074\u2075\u2076"_qs, false},
    Case{"empty", u""_qs, false},
    Case{"onlyWhiteSpace", u" \n\t "_qs, false}
), caseName);

// --- isCardNumber ----------------------------------------------------------------------------

class CardNumber : public testing::TestWithParam<Case> {};

TEST_P(CardNumber, Decides) {
    EXPECT_EQ(isCardNumber(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

// All numbers below pass the Luhn check unless the row says otherwise.
INSTANTIATE_TEST_SUITE_P(Table, CardNumber, testing::Values(
    Case{"visa", u"4111111111111111"_qs, true},
    Case{"visaGroupsWithSpaces", u"4111 1111 1111 1111"_qs, true},
    Case{"visaGroupsWithHyphens", u"4111-1111-1111-1111"_qs, true},
    Case{"visaTrimmed", u"\n 4111 1111 1111 1111 \t"_qs, true},
    Case{"visaLastDigitChanged", u"4111111111111112"_qs, false},
    Case{"visaThirteenDigits", u"4000000000006"_qs, true},
    Case{"visaNineteenDigits", u"4000000000000000006"_qs, true},
    Case{"twelveDigitsTooShort", u"400000000002"_qs, false},
    Case{"twentyDigitsTooLong", u"40000000000000000002"_qs, false},
    Case{"mastercard51", u"5100000000000008"_qs, true},
    Case{"mastercard55", u"5555555555554444"_qs, true},
    Case{"mastercard22", u"2221000000000009"_qs, true},
    Case{"prefix56FailsIssuer", u"5600000000000003"_qs, false},
    Case{"prefix50FailsIssuer", u"5000000000000009"_qs, false},
    Case{"amex34", u"340000000000009"_qs, true},
    Case{"amex37", u"378282246310005"_qs, true},
    Case{"discover6011", u"6011111111111117"_qs, true},
    Case{"discover65", u"6500000000000002"_qs, true},
    Case{"diners36", u"36000000000008"_qs, true},
    Case{"diners30", u"30569309025904"_qs, true},
    Case{"prefix38FailsIssuer", u"38000000000006"_qs, false},
    Case{"prefix35FailsIssuer", u"3500000000000009"_qs, false},
    Case{"letterInside", u"4111 1111 1111 111a"_qs, false},
    Case{"dotsAreNoSeparators", u"4111.1111.1111.1111"_qs, false},
    // Issuer prefixes are compared as written: digits of another script never match them.
    Case{"arabicIndicDigits", arabicIndic(u"4111111111111111"_qs), false}
), caseName);

TEST(CardNumber, MegabyteOfDigitsIsRefused) {
    EXPECT_FALSE(isCardNumber(QString(1 << 20, u'4')));
}

// --- isPasswordLike --------------------------------------------------------------------------

class PasswordLike : public testing::TestWithParam<Case> {};

TEST_P(PasswordLike, Decides) {
    EXPECT_EQ(isPasswordLike(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordLike, testing::Values(
    Case{"lowercaseAndDigitsNoSymbol", u"abcdef123456"_qs, false},
    Case{"exclamationMarkForALetter", u"abcde!123456"_qs, true},
    Case{"equalsSignForALetter", u"abcde=123456"_qs, false},
    Case{"elevenCharacters", u"abcd!123456"_qs, false},
    Case{"sixtyFourCharacters", u"aB3!"_qs.repeated(16), true},
    Case{"sixtyFiveCharacters", u"aB3!"_qs.repeated(16) + u"x"_qs, false},
    Case{"trimmedFirst", u"\n  abcde!123456 \t"_qs, true},
    Case{"spaceInside", u"abcde! 123456"_qs, false},
    Case{"symbolAndOnlyLowercase", u"abcdefghijk!"_qs, false},
    Case{"symbolAndOnlyUppercase", u"ABCDEFGHIJK!"_qs, false},
    Case{"symbolAndOnlyDigits", u"12345678901!"_qs, false},
    Case{"symbolUpperAndLower", u"Passwort!abc"_qs, true},
    Case{"symbolUpperAndDigits", u"ABCDEF#12345"_qs, true},
    Case{"cyrillicUpperAndLower", u"\u041F\u0430\u0440\u043E\u043B\u044C!\u043F\u0430\u0440\u043E\u043B\u044C"_qs, true},
    Case{"emojiIsASymbol", u"abcdef\U0001F600123456"_qs, true},
    Case{"arabicIndicDigitsCount", u"abcde!"_qs + arabicIndic(u"123456"_qs), true},
    Case{"link", u"https://example.com/Login1"_qs, false}
), caseName);

// Everyday texts of a password's shape (a symbol, two character classes) that capture let expire
// and the clipboard keeper dropped, beside generated passwords of nearly the same shape.
INSTANTIATE_TEST_SUITE_P(EverydayTextsAndGeneratedPasswords, PasswordLike, testing::Values(
    Case{"hyphenatedPlaceName", u"Baden-Württemberg"_qs, false},
    Case{"hyphenatedPlaceNameDecomposed", u"Baden-Wu\u0308rttemberg"_qs, false},
    Case{"doubleNameWithApostrophe", u"O'Connor-Schmidt"_qs, false},
    Case{"typographicApostrophe", u"D\u2019Alembert-Stra\u00DFe"_qs, false},
    Case{"dottedName", u"Max.Mustermann"_qs, false},
    Case{"emailAddress", u"Max.Mustermann@example.com"_qs, false},
    Case{"emailAddressWithDigitsAndPlus", u"Anna.Muster+Q3@firma-24.example.ch"_qs, false},
    Case{"mailtoLink", u"mailto:Max.Mustermann@example.com"_qs, false},
    Case{"hostWithoutPath", u"www.Baden-Wuerttemberg24.de"_qs, false},
    Case{"fileName", u"Bericht_Q3-2024.pdf"_qs, false},
    Case{"fileNameInCapitals", u"SCAN_0001-Seite2.JPG"_qs, false},
    Case{"fileNameWithDigitInExtension", u"Aufnahme-2024.mp3"_qs, false},
    Case{"fileNameWithTwoExtensions", u"Backup-Q3_2024.tar.gz"_qs, false},
    Case{"unixPath", u"/home/max/Bericht-Q3.pdf"_qs, false},
    Case{"homePath", u"~/Dokumente/Steuer-2024"_qs, false},
    Case{"windowsPath", u"C:\\Users\\Max\\Bericht.docx"_qs, false},
    Case{"webLink", u"https://example.com/Login-Seite"_qs, false},
    Case{"generatedWithSymbols", u"xK9#mP2$vL5q"_qs, true},
    Case{"wordsWithSymbolAndYear", u"Sommer-Regen!2024"_qs, true},
    Case{"hyphenatedWordsWithDigit", u"Baden-Wu3rttemberg"_qs, true},
    Case{"joinedWordEndingInHyphen", u"Baden-Württemberg-"_qs, true},
    Case{"doubledJoiner", u"Baden--Württemberg"_qs, true},
    Case{"twoAtSigns", u"Max@Mustermann@example.com"_qs, true},
    Case{"addressWithDigitInTopLevel", u"Max.Muster@example.c0m"_qs, true},
    Case{"addressWithSymbolInLocalPart", u"Max#Muster@example.com"_qs, true},
    Case{"extensionInMixedCase", u"Kx9_mP2-vL5q.Ab"_qs, true},
    Case{"extensionTooLong", u"Bericht_Q3-2024.abcdef"_qs, true},
    Case{"extensionBeginningWithDigit", u"Bericht_Q3-2024.7z"_qs, true},
    Case{"fileNameWithSymbolInName", u"Bericht!Q3-2024.pdf"_qs, true},
    Case{"dotAtTheEnd", u"Bericht_Q3-2024."_qs, true}
), caseName);

TEST(PasswordLike, EachRefusedCharacterRejects) {
    for (const QChar refused : u"/\\(){}[]<>;,="_qs) {
        QString text = u"abcde!123456"_qs;
        text[2] = refused;
        EXPECT_FALSE(isPasswordLike(text)) << text.toStdString();
    }
    QString control = u"abcde!123456"_qs;
    control[2] = u'#';
    EXPECT_TRUE(isPasswordLike(control));
}

// --- isSecretToken ---------------------------------------------------------------------------

const QString kPrivateKeyBlock = u"-----BEGIN PRIVATE KEY-----\n"
                                 "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj\n"
                                 "MzEfYyjiWA4R4/M2bS1GB4t7NXp98C3SC6dVMvDuictGeurT8jNbvJZHtCSuYEvu\n"
                                 "-----END PRIVATE KEY-----\n"_qs;
const QString kJWT = u"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9"
                     ".eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4ifQ"
                     ".SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c"_qs;

class SecretToken : public testing::TestWithParam<Case> {};

TEST_P(SecretToken, Decides) {
    EXPECT_EQ(isSecretToken(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, SecretToken, testing::Values(
    Case{"pemPrivateKeyBlock", kPrivateKeyBlock, true},
    Case{"pemRSAPrivateKeyBlock", QString(kPrivateKeyBlock).replace(u"PRIVATE KEY"_qs, u"RSA PRIVATE KEY"_qs), true},
    Case{"pemOpenSSHKeyBlock", QString(kPrivateKeyBlock).replace(u"PRIVATE KEY"_qs, u"OPENSSH PRIVATE KEY"_qs), true},
    Case{"pemKeyBlockInsideProse", u"Hier der Schlüssel:\n"_qs + kPrivateKeyBlock + u"Gruss"_qs, true},
    Case{"pemCertificateBlock", QString(kPrivateKeyBlock).replace(u"PRIVATE KEY"_qs, u"CERTIFICATE"_qs), false},
    Case{"pemLabelWithoutBeginMarker", u"the PRIVATE KEY----- line"_qs, false},
    Case{"jwt", kJWT, true},
    Case{"jwtTrimmed", u"\n"_qs + kJWT + u"  "_qs, true},
    Case{"jwtWithSpaceInside", QString(kJWT).insert(20, u' '), false},
    Case{"jwtLongerThan400", kJWT + u"."_qs + QString(400, u'A'), false},
    Case{"jwtTwoParts", kJWT.section(u'.', 0, 1), false},
    Case{"jwtFourParts", kJWT + u".abc"_qs, false},
    Case{"jwtEmptyPartsDropped", QString(kJWT).replace(u"."_qs, u".."_qs), true},
    Case{"dottedTextWithoutJWTHeader", u"abcdefghij.klmnopq.rstuvw"_qs, false},
    Case{"plainWord", u"Donaudampfschifffahrt"_qs, false},
    Case{"empty", u""_qs, false}
), caseName);

// Prefix and rest are kept apart so that no credential-shaped literal sits in the source.
struct PrefixCase {
    const char* name;
    QString prefix;
    QString rest;
    bool expected;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class SecretTokenPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(SecretTokenPrefix, Decides) {
    const QString text = GetParam().prefix + GetParam().rest;
    EXPECT_EQ(isSecretToken(text), GetParam().expected) << text.toStdString();
}

const QString kRest = u"Ab3dEf6hIj9kLm0n"_qs;  // 16 letters and numbers, some of each

INSTANTIATE_TEST_SUITE_P(EveryPrefix, SecretTokenPrefix, testing::Values(
    PrefixCase{"aiServiceSecretKey", u"sk-"_qs, u"proj-"_qs + kRest, true},
    PrefixCase{"githubPersonalAccess", u"ghp_"_qs, kRest, true},
    PrefixCase{"githubOAuth", u"gho_"_qs, kRest, true},
    PrefixCase{"githubUserToServer", u"ghu_"_qs, kRest, true},
    PrefixCase{"githubServerToServer", u"ghs_"_qs, kRest, true},
    PrefixCase{"githubRefresh", u"ghr_"_qs, kRest, true},
    PrefixCase{"githubFineGrained", u"github_pat_"_qs, kRest, true},
    PrefixCase{"slackBot", u"xoxb-"_qs, kRest, true},
    PrefixCase{"slackUser", u"xoxp-"_qs, kRest, true},
    PrefixCase{"slackWorkspace", u"xoxa-"_qs, kRest, true},
    PrefixCase{"slackRefresh", u"xoxr-"_qs, kRest, true},
    PrefixCase{"slackAppLevel", u"xapp-"_qs, kRest, true},
    PrefixCase{"gitlabPersonalAccess", u"glpat-"_qs, kRest, true},
    PrefixCase{"awsAccessKeyId", u"AKIA"_qs, u"IOSFODNN7EXAMPLE"_qs, true},
    PrefixCase{"googleAPIKey", u"AIza"_qs, kRest, true},
    PrefixCase{"notionIntegration", u"ntn_"_qs, kRest, true},
    PrefixCase{"integrationSecret", u"secret_"_qs, kRest, true},
    PrefixCase{"stripePublishable", u"pk_live_"_qs, kRest, true},
    PrefixCase{"stripeSecret", u"sk_live_"_qs, kRest, true},
    PrefixCase{"stripeRestricted", u"rk_live_"_qs, kRest, true},
    PrefixCase{"huggingFace", u"hf_"_qs, kRest, true},
    PrefixCase{"npm", u"npm_"_qs, kRest, true},
    PrefixCase{"digitalOceanPersonal", u"dop_v1_"_qs, kRest, true},
    PrefixCase{"figmaPersonal", u"figd_"_qs, kRest, true},
    PrefixCase{"linearAPIKey", u"lin_api_"_qs, kRest, true}
), [](const testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Rest, SecretTokenPrefix, testing::Values(
    PrefixCase{"sixteenLettersNoNumber", u"ghp_"_qs, u"AbcdEfghIjklMnop"_qs, false},
    PrefixCase{"oneLetterReplacedByDigit", u"ghp_"_qs, u"AbcdEfghIjklMno7"_qs, true},
    PrefixCase{"elevenCharactersAfterPrefix", u"github_pat_"_qs, u"Abc3Efg6Ijk"_qs, false},
    PrefixCase{"twelveCharactersAfterPrefix", u"github_pat_"_qs, u"Abc3Efg6IjkL"_qs, true},
    PrefixCase{"hyphensAndUnderscoresAllowed", u"glpat-"_qs, u"ab-cd_ef-12_34"_qs, true},
    PrefixCase{"dotNotAllowed", u"glpat-"_qs, u"abcd.efgh.1234"_qs, false},
    PrefixCase{"nonLatinLettersAllowed", u"hf_"_qs, u"\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC1234567"_qs, true},
    PrefixCase{"prefixIsCaseSensitive", u"akia"_qs, u"IOSFODNN7EXAMPLE"_qs, false},
    PrefixCase{"fifteenCharactersInAll", u"hf_"_qs, u"abc123def456"_qs, false},
    PrefixCase{"spaceInside", u"ghp_"_qs, u"Ab3dEf6h Ij9kLm0n"_qs, false},
    PrefixCase{"unknownPrefix", u"xyz_"_qs, kRest, false}
), [](const testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

TEST(SecretToken, MegabyteTextIsRefused) {
    EXPECT_FALSE(isSecretToken(u"ghp_"_qs + QString(1 << 20, u'a') + u"1"_qs));
}

// --- isIBAN ----------------------------------------------------------------------------------

class IBAN : public testing::TestWithParam<Case> {};

TEST_P(IBAN, Decides) {
    EXPECT_EQ(isIBAN(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, IBAN, testing::Values(
    Case{"germanGroupsOfFour", u"DE89 3704 0044 0532 0130 00"_qs, true},
    Case{"germanCompact", u"DE89370400440532013000"_qs, true},
    Case{"germanOneDigitChanged", u"DE89 3704 0044 0532 0130 01"_qs, false},
    Case{"germanCheckDigitsSwapped", u"DE98 3704 0044 0532 0130 00"_qs, false},
    Case{"lowercaseIsUppercased", u"de89 3704 0044 0532 0130 00"_qs, true},
    Case{"trimmedLineBreaks", u"\nDE89 3704 0044 0532 0130 00\n"_qs, true},
    Case{"swissOddLength", u"CH93 0076 2011 6238 5295 7"_qs, true},
    Case{"britishLettersInside", u"GB82 WEST 1234 5698 7654 32"_qs, true},
    Case{"britishLetterChanged", u"GB82 WEST 1234 5698 7654 32"_qs.replace(u"WEST"_qs, u"WESU"_qs), false},
    Case{"maltese31", u"MT84 MALT 0110 0001 2345 MTLC AST0 01S"_qs, true},
    Case{"fifteenCharacters", u"NO28 1234 5678 901"_qs, true},
    Case{"fourteenCharacters", u"NO56 1234 5678 90"_qs, false},
    Case{"thirtyFourCharacters", u"DE87123456789012345678901234567890"_qs, true},
    Case{"thirtyFiveCharacters", u"DE341234567890123456789012345678901"_qs, false},
    Case{"arabicIndicDigits", u"DE"_qs + arabicIndic(u"89370400440532013000"_qs), true},
    Case{"tabInside", u"DE89\t3704 0044 0532 0130 00"_qs, false},
    Case{"hyphensInside", u"DE89-3704-0044-0532-0130-00"_qs, false},
    Case{"digitForCountryLetter", u"D989 3704 0044 0532 0130 00"_qs, false},
    Case{"letterForCheckDigit", u"DE8X 3704 0044 0532 0130 00"_qs, false},
    Case{"nonASCIICountryLetter", u"\u00C4E89 3704 0044 0532 0130 00"_qs, false},
    Case{"empty", u""_qs, false}
), caseName);

TEST(IBAN, MegabyteTextIsRefused) {
    EXPECT_FALSE(isIBAN(u"DE89"_qs + QString(1 << 20, u'0')));
}

// A text can be two kinds of secret at once only where the kinds overlap by design; the
// everyday texts below must match none of the tests.
TEST(SensitiveContentDetectors, OrdinaryTextsMatchNothing) {
    const std::vector<QString> texts{
        u"Guten Morgen, wie geht es dir?"_qs,
        u"Rechnung Nr. 2024-0815 über CHF 1'234.50"_qs,
        u"https://www.example.ch/produkte?id=42"_qs,
        u"8004 Zürich"_qs,
        u"044 668 18 00"_qs,
        u"2024-05-17"_qs,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(isOneTimeCode(text));
        EXPECT_FALSE(isCardNumber(text));
        EXPECT_FALSE(isPasswordLike(text));
        EXPECT_FALSE(isSecretToken(text));
        EXPECT_FALSE(isIBAN(text));
    }
}

}  // namespace
