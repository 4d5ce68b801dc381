/*
 * Checks how a reply to a received message is prepared and how the AI's draft is corrected
 * afterwards. The greeting line links the steps: replyPrompt() demands it as the first line of the
 * answer, and fixGreetingLine() puts it into a draft that greets the wrong person. Two people
 * matter throughout, the writer who signed the message and the user whom it greets; the reply must
 * address the first and carry the name of the second. Both are read from the sample messages
 * below, so changing a sample changes what many rows should expect.
 */
#include "ReplyPrompt.h"

#include <RecipientDetector.h>

#include <gtest/gtest.h>

namespace {

using G = SalutationGender;
using L = SalutationLanguage;

// The user is Anna and the writer Tom Berger; "du" makes the message casual.
const QString kInformal = QStringLiteral(
    "Hallo Anna,\n\nkannst du mir die Unterlagen schicken?\n\nLiebe Grüße\nTom Berger");
// Here Muster is the user and Anna Schmidt the writer, so "Anna" stands for the other side than in
// kInformal. "Sie" makes it formal.
const QString kFormal = QStringLiteral(
    "Sehr geehrter Herr Muster,\n\nbitte senden Sie mir das Angebot.\n\nFreundliche Grüße\n"
    "Anna Schmidt");
// Signed by Anna Schmidt, but the greeting names nobody, so the user's own name cannot be learned
// from it. That is what the signature rows need it for.
const QString kUnsigned = QStringLiteral("Hallo,\n\nhier die Zahlen.\n\nViele Grüße\nAnna Schmidt");

// Built-in forms with a comma after the German formal ones, as many users keep them.
SalutationForms formsWithCommas() {
    // Only these two forms are replaced. The male one also holds {vorname}, which lets a row show
    // what happens to the blank when no first name is known.
    return SalutationForms({{QStringLiteral("german.formal.female"), QStringLiteral("Sehr geehrte Frau {nachname},")},
                            {QStringLiteral("german.formal.male"), QStringLiteral("Guten Tag {vorname} {nachname},")}});
}

class ReplyPromptTest : public ::testing::Test {
protected:
    const RecipientDetector detector{nullptr};
};

// The instruction is trimmed before it goes in. "Tom Berger" comes from the signature and "Anna"
// from the greeting, and each gets a sentence telling the model which side it is on. The last line
// asks for "Hallo Tom", the casual form, which fits a message written with "du".
TEST_F(ReplyPromptTest, ReplyPromptNamesWriterReaderInstructionAndFirstLine) {
    EXPECT_EQ(ReplyPrompt::replyPrompt(QStringLiteral("  sag zu, Termin passt \n"), kInformal,
                                       std::nullopt, SalutationForms(), detector),
              QStringLiteral(
                  "Der folgende Text ist eine Nachricht, die ich ERHALTEN habe. Verfasse meine "
                  "Antwort an die Person, die mir geschrieben hat: beginne mit einer passenden "
                  "Anrede an diese Person, bedanke dich kurz für die Nachricht, beantworte dann die "
                  "inhaltlichen Punkte und schließe mit einer Grußformel. Übernimm die Förmlichkeit "
                  "(Du/Sie) der erhaltenen Nachricht."
                  "\nDie Nachricht ist unterschrieben von „Tom Berger“ – DIESE Person hat mir "
                  "geschrieben, adressiere die Antwort an sie."
                  "\nDie Anrede „Anna“ in der Nachricht meint MICH – diesen Namen NICHT als Anrede "
                  "der Antwort verwenden, sondern als meine Unterschrift am Ende."
                  "\nMeine Anweisung für die Antwort: sag zu, Termin passt"
                  "\nSchließe mit einer Grußformel (z. B. „Freundliche Grüsse“) und meiner "
                  "Unterschrift."
                  "\nUnterschreibe NIEMALS mit dem Namen der Person, an die die Antwort geht."
                  "\nWICHTIG: Beginne deine Antwort exakt mit dieser Zeile: \"Hallo Tom\""));
}

// A blank instruction and a message without greeting or signature drop three sentences: the
// writer's, the user's and the instruction's. The closing rules stay, and the first line falls
// back to a greeting without a name.
TEST_F(ReplyPromptTest, ReplyPromptWithoutNamesOrInstruction) {
    EXPECT_EQ(ReplyPrompt::replyPrompt(QStringLiteral(" \n\t\n "), QStringLiteral("kurze Frage: passt 10 Uhr?"),
                                       std::nullopt, SalutationForms(), detector),
              QStringLiteral(
                  "Der folgende Text ist eine Nachricht, die ich ERHALTEN habe. Verfasse meine "
                  "Antwort an die Person, die mir geschrieben hat: beginne mit einer passenden "
                  "Anrede an diese Person, bedanke dich kurz für die Nachricht, beantworte dann die "
                  "inhaltlichen Punkte und schließe mit einer Grußformel. Übernimm die Förmlichkeit "
                  "(Du/Sie) der erhaltenen Nachricht."
                  "\nSchließe mit einer Grußformel (z. B. „Freundliche Grüsse“) und meiner "
                  "Unterschrift."
                  "\nUnterschreibe NIEMALS mit dem Namen der Person, an die die Antwort geht."
                  "\nWICHTIG: Beginne deine Antwort exakt mit dieser Zeile: \"Hallo,\""));
}

// Members are set one by one, so others that RecipientGuess may have keep their defaults. nullopt
// means that the detail is unknown.
RecipientGuess guess(std::optional<QString> first, std::optional<QString> last,
                     std::optional<G> gender, std::optional<L> language) {
    RecipientGuess g;
    g.firstName = std::move(first);
    g.lastName = std::move(last);
    g.gender = gender;
    g.language = language;
    return g;
}

// The sources are tried in turn: a person named in the instruction, the guess, the writer found in
// the message, and at last a greeting without a name. A source that yields no text hands on to the
// next: with an empty template for "an Frau Keller" the result is "Hallo Tom".
TEST_F(ReplyPromptTest, GreetingLineSourcesInOrder) {
    const struct {
        const char* name;
        // Its style selects between casual and formal forms, and its signature supplies the
        // writer. The language does not come from it: the English message without a guess is still
        // greeted with "Hallo Tom".
        QString received;
        // A title followed by a name makes the greeting formal German whatever the message sounds
        // like. Of "Hans Peter Müller" the first and the last word are used. With "Müller" alone
        // the form "Guten Tag {vorname} {nachname}," would leave two blanks, which are reduced to
        // one.
        QString instruction;
        // Counts only if it holds a name; gender and language alone are passed over. Names are
        // trimmed, so " Julia " gives "Hallo Julia", and without gender or language a neutral
        // German form is used.
        std::optional<RecipientGuess> guess;
        SalutationForms forms;
        QString expected;
    } cases[] = {
        {"InstructionTitleOneWordIsFormalGermanEvenForInformalMail", kInformal,
         QStringLiteral("Antworte Frau Keller, dass es passt"), std::nullopt, SalutationForms(),
         QStringLiteral("Sehr geehrte Frau Keller")},
        {"InstructionTitleBeatsGuess", kInformal, QStringLiteral("schreib frau Keller"),
         guess(QStringLiteral("Julia"), QStringLiteral("Weber"), G::female, L::english),
         SalutationForms(), QStringLiteral("Sehr geehrte Frau Keller")},
        {"InstructionThreeNamesFirstAndLast", kInformal,
         QStringLiteral("an Herr Hans Peter Müller"), std::nullopt, formsWithCommas(),
         QStringLiteral("Guten Tag Hans Müller,")},
        {"InstructionOneNameCollapsesTheDoubleBlank", kInformal, QStringLiteral("an Herrn Müller"),
         std::nullopt, formsWithCommas(), QStringLiteral("Guten Tag Müller,")},
        {"EmptyInstructionTemplateFallsToNextSource", kInformal, QStringLiteral("an Frau Keller"),
         std::nullopt,
         SalutationForms({{QStringLiteral("german.formal.female"), QString()}}),
         QStringLiteral("Hallo Tom")},
        {"GuessInItsLanguageAndTheMailsStyle", kFormal, QString(),
         guess(QStringLiteral("Julia"), QStringLiteral("Weber"), G::female, L::english),
         SalutationForms(), QStringLiteral("Dear Ms. Weber")},
        {"GuessWithoutGenderOrLanguageIsNeutralGerman", kInformal, QString(),
         guess(QStringLiteral(" Julia "), std::nullopt, std::nullopt, std::nullopt),
         SalutationForms(), QStringLiteral("Hallo Julia")},
        {"GuessWithoutNamesIsSkipped", kInformal, QString(),
         guess(std::nullopt, std::nullopt, G::female, L::french), SalutationForms(),
         QStringLiteral("Hallo Tom")},
        {"DetectedWriter", kFormal, QString(), std::nullopt, SalutationForms(),
         QStringLiteral("Sehr geehrte Frau Schmidt")},
        {"DetectorFindsTheUsersOwnNameCasual", QStringLiteral("Hallo Anna,\n\nwie geht es dir?"),
         QString(), std::nullopt, SalutationForms(), QStringLiteral("Hallo,")},
        {"DetectorFindsTheUsersOwnNameFormal",
         QStringLiteral("Guten Tag Anna,\n\nwie geht es Ihnen?"), QString(), std::nullopt,
         SalutationForms(), QStringLiteral("Guten Tag,")},
        {"NothingAtAll", QString(), QString(), std::nullopt, SalutationForms(),
         QStringLiteral("Hallo,")},
        // The casual forms use the first name only: a recipient the user knows by the family
        // name is greeted with the form that holds it.
        {"CasualMailFamilyNameOnlyTakesTheFormalForm", kInformal, QString(),
         guess(std::nullopt, QStringLiteral("Baker"), G::male, L::english), SalutationForms(),
         QStringLiteral("Dear Mr. Baker")},
        {"CasualMailFamilyNameOnlyGerman", kInformal, QString(),
         guess(std::nullopt, QStringLiteral("Keller"), G::female, L::german), SalutationForms(),
         QStringLiteral("Sehr geehrte Frau Keller")},
        {"FormalMailFirstNameOnlyTakesTheCasualForm", kFormal, QString(),
         guess(QStringLiteral("Julia"), std::nullopt, G::female, L::english), SalutationForms(),
         QStringLiteral("Hi Julia")},
        {"EnglishMailSignedWithThanks",
         QStringLiteral("Hi Sarah,\n\ncould you send me the slides before Friday?\n\nThanks,\n"
                        "Tom Baker"),
         QString(), std::nullopt, SalutationForms(), QStringLiteral("Hallo Tom")},
    };
    // In the two rows about the user's own name the only name in the message is the one it greets.
    // Using it would make users greet themselves, so just "Hallo," or "Guten Tag," remains,
    // depending on the message's style.
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyPrompt::greetingLine(c.received, c.instruction, c.guess, c.forms, detector),
                  c.expected)
            << c.name;
    }
}

// A greeting that differs from the wanted one only in its closing punctuation is brought to the
// exact form. One that names the writer in another way, such as "Liebe Frau Schmidt,", is left
// alone, and one that names the user or someone else is replaced.
TEST_F(ReplyPromptTest, FixGreetingLine) {
    // With these forms the greeting for kFormal is "Sehr geehrte Frau Schmidt,".
    const struct {
        const char* name;
        // A person named here takes the writer's place as addressee, so even the correct greeting
        // of Frau Schmidt is then replaced by one for Frau Keller.
        QString instruction;
        // The first line that is not blank is examined, and blank lines above it are kept. An
        // indented line does not count as a greeting, so " Hallo Peter," stays; " Hallo Herr
        // muster," is still replaced because it names the user, whatever the case.
        QString draft;
        // If a sentence follows on the same line, it is kept and set off by a blank line: "Hallo
        // Peter, danke für das Angebot!" becomes the right greeting, an empty line and "danke für
        // das Angebot!". The split may not fall at the dot of "Mr." or at the comma in "Guten Tag,
        // Herr Feld Muster.", or part of the name would remain.
        QString expected;
    } cases[] = {
        {"SameGreetingWithoutComma", QString(), QStringLiteral("Sehr geehrte Frau Schmidt\n\nDanke."),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\nDanke.")},
        {"SameGreetingOtherPunctuation", QString(), QStringLiteral("Sehr geehrte Frau Schmidt!  \nDanke."),
         QStringLiteral("Sehr geehrte Frau Schmidt,\nDanke.")},
        {"ExactGreetingStays", QString(), QStringLiteral("Sehr geehrte Frau Schmidt,\n\nDanke."),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\nDanke.")},
        {"GreetsTheUser", QString(), QStringLiteral("Sehr geehrter Herr Muster,\n\nDanke."),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\nDanke.")},
        {"GreetsSomeoneElse", QString(), QStringLiteral("Hallo Peter,\n\nDanke."),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\nDanke.")},
        {"OtherGreetingOfTheWriterStays", QString(), QStringLiteral("Liebe Frau Schmidt,\n\nDanke."),
         QStringLiteral("Liebe Frau Schmidt,\n\nDanke.")},
        {"IndentedLineIsNoGreetingLine", QString(), QStringLiteral(" Hallo Peter,\nDanke."),
         QStringLiteral(" Hallo Peter,\nDanke.")},
        {"IndentedLineNamingTheUserIsReplaced", QString(), QStringLiteral(" Hallo Herr muster,\nDanke."),
         QStringLiteral("Sehr geehrte Frau Schmidt,\nDanke.")},
        {"LeadingBlankLinesStay", QString(), QStringLiteral("\n \t\nHallo Peter,\nDanke."),
         QStringLiteral("\n \t\nSehr geehrte Frau Schmidt,\nDanke.")},
        {"AllBlank", QString(), QStringLiteral("\n  \n\t"), QStringLiteral("\n  \n\t")},
        {"NoGreetingFirst", QString(), QStringLiteral("Danke für Ihre Nachricht.\nHallo Peter"),
         QStringLiteral("Danke für Ihre Nachricht.\nHallo Peter")},
        {"UserNamedTheAddressee", QStringLiteral("Antworte Frau Keller"),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\nDanke."),
         QStringLiteral("Sehr geehrte Frau Keller,\n\nDanke.")},
        // Only the greeting goes; the sentence the model put on the same line stays.
        {"GreetingAndFirstSentenceOnOneLineNamingTheUser", QString(),
         QStringLiteral("Guten Tag, Herr Feld Muster. Vielen Dank für Ihre Nachricht.\nGruss"),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\nVielen Dank für Ihre Nachricht.\nGruss")},
        {"GreetingOfSomeoneElseThenSentence", QString(),
         QStringLiteral("Hallo Peter, danke für das Angebot!"),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\ndanke für das Angebot!")},
        {"TitleWithDotThenSentence", QString(),
         QStringLiteral("Dear Mr. Muster, thank you for the offer."),
         QStringLiteral("Sehr geehrte Frau Schmidt,\n\nthank you for the offer.")},
        {"GreetingWithoutNameThenSentence", QStringLiteral("Antworte Frau Keller"),
         QStringLiteral("Guten Tag, vielen Dank für Ihre Nachricht."),
         QStringLiteral("Sehr geehrte Frau Keller,\n\nvielen Dank für Ihre Nachricht.")},
    };
    for (const auto& c : cases) {
        // The guess is nullopt in every row, so the wanted greeting comes from the instruction or,
        // without one, from the signature of kFormal.
        EXPECT_EQ(ReplyPrompt::fixGreetingLine(c.draft, kFormal, c.instruction, std::nullopt,
                                               formsWithCommas(), detector),
                  c.expected)
            << c.name;
    }
}

// A reply must not be signed with the name of the person it goes to. Such a line is replaced by
// the user's name if the received message reveals it and removed otherwise.
TEST_F(ReplyPromptTest, FixSignatureLine) {
    const struct {
        const char* name;
        // Its greeting supplies the user's name: "Muster" from kFormal, none from kUnsigned. A
        // title is not part of the name, so "Lieber Herrn Muster" gives "Muster" as well.
        QString received;
        // Adds to the names that may not sign: with "an Frau Keller" a closing "Keller" is removed
        // although she did not write the message.
        QString instruction;
        // The last line that is not blank counts as the signature, provided it is short. "Ich
        // melde mich morgen bei Schmidt" has six words and stays despite the name. A name that
        // belongs to neither side is replaced only under a closing formula, with or without a
        // blank line between, so "Peter" after "Danke." stays.
        QString draft;
        // Removal takes one line break along with the name, and blank lines after it are kept:
        // "Viele Grüße\nAnna Schmidt\n\n" becomes "Viele Grüße\n\n". Replacement covers the whole
        // line, so ", Einkauf" goes together with the writer's name.
        QString expected;
    } cases[] = {
        {"WritersNameWithoutOwnNameIsRemoved", kUnsigned, QString(),
         QStringLiteral("Danke!\n\nViele Grüße\nSchmidt"), QStringLiteral("Danke!\n\nViele Grüße")},
        {"TrailingBlankLinesStay", kUnsigned, QString(),
         QStringLiteral("Danke!\n\nViele Grüße\nAnna Schmidt\n\n"),
         QStringLiteral("Danke!\n\nViele Grüße\n\n")},
        {"WritersNameBecomesOwnName", kFormal, QString(),
         QStringLiteral("Danke.\n\nFreundliche Grüße\nAnna Schmidt, Einkauf"),
         QStringLiteral("Danke.\n\nFreundliche Grüße\nMuster")},
        {"OtherNameUnderClosingBecomesOwnName", kFormal, QString(),
         QStringLiteral("Danke.\n\nFreundliche Grüße\n\nPeter"),
         QStringLiteral("Danke.\n\nFreundliche Grüße\n\nMuster")},
        {"OwnNameStays", kFormal, QString(), QStringLiteral("Danke.\n\nFreundliche Grüße\nMax MUSTER"),
         QStringLiteral("Danke.\n\nFreundliche Grüße\nMax MUSTER")},
        {"SixWordsStay", kFormal, QString(),
         QStringLiteral("Danke.\nIch melde mich morgen bei Schmidt"),
         QStringLiteral("Danke.\nIch melde mich morgen bei Schmidt")},
        {"NoClosingAboveStays", kFormal, QString(), QStringLiteral("Danke.\nPeter"),
         QStringLiteral("Danke.\nPeter")},
        {"ClosingWithoutOwnNameStays", kUnsigned, QString(),
         QStringLiteral("Danke.\nBest regards\nPeter"), QStringLiteral("Danke.\nBest regards\nPeter")},
        {"NamedAddresseeInInstructionIsRemoved", kUnsigned, QStringLiteral("an Frau Keller"),
         QStringLiteral("Danke.\nViele Grüße\nKeller"), QStringLiteral("Danke.\nViele Grüße")},
        {"HerrnRemovedFromOwnName",
         QStringLiteral("Lieber Herrn Muster,\n\nbis bald.\n\nLiebe Grüße\nTom Berger"), QString(),
         QStringLiteral("Gerne.\nLiebe Grüße\nTom"), QStringLiteral("Gerne.\nLiebe Grüße\nMuster")},
        {"AllBlank", kFormal, QString(), QStringLiteral(" \n\n"), QStringLiteral(" \n\n")},
    };
    for (const auto& c : cases) {
        // Neither detector nor forms are passed, so this step rests on the draft, the received
        // message and the instruction alone.
        EXPECT_EQ(ReplyPrompt::fixSignatureLine(c.draft, c.received, c.instruction), c.expected)
            << c.name;
    }
}

}  // namespace
