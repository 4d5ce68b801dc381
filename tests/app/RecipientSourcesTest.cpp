// The texts a template's recipient is detected from, and what of them a language model may see.

#include "AppTestSupport.h"

#include <FakeLanguageRecognizer.h>
#include <RecipientSources.h>

#include <ClipStore.h>

#include <gtest/gtest.h>

namespace {

// Every test works on an environment built by AppEnvironmentTest: clips go into the history
// through env->store(), and the clipboard is filled separately, so a test decides for each source
// what it holds.
class RecipientSourcesTest : public AppEnvironmentTest {
protected:
    // The standard environment stands before each test body runs. A test that needs other parts
    // has to reset env and build again, as the language recogniser test does.
    void SetUp() override { build(); }

    // Stores `texts` oldest first, so the last one is the newest clip.
    void storeTexts(const QStringList& texts) {
        // Each text is dated one second after the one before it: of five texts, the first gets
        // now() and the last now() plus 4 seconds. "Newest first" is therefore settled by the
        // dates and not by how fast the inserts run.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            storeText(texts[i], now().addSecs(i));
        }
    }

    // The expiry lies an hour ahead, so the clip is still in the history when it is read but is
    // marked as short-lived. Inserting it directly lets the test set that field.
    void storeExpiring(const QString& text, int secondsAfterStart) {
        ClipItem item = textClip(text, now().addSecs(secondsAfterStart));
        item.expiresAt = now().addSecs(3600);
        env->store().insert(item);
    }

    // The text is offered as UTF-8 plain text only, so a read that finds it went through that one
    // format.
    void copy(const QString& text) {
        Clipboard::Content content;
        content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), text.toUtf8());
        clipboard.copyFromOtherProgram(content);
    }
};

// The clipboard text leads and at most three texts from the history follow, newest first. The
// filters act on the history alone: a clip equal to the template is dropped, while a clipboard
// text equal to it stays.
TEST_F(RecipientSourcesTest, ClipboardTextThenThreeRecentTexts) {
    const QString tmpl = QStringLiteral("{{anrede}}\n\nvielen Dank");
    struct Case {
        const char* name;
        std::optional<QString> clipboardText;
        QStringList storedOldestFirst;
        QStringList expected;
    };
    // TemplateTextSkippedAmongFive, traced: the clips are read as 5, template, 3, 2, 1; the
    // template drops out and the first three left are 5, 3 and 2, behind the clipboard's "c". In
    // the case with "  Anna \n" nothing is trimmed or merged, so the same text stands there twice,
    // once from each source.
    const Case cases[] = {
        {"NothingAnywhere", std::nullopt, {}, {}},
        {"EmptyClipboardTextSkipped", QString(), {QStringLiteral("a")}, {QStringLiteral("a")}},
        {"ClipboardTextAsItIsEvenWhenEqualToNewestClip", QStringLiteral("  Anna \n"),
         {QStringLiteral("x"), QStringLiteral("  Anna \n")},
         {QStringLiteral("  Anna \n"), QStringLiteral("  Anna \n"), QStringLiteral("x")}},
        {"NewestFirstAtMostThree", std::nullopt,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
          QStringLiteral("5")},
         {QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3")}},
        {"TemplateTextSkippedAmongFive", QStringLiteral("c"),
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), tmpl, QStringLiteral("5")},
         {QStringLiteral("c"), QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("2")}},
        {"ClipboardTextEqualToTemplateStays", tmpl, {}, {tmpl}},
    };
    for (const Case& c : cases) {
        // Each case needs an empty history, or clips of the case before would be among the newest.
        // The rows are deleted first and a new environment is then built.
        executeSql(QStringLiteral("DELETE FROM clipItem"));
        env.reset();
        build();
        storeTexts(c.storedOldestFirst);
        const RecipientSources sources =
            RecipientSources::collect(c.clipboardText, env->store(), tmpl);
        EXPECT_EQ(sources.texts, c.expected) << c.name;
        // No text in these cases has to be kept from the model, so both lists must agree in
        // content and order.
        EXPECT_EQ(sources.modelTexts, c.expected) << c.name;
    }
}

// The limit of five counts clips read, not texts found. The four images and "Anna Schmidt" are the
// five newest, so the sixth clip is not reached, although only one of the three places for texts
// is taken.
TEST_F(RecipientSourcesTest, ClipsWithoutPlainTextAreSkippedAndOnlyFiveAreRead) {
    const auto storeImage = [this](int index) {
        ClipItem image;
        image.kind = ClipItemKind::image;
        // The index goes into the bytes ("png0" to "png3"), so the four images differ in content.
        image.imageData = QByteArray("png") + QByteArray::number(index);
        image.byteSize = image.imageData->size();
        // Starting at 10 seconds puts every image after both texts, which are dated 0 and 1
        // second.
        image.createdAt = now().addSecs(10 + index);
        env->store().insert(image);
    };
    storeText(QStringLiteral("Sechstneueste"), now());
    storeText(QStringLiteral("Anna Schmidt"), now().addSecs(1));
    for (int i = 0; i < 4; ++i) {
        storeImage(i);
    }

    EXPECT_EQ(RecipientSources::collect(std::nullopt, env->store(), QString()).texts,
              QStringList{QStringLiteral("Anna Schmidt")});
}

// Detection gets every text, secrets included; only modelTexts is filtered. Both lists are checked
// in each case, so withholding a text from the model must not hide it from detection.
TEST_F(RecipientSourcesTest, SecretsNeverReachTheModel) {
    // Newest first: an expiring one-time code, a password kept without expiry, a mail.
    storeText(QStringLiteral("Liebe Anna,\n\nbis morgen."), now());
    storeText(QStringLiteral("Tr0ub4dor&3xyzQ"), now().addSecs(1));
    storeExpiring(QStringLiteral("Der Code lautet 482913"), 2);

    // The clipboard text comes without an expiry, so the decision rests on the text itself or on
    // an equal clip in the history. The one-time code is written with a space in the middle and
    // must still be held back.
    const struct {
        const char* name;
        QString clipboardText;
        bool clipboardTextSent;
    } cases[] = {
        {"PlainMessage", QStringLiteral("Hallo Tom"), true},
        {"EqualToAnExpiringClip", QStringLiteral("Der Code lautet 482913"), false},
        {"OneTimeCode", QStringLiteral("482 913"), false},
        {"Iban", QStringLiteral("DE89 3704 0044 0532 0130 00"), false},
        {"CardNumber", QStringLiteral("4111 1111 1111 1111"), false},
        {"Token", QStringLiteral("ghp_abcdefghijklmnop1234"), false},
    };
    for (const auto& c : cases) {
        const RecipientSources sources =
            RecipientSources::collect(c.clipboardText, env->store(), QString());
        EXPECT_EQ(sources.texts,
                  (QStringList{c.clipboardText, QStringLiteral("Der Code lautet 482913"),
                               QStringLiteral("Tr0ub4dor&3xyzQ"),
                               QStringLiteral("Liebe Anna,\n\nbis morgen.")}))
            << c.name;
        // Of the three stored clips only the mail may pass, whatever the clipboard holds.
        // PlainMessage thus expects "Hallo Tom" and the mail, Iban the mail alone.
        QStringList expectedModel;
        if (c.clipboardTextSent) {
            expectedModel.append(c.clipboardText);
        }
        expectedModel.append(QStringLiteral("Liebe Anna,\n\nbis morgen."));
        EXPECT_EQ(sources.modelTexts, expectedModel) << c.name;
    }
}

// With the table gone the history cannot be read. That must not cost the user the recipient on the
// clipboard: collect still returns, with the clipboard text alone in both lists.
TEST_F(RecipientSourcesTest, UnreadableHistoryLeavesTheClipboardText) {
    storeText(QStringLiteral("Anna Schmidt"));
    executeSql(QStringLiteral("DROP TABLE clipItem"));

    const RecipientSources sources =
        RecipientSources::collect(QStringLiteral("Herr Müller"), env->store(), QString());
    EXPECT_EQ(sources.texts, QStringList{QStringLiteral("Herr Müller")});
    EXPECT_EQ(sources.modelTexts, QStringList{QStringLiteral("Herr Müller")});
}

TEST_F(RecipientSourcesTest, EnvironmentReadsTheClipboardAndDetects) {
    FakeLanguageRecognizer recognizer;
    recognizer.setAnswer(SalutationLanguage::french);
    // SetUp has already built an environment without this recogniser, so it is dropped and a new
    // one is built from parts that point to the fake.
    env.reset();
    AppEnvironmentParts p = parts();
    p.languageRecognizer = &recognizer;
    build(std::move(p));
    storeText(QStringLiteral("Merci pour le document, je regarde demain."));
    // With nothing copied the answer is no value rather than an empty string, and the stored clip
    // does not stand in for the clipboard.
    EXPECT_EQ(env->clipboardPlainText(), std::nullopt);

    copy(QStringLiteral("Anna Schmidt"));
    EXPECT_EQ(env->clipboardPlainText(), QStringLiteral("Anna Schmidt"));

    // The environment reads the clipboard and the history itself; only the template's text is
    // passed in.
    const RecipientSources sources = env->recipientSources(QStringLiteral("{{vorname}}"));
    EXPECT_EQ(sources.texts,
              (QStringList{QStringLiteral("Anna Schmidt"),
                           QStringLiteral("Merci pour le document, je regarde demain.")}));
    // Name and language may come from different sources: the name from the clipboard, the language
    // from the French clip.
    const RecipientGuess guess = env->detectRecipient(sources.texts);
    EXPECT_EQ(guess.firstName, QStringLiteral("Anna"));
    EXPECT_EQ(guess.lastName, QStringLiteral("Schmidt"));
    // No cue anywhere: the recogniser reads the longest source.
    EXPECT_EQ(guess.language, SalutationLanguage::french);
    // The stored sentence has 42 characters against 12 on the clipboard, so it is chosen although
    // the clipboard text comes first in the list.
    EXPECT_EQ(recognizer.lastText(), QStringLiteral("Merci pour le document, je regarde demain."));
}

// The explicit UTF-8 format wins when both are there. The plain format is the fallback, and its
// bytes are read as UTF-8 too, or the umlaut in PlainOnly would be garbled.
TEST(ClipboardPlainTextTest, Utf8FormatFirstThenPlain) {
    const struct {
        const char* name;
        std::optional<QByteArray> utf8;
        std::optional<QByteArray> plain;
        std::optional<QString> expected;
    } cases[] = {
        {"None", std::nullopt, std::nullopt, std::nullopt},
        {"Utf8Only", QByteArray("Grüße"), std::nullopt, QStringLiteral("Grüße")},
        {"PlainOnly", std::nullopt, QByteArray("Grüße"), QStringLiteral("Grüße")},
        {"Utf8Wins", QByteArray("eins"), QByteArray("zwei"), QStringLiteral("eins")},
    };
    for (const auto& c : cases) {
        Clipboard::Content content;
        // HTML is present in every case, so None also shows that markup alone does not count as
        // plain text.
        content.setData(QStringLiteral("text/html"), QByteArray("<b>x</b>"));
        if (c.plain) {
            content.setData(QString::fromLatin1(Clipboard::kPlainTextType), *c.plain);
        }
        if (c.utf8) {
            content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), *c.utf8);
        }
        EXPECT_EQ(content.plainText(), c.expected) << c.name;
    }
}

}  // namespace
