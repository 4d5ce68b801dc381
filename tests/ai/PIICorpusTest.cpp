/*
 * Tests a corpus of texts with labelled personal data, and then the masker against that corpus.
 * Generated numbers are held against validators and patterns, and the fixture loader is given both
 * its default file and broken lines. The strict test joins the parts: detected matches become
 * masked ranges, which are compared with the labelled spans of each text. The tests share no
 * state, so they can run in any order.
 */
#include "EntityFinder.h"
#include "PIICorpus.h"
#include "PIIMasker.h"

#include <SensitiveContentDetectors.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Dots are dropped first, then the last digit is checked against the other twelve, weighted 1 and
// 3 in turn. For 756.1234.5678.97 the weighted sum is 33 + 3 * 30 = 123, and 10 - 3 gives the
// final 7. The outer % 10 turns a result of 10 into 0 when the sum is a multiple of ten.
bool isSocialSecurityNumber(const QString& text) {
    QString digits = text;
    digits.remove(u'.');
    if (digits.size() != 13 || !digits.startsWith(u"756")) return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == digits[12].digitValue();
}

// The generator makes what it promises, checked by the program's own validators and the phone
// matcher (a phone number is found whole).
TEST(PIICorpus, GeneratorMakesValidNumbers) {
    PIIGenerator generator(7);
    const EntityFinder finder(QStringLiteral("CH"));
    // With the currency in front, the thousands separator may be an apostrophe, a dot or a comma;
    // with it behind, a comma can only start the decimals. "CHF 1'234.50" and "1.234,50 €" match,
    // "1234.50 CHF" does not, because at most three digits may stand before a separator.
    const QRegularExpression amount(QStringLiteral(
        R"(^(?:(?:CHF|EUR|USD|€) \d{1,3}(?:['.,]\d{3})*[.,]\d{2}|\d{1,3}(?:['.]\d{3})*[.,]\d{2} (?:CHF|€))$)"));
    for (int i = 0; i < 300; ++i) {
        const QString iban = generator.iban();
        EXPECT_TRUE(isIBAN(iban)) << iban.toStdString();
        const QString card = generator.cardNumber();
        EXPECT_TRUE(isCardNumber(card)) << card.toStdString();
        const QString ahv = generator.socialSecurityNumber();
        EXPECT_TRUE(isSocialSecurityNumber(ahv)) << ahv.toStdString();
        const QString phone = generator.phoneNumber();
        // The full stop after the number checks that the match ends at the last digit and does not
        // take in the punctuation.
        const auto found = finder.find(QStringLiteral("Tel. ") + phone + u'.', EntityFinder::Type::phoneNumber);
        // This has to stop the test on failure, since the next line reads found[0].
        ASSERT_EQ(found.size(), 1) << phone.toStdString();
        EXPECT_EQ(found[0].length, phone.size()) << phone.toStdString();
        const QString money = generator.amount();
        EXPECT_TRUE(amount.match(money).hasMatch()) << money.toStdString();
    }
}

TEST(PIICorpus, SameSeedSameTexts) {
    const auto first = PIICorpus::generated(3, 20);
    const auto second = PIICorpus::generated(3, 20);
    ASSERT_EQ(first.size(), 20);
    for (int i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].text, second[i].text);
}

TEST(PIICorpus, FixtureHasEveryLanguageAndKind) {
    const auto fixture = PIICorpus::loadFixture();
    EXPECT_GE(fixture.size(), 30);
    QSet<PIICategory> labelled;
    for (const auto& entry : fixture) {
        for (const auto& span : entry.spans) labelled.insert(span.category);
    }
    for (const PIICategory category : {PIICategory::name, PIICategory::email, PIICategory::phone,
                                       PIICategory::iban, PIICategory::card, PIICategory::address,
                                       PIICategory::amount, PIICategory::idNumber,
                                       PIICategory::birthdate}) {
        EXPECT_TRUE(labelled.contains(category)) << PIICategories::rawValue(category).toStdString();
    }
}

TEST(PIICorpus, BrokenFixtureLineFailsNamingTheLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.jsonl"));
    const std::pair<const char*, const char*> cases[] = {
        {"{\"id\":\"a\",\"text\":\"x\",\"pii\":[]}\nnot json\n", ":2:"},
        {"{\"id\":\"a\",\"text\":\"Anna\",\"pii\":[{\"category\":\"PERSON\",\"text\":\"Anna\"}]}\n", "unknown category"},
        {"{\"id\":\"a\",\"text\":\"Anna\",\"pii\":[{\"category\":\"NAME\",\"text\":\"Bea\"}]}\n", "does not occur"},
    };
    for (const auto& [content, why] : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing writes out the buffered content before the loader opens the same path.
        file.close();
        try {
            PIICorpus::loadFixture(path);
            ADD_FAILURE() << "no error for " << content;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
        }
    }
}

// Every e-mail address, IBAN, card number, phone number and amount of the corpus is masked
// completely (whatever category masks it); the other categories are measured by the tool in
// bench/, not asserted.
TEST(PIICorpus, StrictCategoriesAreMaskedCompletely) {
    const EntityFinder finder(QStringLiteral("CH"));
    for (const PIICorpus::Text& entry : PIICorpus::all()) {
        const auto masked =
            PIICorpus::maskedRanges(entry.text, PIIMasker::detect(entry.text, true, finder));
        for (const PIICorpus::Span& span : entry.spans) {
            switch (span.category) {
            case PIICategory::email:
            case PIICategory::iban:
            case PIICategory::card:
            case PIICategory::phone:
            case PIICategory::amount: break;
            // This goes on to the next span, whereas the break above only leaves the switch and
            // lets the span be measured.
            default: continue;
            }
            // Adds up the overlap with each masked range, so several neighbouring ranges may cover
            // one span together. A span from 10 to 18 with ranges 5 to 12 and 12 to 22 gets 2 + 6
            // = 8, its full length. The sum is only meaningful because masked ranges do not
            // overlap; otherwise a character counted twice could hide a gap.
            qsizetype covered = 0;
            for (const auto& range : masked) {
                const qsizetype from = std::max(range.start, span.start);
                const qsizetype to = std::min(range.start + range.length, span.start + span.length);
                if (to > from) covered += to - from;
            }
            EXPECT_EQ(covered, span.length)
                << entry.id.toStdString() << ": "
                << PIICategories::rawValue(span.category).toStdString() << " "
                << entry.text.mid(span.start, span.length).toStdString();
        }
    }
}

// The short name is passed before the long one, so length and not list order has to decide. Taking
// "Anna" first would split the full name and give four ranges instead of three. The result is
// expected in text order.
TEST(PIICorpus, MaskedRangesTakeLongestFirstWithoutOverlap) {
    const QString text = QStringLiteral("Anna Meier, Anna und Meier");
    const auto ranges = PIICorpus::maskedRanges(
        text, {{QStringLiteral("Anna"), PIICategory::name},
               {QStringLiteral("Anna Meier"), PIICategory::name},
               {QStringLiteral("Meier"), PIICategory::name}});
    ASSERT_EQ(ranges.size(), 3);
    EXPECT_EQ(text.mid(ranges[0].start, ranges[0].length), QStringLiteral("Anna Meier"));
    EXPECT_EQ(ranges[1].start, 12);
    EXPECT_EQ(ranges[2].start, 21);
}

}  // namespace
