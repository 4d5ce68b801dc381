// The file dialogs of board export and import: the save dialog offers the board's file name,
// a chosen file reaches the caller once, cancelling gives none, and a second request while one
// is open is answered with none at once.
#include <WidgetFileDialogs.h>

#include <QtApplicationEnvironment.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("tavrin-library-file-dialogs-test"));

using Answer = std::optional<std::optional<QString>>;  // outer none: not answered yet

TEST(WidgetFileDialogs, TheSaveDialogOffersTheBoardsFileNameAndHandsOnTheChoice) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WidgetFileDialogs dialogs;
    Answer answer;
    int replies = 0;
    dialogs.chooseSaveFile(QStringLiteral("Rechnungen.tavrinboard"),
                           [&](std::optional<QString> path) {
                               answer = path;
                               ++replies;
                           });
    ASSERT_NE(dialogs.dialog(), nullptr);
    EXPECT_EQ(dialogs.dialog()->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(dialogs.dialog()->selectedFiles().isEmpty());
    EXPECT_TRUE(dialogs.dialog()->selectedFiles().first().endsWith("/Rechnungen.tavrinboard"));

    Answer second;
    dialogs.chooseOpenFile([&](std::optional<QString> path) { second = path; });
    EXPECT_EQ(second, Answer(std::optional<QString>()));

    const QString target = folder.filePath(QStringLiteral("Rechnungen.tavrinboard"));
    dialogs.dialog()->selectFile(target);
    static_cast<QDialog*>(dialogs.dialog())->accept();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(answer, Answer(target));
    EXPECT_FALSE(dialogs.isOpen());
}

TEST(WidgetFileDialogs, CancellingGivesNone) {
    WidgetFileDialogs dialogs;
    Answer answer;
    dialogs.chooseOpenFile([&](std::optional<QString> path) { answer = path; });
    ASSERT_NE(dialogs.dialog(), nullptr);
    EXPECT_EQ(dialogs.dialog()->fileMode(), QFileDialog::ExistingFile);
    dialogs.dialog()->reject();
    EXPECT_EQ(answer, Answer(std::optional<QString>()));
}

TEST(WidgetFileDialogs, AnOpenDialogIsAnsweredWithNoneWhenTheOwnerGoes) {
    Answer answer;
    {
        WidgetFileDialogs dialogs;
        dialogs.chooseOpenFile([&](std::optional<QString> path) { answer = path; });
    }
    EXPECT_EQ(answer, Answer(std::optional<QString>()));
}

}  // namespace
