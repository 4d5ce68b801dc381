// The rename card of a clip: what it saves and when it offers to remove the title.
#include <RenameClipModel.h>

#include <gtest/gtest.h>

namespace {

// Drives the model alone, with no panel around it. Each test connects a lambda to the save signal,
// changes the model through its setters and compares the whole list of collected titles, so a
// missing or a second signal fails just as a wrong text does.
TEST(RenameClipModelTest, SavesTheTitleTrimmedOfBlanksAndTabs) {
    struct Case { const char* typed; const char* saved; };
    const Case cases[] = {
        {"Meeting-Link Team", "Meeting-Link Team"},
        {"  IBAN privat\t", "IBAN privat"},
        {"   ", ""},
        {"", ""},
        {"Zwei  Worte", "Zwei  Worte"},
    };
    for (const Case& c : cases) {
        RenameClipModel rename;
        QStringList saved;
        QObject::connect(&rename, &RenameClipModel::save,
                         [&saved](const QString& title) { saved.append(title); });
        rename.setTitle(QString::fromUtf8(c.typed));
        rename.submit();
        // For "   " the list must hold one empty string, not be empty: a blank title is still
        // reported. Blanks inside stay, as in "Zwei  Worte".
        EXPECT_EQ(saved, QStringList({QString::fromUtf8(c.saved)})) << c.typed;
    }
}

TEST(RenameClipModelTest, RemoveOnlyForATitledClipAndItSavesTheEmptyText) {
    RenameClipModel rename;
    QStringList saved;
    QObject::connect(&rename, &RenameClipModel::save,
                     [&saved](const QString& title) { saved.append(title); });
    EXPECT_FALSE(rename.canRemove());
    rename.setCurrentTitle(QStringLiteral("IBAN"));
    EXPECT_TRUE(rename.canRemove());
    EXPECT_EQ(rename.title(), QStringLiteral("IBAN"));
    // The field now differs from the current title, so the empty text below shows that removing
    // ignores what was typed.
    rename.setTitle(QStringLiteral("Anders"));
    rename.removeTitle();
    EXPECT_EQ(saved, QStringList({QString()}));
}

}  // namespace
