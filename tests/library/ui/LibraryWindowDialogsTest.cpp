// The window's own dialogs behind the seams: a request shows through the properties, the
// view's answer reaches the caller once, and no request is left waiting.
#include <LibraryWindowDialogs.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Answer = std::optional<std::optional<QString>>;  // outer none: not answered yet

// Three answers are given and one may get through. Replies and change signals are counted
// separately, because a late answer could run the callback again or only disturb the properties
// the view reads.
TEST(LibraryWindowDialogs, PassphraseRequestShowsAndIsAnsweredOnce) {
    LibraryWindowDialogs dialogs;
    QSignalSpy changed(&dialogs, &LibraryWindowDialogs::passphraseChanged);
    Answer answer;
    int replies = 0;
    dialogs.askPassphrase("Titel", "Hinweis", [&](std::optional<QString> text) {
        answer = text;
        ++replies;
    });
    EXPECT_TRUE(dialogs.isPassphraseOpen());
    EXPECT_EQ(dialogs.passphraseTitle(), "Titel");
    EXPECT_EQ(dialogs.passphraseText(), "Hinweis");

    // The spaces at both ends have to reach the caller as typed; trimming would change the
    // passphrase.
    dialogs.acceptPassphrase(QStringLiteral("  mit Leerzeichen "));
    dialogs.acceptPassphrase(QStringLiteral("zweites Mal"));
    dialogs.cancelPassphrase();

    EXPECT_EQ(replies, 1);
    EXPECT_EQ(answer, Answer(QStringLiteral("  mit Leerzeichen ")));
    EXPECT_FALSE(dialogs.isPassphraseOpen());
    // One signal for the opening and one for the closing. The second accept and the late cancel
    // find no open request and add none.
    EXPECT_EQ(changed.count(), 2);
}

TEST(LibraryWindowDialogs, SecondRequestWhileOneIsOpenIsCancelledAtOnce) {
    LibraryWindowDialogs dialogs;
    Answer first;
    Answer second;
    dialogs.askPassphrase("A", "", [&](std::optional<QString> t) { first = t; });
    dialogs.askPassphrase("B", "", [&](std::optional<QString> t) { second = t; });
    // Outer value present, inner one empty: the caller was answered, with a cancel. A plain empty
    // Answer would mean that it is still waiting.
    EXPECT_EQ(second, Answer(std::optional<QString>()));
    EXPECT_EQ(dialogs.passphraseTitle(), "A");
    dialogs.cancelPassphrase();
    EXPECT_EQ(first, Answer(std::optional<QString>()));
}

TEST(LibraryWindowDialogs, ClosingTheWindowOrDestroyingAnswersEveryOpenRequest) {
    // Declared outside the block because the callback writes to it while the dialogs are being
    // destroyed.
    Answer passphrase;
    {
        LibraryWindowDialogs dialogs;
        dialogs.showAlert("Import fehlgeschlagen", "Passphrase falsch oder Datei beschädigt.");
        EXPECT_TRUE(dialogs.isAlertOpen());
        EXPECT_EQ(dialogs.alertMessage(), "Import fehlgeschlagen");
        dialogs.askPassphrase("A", "", [&](std::optional<QString> t) { passphrase = t; });
        dialogs.cancelAll();
        EXPECT_FALSE(dialogs.isAlertOpen());
        EXPECT_EQ(passphrase, Answer(std::optional<QString>()));

        // Forgets the cancel from cancelAll(), so the last check can pass only through an answer
        // given by the destructor.
        passphrase.reset();
        dialogs.askPassphrase("B", "", [&](std::optional<QString> t) { passphrase = t; });
    }
    EXPECT_EQ(passphrase, Answer(std::optional<QString>()));
}

}  // namespace
