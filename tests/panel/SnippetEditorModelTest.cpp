// The snippet editor's heading, its save button and what it reports.
#include <SnippetEditorModel.h>

#include <gtest/gtest.h>

namespace {

// Exercises the editor's model without its view: the tests set kind, title and text, then read the
// heading, the save button's state or the reported values. Recorder gathers the latter, adding one
// title and one text per save signal, so equal indexes belong together. Its connection captures
// the recorder's own address, so it must stay where it was built and the model must not emit after
// it is gone.
struct Recorder {
    explicit Recorder(SnippetEditorModel& snippet) {
        QObject::connect(&snippet, &SnippetEditorModel::save,
                         [this](const QString& title, const QVariant& text) {
                             titles.append(title);
                             texts.append(text);
                         });
    }
    QStringList titles;
    QVariantList texts;
};

TEST(SnippetEditorModelTest, HeadingAndSaveButtonByKindAndText) {
    struct Case {
        const char* name;
        bool isExisting;
        bool textEditable;
        const char* text;
        const char* heading;
        bool canSave;
    };
    // Whether saving is possible depends on the text only while the text can be edited: the
    // emptied text item is refused, the image item with its empty text is not.
    const Case cases[] = {
        {"new, empty", false, true, "", "Neues Snippet", false},
        {"new, blanks and line breaks", false, true, "  \n\t \n", "Neues Snippet", false},
        {"new, a character", false, true, " \nx", "Neues Snippet", true},
        {"text item", true, true, "Hallo", "Snippet bearbeiten", true},
        {"text item emptied", true, true, "", "Snippet bearbeiten", false},
        {"image item", true, false, "", "Titel ändern", true},
    };
    for (const Case& c : cases) {
        SnippetEditorModel snippet;
        snippet.setIsExisting(c.isExisting);
        snippet.setTextEditable(c.textEditable);
        snippet.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(snippet.heading(), QString::fromUtf8(c.heading)) << c.name;
        EXPECT_EQ(snippet.canSave(), c.canSave) << c.name;
    }
}

TEST(SnippetEditorModelTest, SavesTitleAndTextAsTyped) {
    SnippetEditorModel snippet;
    Recorder recorder(snippet);
    // Refused for want of text. The single recorded title further down proves that this call
    // emitted nothing.
    EXPECT_FALSE(snippet.submit());
    // Blanks alone stay as typed; unlike the rename card, this editor does not trim.
    snippet.setTitle(QStringLiteral("   "));
    snippet.setText(QStringLiteral("  Gruß\n"));
    EXPECT_TRUE(snippet.submit());
    ASSERT_EQ(recorder.titles.size(), 1);
    EXPECT_EQ(recorder.titles[0], QStringLiteral("   "));
    EXPECT_EQ(recorder.texts[0], QVariant(QStringLiteral("  Gruß\n")));
}

TEST(SnippetEditorModelTest, ATitleOnlyEditPassesNoText) {
    SnippetEditorModel snippet;
    Recorder recorder(snippet);
    snippet.setIsExisting(true);
    snippet.setTextEditable(false);
    // Given a text on purpose, to show that it is held back. The null variant tells "text not
    // edited" apart from a text that is empty.
    snippet.setText(QStringLiteral("https://example.org"));
    EXPECT_TRUE(snippet.submit());
    ASSERT_EQ(recorder.texts.size(), 1);
    EXPECT_EQ(recorder.titles[0], QString());
    EXPECT_TRUE(recorder.texts[0].isNull());
}

TEST(SnippetEditorModelTest, ABraceInTheFirst400CharactersSwitchesToMonospace) {
    SnippetEditorModel snippet;
    snippet.setText(QStringLiteral("Hallo Welt"));
    EXPECT_FALSE(snippet.monospaced());
    snippet.setText(QStringLiteral("if (a) { b(); }"));
    EXPECT_TRUE(snippet.monospaced());
    // The 400 letters fill positions 0 to 399, so the brace at position 400 is the first one no
    // longer looked at. The flag was on before, so this also checks that it goes off again.
    snippet.setText(QString(400, QLatin1Char('x')) + QStringLiteral("{"));
    EXPECT_FALSE(snippet.monospaced());
    snippet.setText(QStringLiteral("Hallo Welt"));
    EXPECT_FALSE(snippet.monospaced());
}

}  // namespace
