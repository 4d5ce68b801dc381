// The program's desktop dialogs behind the passphrase and file seams, offscreen: each answers
// once, with what the user chose or with none, a second request while one is open is answered
// with none at once, and a dialog still open when its owner goes answers with none.

#include <QtApplicationEnvironment.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QtFileDialogs.h>
#include <QtOwnTranslations.h>
#include <QtPassphrasePrompt.h>

#include <memory>
#include <optional>

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand in the
// one QString belongs to, which these macros open if Qt was built with one. Failure messages then
// show the text itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// Registered while static objects are initialised, before the tests start. GoogleTest takes
// ownership of the environment and deletes it.
const ::testing::Environment* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("desktop-dialogs-test"));

// Waits for a visible top-level window of type T and returns it, or null once the default time of
// qWaitFor has run out. Events are processed meanwhile, so a dialog shown a little later is found
// too. The first match wins, so a test has to close one dialog before it looks for the next of the
// same type.
template <typename T>
T* openDialog() {
    T* found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible()) {
                found = dialog;
                return true;
            }
        }
        return false;
    });
    return shown ? found : nullptr;
}

// What a reply handed over, and how often.
struct Answer {
    // Needed beside value: an unanswered request and one answered with none both leave value
    // empty, and only the count tells them apart. It also shows a reply that is called twice.
    int calls = 0;
    std::optional<QString> value;
    // The callback keeps a pointer to this Answer, which therefore has to stay where it is until
    // the reply has been called.
    std::function<void(std::optional<QString>)> reply() {
        return [this](std::optional<QString> v) {
            ++calls;
            value = std::move(v);
        };
    }
};

TEST(DesktopDialogsTest, thePassphraseComesAsTypedAndCancelGivesNone) {
    struct Case {
        const char* name;
        QString typed;
        bool accept;
        std::optional<QString> expected;
    };
    // The passphrase must arrive untrimmed, spaces included. Accepting an empty field gives an
    // empty string, which is not the same as none, and cancelling gives none although something
    // had been typed.
    const QList<Case> cases = {
        {"typed with spaces", QStringLiteral("  geheim 12  "), true, QStringLiteral("  geheim 12  ")},
        {"empty", QString(), true, QString()},
        {"cancelled", QStringLiteral("geheim-lang"), false, std::nullopt},
    };
    // One prompt serves all the cases, so they also show that it can be asked again after an
    // accepted and after a cancelled dialog.
    QtPassphrasePrompt prompt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer;
        prompt.askPassphrase(QStringLiteral("Titel"), QStringLiteral("Mindestens 8 Zeichen."),
                             answer.reply());
        auto* dialog = openDialog<QInputDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
        EXPECT_TRUE(dialog->labelText().contains(QStringLiteral("Mindestens 8 Zeichen.")));
        // A second request while this one is open.
        Answer second;
        prompt.askPassphrase(QStringLiteral("Noch einer"), QString(), second.reply());
        // Checked without processing events in between: the refusal has to come before
        // askPassphrase returns, and the first request must still be waiting for its answer.
        EXPECT_EQ(second.calls, 1);
        EXPECT_EQ(second.value, std::nullopt);
        EXPECT_EQ(answer.calls, 0);
        dialog->setTextValue(c.typed);
        if (c.accept) dialog->accept(); else dialog->reject();
        // The answer may arrive after accept() or reject() has returned, so events are processed
        // until it does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.calls == 1; }));
        EXPECT_EQ(answer.value, c.expected);
    }
}

TEST(DesktopDialogsTest, anOpenPromptAnswersNoneWhenItsOwnerGoes) {
    Answer answer;
    auto prompt = std::make_unique<QtPassphrasePrompt>();
    prompt->askPassphrase(QStringLiteral("Titel"), QString(), answer.reply());
    ASSERT_NE(openDialog<QInputDialog>(), nullptr);
    // Destroying the prompt has to deliver the answer itself. No events run between this line and
    // the checks, so a reply put off to the event loop would be missed.
    prompt.reset();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.value, std::nullopt);
}

TEST(DesktopDialogsTest, theFileChoosersGiveAnAbsolutePathOrNone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QtFileDialogs dialogs;
    {
        SCOPED_TRACE("save, with the proposed name filled in");
        Answer answer;
        dialogs.chooseSaveFile(QStringLiteral("Tavrin-Sicherung-2026-03-02.tavrinbackup"),
                               answer.reply());
        auto* dialog = openDialog<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        Answer second;
        // Save and open share the limit of one dialog at a time: the open request is turned away
        // while the save dialog is still showing.
        dialogs.chooseOpenFile(second.reply());
        EXPECT_EQ(second.calls, 1);
        EXPECT_EQ(second.value, std::nullopt);
        // The new temporary folder holds no file of this name, so no question about overwriting
        // gets in the way of accept().
        dialog->setDirectory(folder.path());
        dialog->selectFile(QStringLiteral("Tavrin-Sicherung-2026-03-02.tavrinbackup"));
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.calls == 1; }));
        EXPECT_EQ(answer.value, folder.filePath(QStringLiteral("Tavrin-Sicherung-2026-03-02.tavrinbackup")));
    }
    {
        SCOPED_TRACE("open, cancelled");
        Answer answer;
        dialogs.chooseOpenFile(answer.reply());
        auto* dialog = openDialog<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.calls == 1; }));
        EXPECT_EQ(answer.value, std::nullopt);
    }
}

// The parts of a file chooser that Qt words itself (tool tips, buttons it names) follow the
// interface language, in both directions of a switch.
TEST(DesktopDialogsTest, QtsOwnWordsInTheFileChooserFollowTheInterfaceLanguage) {
    struct Case {
        AppLanguage language;
        const char* back;
        const char* detailView;
    };
    // German comes back in the third row to show that the English words are dropped again, not
    // just that German works at the start.
    const QList<Case> cases = {
        {AppLanguage::german, "Zurück", "Details"},
        {AppLanguage::english, "Back", "Detail View"},
        {AppLanguage::german, "Zurück", "Details"},
    };
    QtOwnTranslations qtTexts;
    // The same chooser object is used in each round, so words kept from an earlier language would
    // show up in a later one.
    QtFileDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.back);
        ASSERT_TRUE(qtTexts.follow(c.language)) << QtOwnTranslations::defaultFolder().toStdString();
        Answer answer;
        dialogs.chooseOpenFile(answer.reply());
        auto* dialog = openDialog<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        // These are the object names of the buttons in Qt's own file dialog. A native dialog of
        // the platform would have no such child widgets, and the lookup would give null.
        auto* back = dialog->findChild<QToolButton*>(QStringLiteral("backButton"));
        auto* detail = dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"));
        ASSERT_TRUE(back != nullptr && detail != nullptr);
        EXPECT_EQ(back->toolTip(), QString::fromUtf8(c.back));
        EXPECT_EQ(detail->toolTip(), QString::fromUtf8(c.detailView));
        dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.calls == 1; }));
    }
}

}  // namespace
