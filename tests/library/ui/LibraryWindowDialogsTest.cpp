// The window's own dialogs behind the seams: a request shows through the properties, the
// view's answer reaches the caller once, and no request is left waiting.
#include <LibraryWindowDialogs.h>

#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Answer = std::optional<std::optional<QString>>;  // outer none: not answered yet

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

    dialogs.acceptPassphrase(QStringLiteral("  mit Leerzeichen "));
    dialogs.acceptPassphrase(QStringLiteral("zweites Mal"));
    dialogs.cancelPassphrase();

    EXPECT_EQ(replies, 1);
    EXPECT_EQ(answer, Answer(QStringLiteral("  mit Leerzeichen ")));
    EXPECT_FALSE(dialogs.isPassphraseOpen());
    EXPECT_EQ(changed.count(), 2);
}

TEST(LibraryWindowDialogs, SecondRequestWhileOneIsOpenIsCancelledAtOnce) {
    LibraryWindowDialogs dialogs;
    Answer first;
    Answer second;
    dialogs.askPassphrase("A", "", [&](std::optional<QString> t) { first = t; });
    dialogs.askPassphrase("B", "", [&](std::optional<QString> t) { second = t; });
    EXPECT_EQ(second, Answer(std::optional<QString>()));
    EXPECT_EQ(dialogs.passphraseTitle(), "A");
    dialogs.cancelPassphrase();
    EXPECT_EQ(first, Answer(std::optional<QString>()));
}

TEST(LibraryWindowDialogs, FileChoosersTakeLocalFilesOnly) {
    struct Case {
        const char* name;
        QString chosen;
        std::optional<QString> path;
    };
    const QList<Case> cases = {
        {"localFileUrl", QUrl::fromLocalFile("/tmp/Rechnungen.tavrinboard").toString(),
         QStringLiteral("/tmp/Rechnungen.tavrinboard")},
        {"path", QStringLiteral("/tmp/Rechnungen.tavrinboard"),
         QStringLiteral("/tmp/Rechnungen.tavrinboard")},
        {"remote", QStringLiteral("https://example.org/a.tavrinboard"), std::nullopt},
        {"relative", QStringLiteral("Rechnungen.tavrinboard"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryWindowDialogs dialogs;
        Answer answer;
        dialogs.chooseSaveFile("Rechnungen.tavrinboard",
                               [&](std::optional<QString> path) { answer = path; });
        EXPECT_EQ(dialogs.fileDialogMode(), "save");
        EXPECT_EQ(dialogs.suggestedFileName(), "Rechnungen.tavrinboard");
        dialogs.fileChosen(c.chosen);
        EXPECT_EQ(answer, Answer(c.path));
        EXPECT_EQ(dialogs.fileDialogMode(), "");
    }
    LibraryWindowDialogs dialogs;
    Answer answer;
    dialogs.chooseOpenFile([&](std::optional<QString> path) { answer = path; });
    EXPECT_EQ(dialogs.fileDialogMode(), "open");
    dialogs.fileDialogCancelled();
    EXPECT_EQ(answer, Answer(std::optional<QString>()));
}

TEST(LibraryWindowDialogs, ClosingTheWindowOrDestroyingAnswersEveryOpenRequest) {
    Answer passphrase;
    Answer file;
    {
        LibraryWindowDialogs dialogs;
        dialogs.showAlert("Import fehlgeschlagen", "Passphrase falsch oder Datei beschädigt.");
        EXPECT_TRUE(dialogs.isAlertOpen());
        EXPECT_EQ(dialogs.alertMessage(), "Import fehlgeschlagen");
        dialogs.askPassphrase("A", "", [&](std::optional<QString> t) { passphrase = t; });
        dialogs.chooseOpenFile([&](std::optional<QString> p) { file = p; });
        dialogs.cancelAll();
        EXPECT_FALSE(dialogs.isAlertOpen());
        EXPECT_EQ(passphrase, Answer(std::optional<QString>()));
        EXPECT_EQ(file, Answer(std::optional<QString>()));

        passphrase.reset();
        dialogs.askPassphrase("B", "", [&](std::optional<QString> t) { passphrase = t; });
    }
    EXPECT_EQ(passphrase, Answer(std::optional<QString>()));
}

}  // namespace
