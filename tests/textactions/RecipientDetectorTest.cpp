#include "RecipientDetector.h"

#include <FakeLanguageRecognizer.h>

#include <QHash>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Source = RecipientGuess::GenderSource;
using G = SalutationGender;
using L = SalutationLanguage;

// A small lexicon of our own, so the cases do not depend on the contents of the real one.
std::optional<SalutationGender> fakeLexicon(const QString& firstName) {
    static const QHash<QString, SalutationGender> names = {
        {QStringLiteral("anna"), G::female}, {QStringLiteral("julia"), G::female},
        {QStringLiteral("max"), G::male},    {QStringLiteral("tom"), G::male},
        {QStringLiteral("hans"), G::male},   {QStringLiteral("marco"), G::male},
        {QStringLiteral("john"), G::male}};
    const auto it = names.constFind(firstName.toLower());
    return it == names.constEnd() ? std::nullopt : std::optional(*it);
}

struct Expected {
    std::optional<const char*> firstName;
    std::optional<const char*> lastName;
    std::optional<G> gender;
    Source source = Source::none;
    std::optional<L> language;
};

struct DetectCase {
    const char* name;
    std::vector<const char*> sources;
    Expected expected;
};

std::optional<QString> text(std::optional<const char*> value) {
    return value ? std::optional(QString::fromUtf8(*value)) : std::nullopt;
}

// "Herr " and three name words, padded to `length` characters by the middle word.
QString titledNameOfLength(int length) {
    const QString head = QStringLiteral("Herr Maximilian-Alexander ");
    const QString tail = QStringLiteral(" Brandenberger-Huber");
    const int middle = length - int(head.size() + tail.size());
    return head + QStringLiteral("M") + QString(middle - 1, QLatin1Char('m')) + tail;
}

const DetectCase kDetectCases[] = {
    // Blank inputs.
    {"NoSources", {}, {}},
    {"BlankSources", {"   ", "\n\t \n"}, {}},
    {"LongBlankSourceHasNoLanguage", {"                         \n                    "}, {}},
    // The bare-name path.
    {"BareFullName", {"Anna Schmidt"}, {"Anna", "Schmidt", G::female, Source::nameList, {}}},
    {"BareFullNameUnknownToLexicon", {"Lena Schmidt"}, {"Lena", "Schmidt", {}, Source::none, {}}},
    {"BareTitleAndLastName", {"Herr Müller"}, {{}, "Müller", G::male, Source::explicitMarker, L::german}},
    {"BareFemaleTitleEnglish", {"Mrs. Smith"}, {{}, "Smith", G::female, Source::explicitMarker, L::english}},
    {"BareAcademicTitleDropped", {"Dr. Anna Schmidt"}, {"Anna", "Schmidt", G::female, Source::nameList, {}}},
    {"BareFiveWordsIsNoName", {"Frau Prof. Dr. Anna Schmidt"}, {{}, {}, {}, Source::none, L::german}},
    {"BareKnownSingleWord", {"  Anna \n"}, {"Anna", {}, G::female, Source::nameList, {}}},
    {"BareUnknownSingleWord", {"Projektplan"}, {}},
    {"BareLowercaseIsNoName", {"anna schmidt"}, {}},
    {"BareTitleThreeNames", {"Frau Anna Maria Schmidt"}, {"Anna", "Schmidt", G::female, Source::explicitMarker, L::german}},
    // Header lines.
    {"HeaderBeatsSignOff",
     {"Von: Max Mustermann <max@example.com>\nBetreff: Angebot\n\nHallo Anna,\n\nanbei das Angebot.\n\n"
      "Mit freundlichen Grüßen\nJulia Weber"},
     {"Max", "Mustermann", G::male, Source::nameList, L::german}},
    {"HeaderQuotedWithAcademicTitle",
     {"From: \"Dr. Julia Weber\" <julia@example.com>\nSubject: Offer\n\nPlease find the offer attached."},
     {"Julia", "Weber", G::female, Source::nameList, {}}},
    {"HeaderSingleUnknownWordIsFirstName",
     {"From: Kowalczyk <k@example.com>\nSubject: Offer\n\nPlease find the offer attached."},
     {"Kowalczyk", {}, {}, Source::none, {}}},
    {"HeaderWithoutAngleBracketsFallsToSignOff",
     {"Von: Max Mustermann\nBetreff: Angebot\n\nanbei das Angebot.\n\nMit freundlichen Grüßen\nJulia Weber"},
     {"Julia", "Weber", G::female, Source::nameList, L::german}},
    // Sign-offs.
    {"SignOffWithBlankLine",
     {"Hallo zusammen,\n\nanbei der Plan.\n\nMit freundlichen Grüßen\n\nMax Mustermann"},
     {"Max", "Mustermann", G::male, Source::nameList, L::german}},
    {"SignOffWithCommaAndCrLf",
     {"Thanks for the quick reply.\r\n\r\nBest regards,\r\nJohn Smith\r\nACME Ltd"},
     {"John", "Smith", G::male, Source::nameList, L::english}},
    {"SignOffOneWordNameGivesNothing",
     {"Hallo zusammen,\n\nanbei der Plan.\n\nLiebe Grüße\nMax"}, {{}, {}, {}, Source::none, L::german}},
    {"SignOffNameOnThirdLine",
     {"See the file.\n\nCheers\nACME\n+41 44 000 00 00\nJohn Smith"},
     {"John", "Smith", G::male, Source::nameList, {}}},
    {"SignOffNameOnFourthLineIsNotRead",
     {"See the file.\n\nCheers\nACME\n+41 44 000 00 00\nwww.acme.example\nJohn Smith"}, {}},
    {"EnglishMailSignedWithThanksBeforeItsGreeting",
     {"Hi Sarah,\n\ncould you send me the slides before Friday?\n\nThanks,\nTom Baker"},
     {"Tom", "Baker", G::male, Source::nameList, {}}},
    {"GermanMailSignedWithDanke",
     {"Hallo Anna,\n\nkannst du mir die Folien schicken?\n\nDanke!\nMax Muster"},
     {"Max", "Muster", G::male, Source::nameList, {}}},
    {"LastSignOffWins",
     {"> Viele Grüße\n> Tom Berger\n\nDanke!\n\nViele Grüße\nAnna Schmidt"},
     {"Anna", "Schmidt", G::female, Source::nameList, L::german}},
    // Greeting lines.
    {"GreetingTitleOnlyLastName",
     {"Sehr geehrte Frau Müller,\n\nvielen Dank für Ihre Nachricht."},
     {{}, "Müller", G::female, Source::explicitMarker, L::german}},
    {"GreetingFemaleWord", {"Liebe Anna,\n\ndanke für das schöne Wochenende."},
     {"Anna", {}, G::female, Source::explicitMarker, {}}},
    {"GreetingMaleWordBeatsLexicon", {"Lieber Anna,\n\ndanke für das schöne Wochenende."},
     {"Anna", {}, G::male, Source::explicitMarker, {}}},
    {"GreetingNeutralWordAsksLexicon", {"Hallo Tom,\n\nkurz zum Termin morgen."},
     {"Tom", {}, G::male, Source::nameList, {}}},
    {"GreetingTeamHasNoGender", {"Sehr geehrtes Team,\n\nbitte um Rückmeldung."},
     {"Team", {}, {}, Source::none, L::german}},
    {"GreetingTitleAndAcademicTitle",
     {"Sehr geehrter Herr Dr. Hans Meier,\n\nbesten Dank für die Unterlagen."},
     {"Hans", "Meier", G::male, Source::explicitMarker, L::german}},
    {"GreetingEnglishTitle", {"Dear Mrs. Smith,\n\nthank you for your letter."},
     {{}, "Smith", G::female, Source::explicitMarker, L::english}},
    {"GreetingFrenchAbbreviatedTitle", {"Bonjour M. Martin,\n\nmerci pour votre message."},
     {{}, "Martin", G::male, Source::explicitMarker, L::french}},
    {"GreetingItalianTitleKeepsInnerDot", {"Gentile Sig.ra Rossi,\n\ngrazie per il messaggio."},
     {{}, "Rossi", G::female, Source::explicitMarker, L::italian}},
    {"GreetingLanguageFromRecognizer", {"Ciao Marco,\n\nti mando il file domani mattina."},
     {"Marco", {}, G::male, Source::nameList, L::italian}},
    {"GreetingMustEndTheLine", {"Hallo Tom, wie geht es dir?\n\nkurz zum Termin morgen."}, {}},
    // Addresses.
    {"AddressFirstDotLast", {"Bitte an lena.huber@firma.example weiterleiten\nund danke."},
     {"Lena", "Huber", {}, Source::none, {}}},
    {"AddressFirstUnderscoreLastCapitalised", {"ANNA_SCHMIDT@firma.example\nbitte melden"},
     {"Anna", "Schmidt", G::female, Source::nameList, {}}},
    {"AddressKnownSingleName", {"Schreib an julia@example.org\nwenn etwas ist"},
     {"Julia", {}, G::female, Source::nameList, {}}},
    {"AddressUnknownSingleName", {"Schreib an info@example.org\nwenn etwas ist"}, {}},
    {"AddressAfterDotIsNoSingleName", {"Schreib an x.tom@example.org\nwenn etwas ist"}, {}},
    {"AddressGuessTakesLanguageOfSources",
     {"Bitte an lena.huber@firma.example weiterleiten\nund danke.", "Sehr geehrte Damen und Herren"},
     {"Lena", "Huber", {}, Source::none, L::german}},
    // Several sources.
    {"SecondSourceNamesFirstGivesLanguage", {"Bonjour, le fichier est prêt.", "Anna Schmidt"},
     {"Anna", "Schmidt", G::female, Source::nameList, L::french}},
    {"BlankSourceSkipped", {"  \n ", "Herr Müller"},
     {{}, "Müller", G::male, Source::explicitMarker, L::german}},
    {"CuesGermanBeforeFrench", {"bonjour und danke herr keller für alles"},
     {{}, {}, {}, Source::none, L::german}},
    {"NoCueLongestSourceToRecognizer", {"kurz", "ti mando il file domani mattina", "ok danke"},
     {{}, {}, {}, Source::none, L::italian}},
};

class RecipientDetectorCases : public ::testing::TestWithParam<DetectCase> {};

TEST_P(RecipientDetectorCases, Detects) {
    const DetectCase& c = GetParam();
    FakeLanguageRecognizer recognizer;
    recognizer.addAnswer(QStringLiteral("ti mando"), L::italian);
    const RecipientDetector detector(&recognizer, fakeLexicon);
    QStringList sources;
    for (const char* s : c.sources) {
        sources.append(QString::fromUtf8(s));
    }

    const RecipientGuess guess = detector.detect(sources);

    RecipientGuess expected;
    expected.firstName = text(c.expected.firstName);
    expected.lastName = text(c.expected.lastName);
    expected.gender = c.expected.gender;
    expected.genderSource = c.expected.source;
    expected.language = c.expected.language;
    EXPECT_EQ(guess.firstName, expected.firstName);
    EXPECT_EQ(guess.lastName, expected.lastName);
    EXPECT_EQ(guess.gender, expected.gender);
    EXPECT_EQ(guess.genderSource, expected.genderSource);
    EXPECT_EQ(guess.language, expected.language);
}

INSTANTIATE_TEST_SUITE_P(Table, RecipientDetectorCases, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecipientDetectorTest, BareNamePathEndsAtSixtyCharacters) {
    const RecipientDetector detector(nullptr, fakeLexicon);
    const QString sixty = titledNameOfLength(60);
    const QString sixtyOne = titledNameOfLength(61);
    ASSERT_EQ(sixty.size(), 60);
    ASSERT_EQ(sixtyOne.size(), 61);

    const RecipientGuess bare = detector.detect({sixty});
    EXPECT_EQ(bare.firstName, QStringLiteral("Maximilian-Alexander"));
    EXPECT_EQ(bare.lastName, QStringLiteral("Brandenberger-Huber"));
    EXPECT_EQ(bare.gender, G::male);

    // Too long for a bare name, and no header, sign-off, greeting or address either.
    const RecipientGuess tooLong = detector.detect({sixtyOne});
    EXPECT_EQ(tooLong.firstName, std::nullopt);
    EXPECT_EQ(tooLong.lastName, std::nullopt);
    EXPECT_EQ(tooLong.gender, std::nullopt);
    EXPECT_EQ(tooLong.language, L::german);
}

TEST(RecipientDetectorTest, TitleGender) {
    const struct {
        const char* word;
        std::optional<G> gender;
    } cases[] = {{"Herr", G::male},   {"HERRN", G::male},   {"M.", G::male},    {"Sig", G::male},
                 {"Mrs.", G::female}, {"Sig.ra", G::female}, {"mme,", G::female}, {"Frau", G::female},
                 {"Dr.", {}},         {"Anna", {}},         {"", {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(RecipientDetector::titleGender(QString::fromUtf8(c.word)), c.gender) << c.word;
    }
}

TEST(RecipientDetectorTest, AssignNames) {
    RecipientGuess guess;
    guess.lastName = QStringLiteral("Alt");
    RecipientDetector::assignNames({QStringLiteral("Anna")}, guess);
    EXPECT_EQ(guess.firstName, QStringLiteral("Anna"));
    EXPECT_EQ(guess.lastName, QStringLiteral("Alt"));  // one word leaves the last name

    RecipientDetector::assignNames(
        {QStringLiteral("Hans"), QStringLiteral("Peter"), QStringLiteral("Müller")}, guess);
    EXPECT_EQ(guess.firstName, QStringLiteral("Hans"));
    EXPECT_EQ(guess.lastName, QStringLiteral("Müller"));

    RecipientDetector::assignNames({}, guess);
    EXPECT_EQ(guess.firstName, std::nullopt);
    EXPECT_EQ(guess.lastName, std::nullopt);
}

TEST(RecipientDetectorTest, RecognizerSeesOnlyLongTextsAndTheirFirstThousandCharacters) {
    FakeLanguageRecognizer recognizer;
    recognizer.setAnswer(L::english);
    const RecipientDetector detector(&recognizer, fakeLexicon);

    EXPECT_EQ(detector.languageByRecognizer(QString(19, QLatin1Char('a'))), std::nullopt);
    EXPECT_EQ(recognizer.callCount(), 0);

    EXPECT_EQ(detector.languageByRecognizer(QString(20, QLatin1Char('a'))), L::english);
    EXPECT_EQ(recognizer.lastText().size(), 20);

    EXPECT_EQ(detector.languageByRecognizer(QString(5000, QLatin1Char('a'))), L::english);
    EXPECT_EQ(recognizer.lastText().size(), 1000);

    const RecipientDetector withoutRecognizer(nullptr, fakeLexicon);
    EXPECT_EQ(withoutRecognizer.languageByRecognizer(QString(50, QLatin1Char('a'))), std::nullopt);
}

TEST(RecipientDetectorTest, LanguageOfSourcesAsksTheRecognizerOnTheFirstLongestSource) {
    FakeLanguageRecognizer recognizer;
    const RecipientDetector detector(&recognizer, fakeLexicon);
    const QString first = QStringLiteral("erste lange nachricht ohne hinweis");
    const QString second = QStringLiteral("zweite lange nachricht ohne hinwei");
    ASSERT_EQ(first.size(), second.size());

    detector.languageOfSources({QStringLiteral("kurz"), first, second});
    EXPECT_EQ(recognizer.lastText(), first);
}

TEST(RecipientDetectorTest, UsesTheBuiltInLexiconByDefault) {
    const RecipientDetector detector(nullptr);
    const RecipientGuess guess = detector.detect({QStringLiteral("Hallo Thomas,\n\nbis morgen.")});
    EXPECT_EQ(guess.firstName, QStringLiteral("Thomas"));
    EXPECT_EQ(guess.gender, G::male);
    EXPECT_EQ(guess.genderSource, Source::nameList);
}

}  // namespace
