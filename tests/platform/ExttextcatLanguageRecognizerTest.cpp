/*
 * Checks which language the recognizer gives for short messages and how it behaves when its files
 * are unusable. Each test hands it a temporary cache folder, so no state passes from one test to
 * the next. Trouble does not surface as an exception: the answer is an empty optional, and a
 * single line goes to the diagnostics callback where one is given. The recognition test relies on
 * the fingerprints in the default folder being present on the machine.
 */
#include <linux/ExttextcatLanguageRecognizer.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using L = SalutationLanguage;

TEST(ExttextcatLanguageRecognizerTest, RecognisesShortMessagesInTheFourLanguages) {
    QTemporaryDir cache;
    QStringList diagnostics;
    // The callback captures the diagnostics list by reference, so the list is declared first and
    // outlives the recognizer.
    const ExttextcatLanguageRecognizer recognizer(
        cache.path(), QString::fromLatin1(ExttextcatLanguageRecognizer::kDefaultFingerprintFolder),
        [&](const QString& line) { diagnostics.append(line); });
    const struct {
        const char* text;
        L language;
    } cases[] = {
        {"Hallo Jens, kannst du mir bitte die Unterlagen bis morgen schicken? Danke dir!",
         L::german},
        {"Vielen Dank für die schnelle Antwort, wir melden uns nächste Woche wieder.", L::german},
        {"Hi Sarah, could you please send me the slides before the meeting tomorrow?",
         L::english},
        {"Thanks for the quick reply, we will get back to you next week.", L::english},
        {"Salut Julien, peux-tu m'envoyer les documents avant la réunion de demain ?",
         L::french},
        {"Merci pour votre réponse rapide, nous vous recontacterons la semaine prochaine.",
         L::french},
        {"Ciao Marco, puoi mandarmi i documenti prima della riunione di domani?", L::italian},
        {"Grazie per la risposta veloce, ci sentiamo la settimana prossima.", L::italian},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recognizer.dominantLanguage(QString::fromUtf8(c.text)), c.language) << c.text;
    }
    // Successful recognition has to stay silent; the joined lines are printed on failure to show
    // what was reported.
    EXPECT_TRUE(diagnostics.isEmpty()) << diagnostics.join(u'\n').toStdString();
    // The recognizer leaves a list file in the cache folder. Its content is compared byte for
    // byte: one line per language, file name then language name, in a fixed order.
    QFile list(QDir(cache.path()).filePath(
        QString::fromLatin1(ExttextcatLanguageRecognizer::kListFileName)));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QByteArray("de.lm de--utf8\nen.lm en--utf8\nfr.lm fr--utf8\n"
                                         "it.lm it--utf8\n"));
}

TEST(ExttextcatLanguageRecognizerTest, TextWithoutLettersHasNoLanguage) {
    QTemporaryDir cache;
    const ExttextcatLanguageRecognizer recognizer(cache.path());
    EXPECT_EQ(recognizer.dominantLanguage(QString()), std::nullopt);
    EXPECT_EQ(recognizer.dominantLanguage(QStringLiteral("1234 5678 90 12 345 678")), std::nullopt);
}

TEST(ExttextcatLanguageRecognizerTest, MissingFingerprintsGiveNoLanguageAndOneLine) {
    QTemporaryDir cache;
    QTemporaryDir emptyFingerprints;
    QStringList diagnostics;
    const ExttextcatLanguageRecognizer recognizer(
        cache.path(), emptyFingerprints.path(),
        [&](const QString& line) { diagnostics.append(line); });
    // Three calls against an empty fingerprint folder, but just one line is expected below: the
    // failure is reported once, not once per message.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recognizer.dominantLanguage(
                      QStringLiteral("Vielen Dank für die schnelle Antwort, bis bald.")),
                  std::nullopt);
    }
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics.front().startsWith(QStringLiteral("Tavrin: Spracherkennung aus: ")))
        << diagnostics.front().toStdString();
    EXPECT_TRUE(diagnostics.front().contains(QStringLiteral("de.lm")));
}

TEST(ExttextcatLanguageRecognizerTest, UnwritableCacheFolderGivesNoLanguage) {
    QTemporaryDir dir;
    // A regular file stands where the cache's parent folder should be. Creating a folder beneath
    // it fails for every user, root included, which removing write permission would not ensure.
    const QString blocker = QDir(dir.path()).filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList diagnostics;
    const ExttextcatLanguageRecognizer recognizer(
        blocker + QStringLiteral("/cache"),
        QString::fromLatin1(ExttextcatLanguageRecognizer::kDefaultFingerprintFolder),
        [&](const QString& line) { diagnostics.append(line); });
    EXPECT_EQ(recognizer.dominantLanguage(
                  QStringLiteral("Thanks for the quick reply, we will get back to you.")),
              std::nullopt);
    EXPECT_EQ(diagnostics.size(), 1);
}

}  // namespace
