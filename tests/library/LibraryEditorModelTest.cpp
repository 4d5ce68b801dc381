// The library's editor pane: the 0.4 s autosave, saving before the selection moves on, what is
// stored for each kind, edits the store refuses, the notices, the template help and the footer.
#include <LocaleDateFormatter.h>
#include "LibraryTestSupport.h"

#include <StoreFaults.h>

#include <LibraryEditorModel.h>

#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;

// Tests drive the editor through the selection in the state and through the scheduler's clock,
// then compare with what the board store holds. Time passes just when a test advances the
// scheduler, so "before the pause" and "after the pause" are exact.
class LibraryEditorModelTest : public LibraryTest {
protected:
    std::unique_ptr<LibraryEditorModel> editor;
    Board board;

    // The base runs first because the board and the editor are made from its env, state and
    // scheduler.
    void SetUp() override {
        LibraryTest::SetUp();
        board = makeBoard(QStringLiteral("Vorlagen"));
        editor = std::make_unique<LibraryEditorModel>(*env, *state, scheduler);
        // Tests start with the editor on screen; switching this off is itself a trigger for
        // saving, see LeavingTheScreenSaves.
        editor->setShown(true);
    }
    // The editor was built from *env and *state, so it has to go before the base takes its fixture
    // down.
    void TearDown() override {
        editor.reset();
        LibraryTest::TearDown();
    }
    // Adds an item of any kind to the board. The text is stored as given whatever the kind, so a
    // colour or link item may hold plain words such as "Inhalt".
    BoardItem addClip(ClipItemKind kind, const QString& text,
                      const std::optional<QString>& title = std::nullopt,
                      const std::optional<QString>& app = std::nullopt) {
        ClipItem clip = textClip(text, now());
        clip.kind = kind;
        clip.sourceAppName = app;
        if (kind == ClipItemKind::richText) clip.rtfData = QByteArray("{\\rtf1 fett}");
        // Advancing the clock also runs saves that fall due within this second. Adding an item
        // while an edit is pending would therefore store that edit early.
        scheduler.advance(1s);
        return boards().insertItemAtTop(clip, *board.id, title);
    }
    // Reads the item from the store afresh instead of asking the state, so an edit that reached
    // just the list is not mistaken for a saved one. An unknown ID is reported as a failure, but
    // the test runs on with a default item.
    BoardItem stored(qint64 id) {
        for (const BoardItem& item : boards().items(*board.id)) {
            if (item.id == id) return item;
        }
        ADD_FAILURE() << "item " << id << " not stored";
        return {};
    }
    // The reload comes first so that an item just added to the store is in the list when it gets
    // selected.
    void show(const BoardItem& item) {
        state->reload(*env);
        state->setSelectedItemIDs({*item.id});
    }
};

TEST_F(LibraryEditorModelTest, OneSaveAfterThePause) {
    const BoardItem item = addText(board, QStringLiteral("alt"));
    show(item);
    ASSERT_EQ(editor->content(), "editor");
    ASSERT_EQ(editor->text(), "alt");
    // Created after show(), so the reload and the selection are not counted as saves.
    QSignalSpy saves(state.get(), &LibraryState::itemsChanged);
    // Keystrokes 0.3 s apart: no pause of 0.4 s until the last.
    for (const char* typed : {"alt1", "alt12", "alt123"}) {
        editor->setText(QString::fromLatin1(typed));
        scheduler.advance(300ms);
    }
    EXPECT_EQ(stored(*item.id).content.plainText, "alt") << "nothing before the pause";
    EXPECT_EQ(saves.count(), 0);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    // The last keystroke fell at 0.6 s and the clock stands at 0.9 s, so these 100 ms reach 1.0 s,
    // the end of its 0.4 s pause. A timer running from the first keystroke would have stored
    // "alt12" at 0.4 s.
    scheduler.advance(100ms);
    EXPECT_EQ(stored(*item.id).content.plainText, "alt123");
    EXPECT_EQ(saves.count(), 1) << "one save";
    EXPECT_EQ(state->items()[0].content.plainText, "alt123") << "the list shows the edit";
    EXPECT_EQ(state->loadedItems()[0].content.plainText, "alt123");
    EXPECT_FALSE(editor->hasUnsavedChanges());
    // Nothing queued by the earlier keystrokes may save a second time.
    scheduler.runAll();
    EXPECT_EQ(saves.count(), 1);
}

// Unsaved means different from what is stored, not merely touched: once both fields are back at
// their old values there is nothing to write, even though setText and setTitle were called twice
// each.
TEST_F(LibraryEditorModelTest, RevertWithinThePauseSavesNothing) {
    const BoardItem item = addText(board, QStringLiteral("alt"), QStringLiteral("Titel"));
    show(item);
    QSignalSpy saves(state.get(), &LibraryState::itemsChanged);
    editor->setText(QStringLiteral("altx"));
    editor->setTitle(QStringLiteral("Titelx"));
    scheduler.advance(200ms);
    editor->setText(QStringLiteral("alt"));
    editor->setTitle(QStringLiteral("Titel"));
    scheduler.advance(1s);
    EXPECT_EQ(saves.count(), 0);
    // No task may stay queued once the pause has passed, even when it had nothing to store.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// Each case changes the selection 100 ms after the edit, well inside the 0.4 s pause. The stored
// "nachher" can therefore come from nothing but the selection change.
TEST_F(LibraryEditorModelTest, ANewSelectionSavesTheEditFirst) {
    struct Case {
        const char* name;
        std::function<void(const BoardItem& other, const BoardItem& link)> select;
        QString content;
    };
    const std::vector<Case> cases = {
        {"another text item", [&](const BoardItem& other, const BoardItem&) {
             state->setSelectedItemIDs({*other.id});
         }, "editor"},
        {"a link item", [&](const BoardItem&, const BoardItem& link) {
             state->setSelectedItemIDs({*link.id});
         }, "editor"},
        {"nothing", [&](const BoardItem&, const BoardItem&) { state->setSelectedItemIDs({}); },
         "none"},
        {"several", [&](const BoardItem& other, const BoardItem& link) {
             state->setSelectedItemIDs({*other.id, *link.id});
         }, "multiple"},
        {"another board", [&](const BoardItem&, const BoardItem&) {
             const Board next = makeBoard(QStringLiteral("Nächstes"));
             // The new board has so far just been added to the store; the state is reloaded before
             // it is asked to show it.
             state->reload(*env);
             state->showBoard(*next.id, *env);
         }, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardItem other = addText(board, QStringLiteral("anderes"));
        const BoardItem link = addClip(ClipItemKind::url, QStringLiteral("https://example.org"));
        const BoardItem item = addText(board, QStringLiteral("vorher"));
        // The case "another board" leaves a different board on show. Going back here keeps the
        // cases independent of their order.
        state->showBoard(*board.id, *env);
        state->reload(*env);
        state->setSelectedItemIDs({*item.id});
        editor->setText(QStringLiteral("nachher"));
        scheduler.advance(100ms);
        c.select(other, link);
        EXPECT_EQ(stored(*item.id).content.plainText, "nachher") << "stored at once";
        EXPECT_EQ(editor->content(), c.content);
        EXPECT_FALSE(editor->hasUnsavedChanges());
        // Whatever the edit had queued runs now, with another selection loaded, and must not alter
        // the item that was already saved.
        scheduler.runAll();
        EXPECT_EQ(stored(*item.id).content.plainText, "nachher");
    }
}

TEST_F(LibraryEditorModelTest, WhatIsStoredForEachKind) {
    struct Case {
        const char* name;
        ClipItemKind kind;
        QString title;     // typed into the title field
        // Because "" means that setText is not called, this table has no case for clearing an
        // item's text.
        QString text;      // typed into the text editor; "" leaves it
        std::optional<QString> storedTitle;
        QString storedText;
        ClipItemKind storedKind;
        QString shownLabel;
    };
    // The first two rows show the trimming: "\t Gruß  " is stored as "Gruß", and a title of blanks
    // becomes no title, so the list falls back to the content as its label. For the link, setText
    // is called with "verändert" and has to be ignored. The rich-text row turns into plain text
    // through a title change alone.
    const std::vector<Case> cases = {
        {"a title of spaces stores no title", ClipItemKind::text, "   \t ", "", std::nullopt,
         "Inhalt", ClipItemKind::text, "Inhalt"},
        {"a title is trimmed of spaces and tabs", ClipItemKind::text, "\t Gruß  ", "",
         QStringLiteral("Gruß"), "Inhalt", ClipItemKind::text, "Gruß"},
        {"a rich-text item with a new title becomes text", ClipItemKind::richText, "Fett", "",
         QStringLiteral("Fett"), "Inhalt", ClipItemKind::text, "Fett"},
        {"a text edit is stored", ClipItemKind::text, "", "Neu", std::nullopt, "Neu",
         ClipItemKind::text, "Neu"},
        {"a link changes only its title", ClipItemKind::url, "Seite", "verändert",
         QStringLiteral("Seite"), "Inhalt", ClipItemKind::url, "Seite"},
        {"a colour changes only its title", ClipItemKind::color, "Rot", "", QStringLiteral("Rot"),
         "Inhalt", ClipItemKind::color, "Rot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardItem item = addClip(c.kind, QStringLiteral("Inhalt"));
        show(item);
        editor->setTitle(c.title);
        if (!c.text.isEmpty()) editor->setText(c.text);
        scheduler.advance(400ms);
        const BoardItem after = stored(*item.id);
        EXPECT_EQ(after.title, c.storedTitle);
        EXPECT_EQ(after.content.plainText, c.storedText);
        EXPECT_EQ(after.content.kind, c.storedKind);
        // The trimmed form is not written back into the field. Otherwise a save in the middle of
        // typing would swallow the space before the next word.
        EXPECT_EQ(editor->title(), c.title) << "the field keeps what was typed";
        EXPECT_EQ(state->items()[0].displayTitle(), c.shownLabel);
    }
}

// After the search neither the list nor the editor's content offers the item any more, so the save
// has to rely on the ID and kind kept from loading it. No time is advanced, so the edit is stored
// by the item's disappearance and not by the pause.
TEST_F(LibraryEditorModelTest, TheKindIsRememberedWhenTheItemLeavesTheList) {
    const BoardItem item = addText(board, QStringLiteral("Rechnung"));
    show(item);
    editor->setText(QStringLiteral("Rechnung bezahlt"));
    // A search hides the item before the pause: the edit is still stored as text.
    state->setSearchText(QStringLiteral("gibt es nicht"));
    state->visibleItems(*env);
    EXPECT_EQ(editor->content(), "none");
    EXPECT_EQ(stored(*item.id).content.plainText, "Rechnung bezahlt");
}

TEST_F(LibraryEditorModelTest, AnEditTheStoreRefusesIsKeptAndTriedAgain) {
    const BoardItem first = addText(board, QStringLiteral("eins"));
    const BoardItem second = addText(board, QStringLiteral("zwei"));
    show(first);
    // From here on updates of boardItem rows fail while reading still works, so stored() and the
    // selection can be used as usual.
    StoreFaults faults(env->database());
    faults.failUpdates(QStringLiteral("boardItem"));

    editor->setText(QStringLiteral("eins!"));
    scheduler.advance(400ms);
    EXPECT_TRUE(editor->saveError().startsWith(QStringLiteral("Sichern fehlgeschlagen: ")))
        << editor->saveError().toStdString();
    // Some text has to follow the prefix, so that the user also sees a reason.
    EXPECT_GT(editor->saveError().size(), QStringLiteral("Sichern fehlgeschlagen: ").size());
    EXPECT_TRUE(editor->hasUnsavedChanges());
    // New items go on top, so "eins", added first, is at position 1.
    EXPECT_EQ(state->items()[1].content.plainText, "eins") << "the list keeps what is stored";

    // The next change tries again (and fails again).
    editor->setText(QStringLiteral("eins!!"));
    scheduler.advance(400ms);
    EXPECT_FALSE(editor->saveError().isEmpty());

    // Moving on keeps the refused edit; coming back shows it, still unsaved.
    state->setSelectedItemIDs({*second.id});
    EXPECT_EQ(editor->text(), "zwei");
    // The shown item "zwei" is untouched; what counts as unsaved here is the refused edit kept for
    // the other item.
    EXPECT_TRUE(editor->hasUnsavedChanges());
    state->setSelectedItemIDs({*first.id});
    // The store still holds "eins", so "eins!!" can come from nowhere but the kept edit. Loading
    // an item has to prefer such an edit over the stored text.
    EXPECT_EQ(editor->text(), "eins!!");
    EXPECT_TRUE(editor->hasUnsavedChanges());
    state->setSelectedItemIDs({*second.id});

    // Once the store takes writes again, the next selection stores the kept edit.
    faults.clear();
    // Clearing the selection retries the kept edit although its item was not the one last shown.
    // Success also has to clear the error message and the unsaved state.
    state->setSelectedItemIDs({});
    EXPECT_EQ(stored(*first.id).content.plainText, "eins!!");
    EXPECT_EQ(editor->saveError(), "");
    EXPECT_FALSE(editor->hasUnsavedChanges());
    // The kept edit must go to the item it was typed for, not to the one shown when the retry ran.
    EXPECT_EQ(stored(*second.id).content.plainText, "zwei");
}

// flushPendingSave() does not wait for the pause. It returns false when the store refuses the
// edit, so a caller can tell whether the text would be lost by going on.
TEST_F(LibraryEditorModelTest, FlushWritesAPendingOrRefusedEditNow) {
    const BoardItem item = addText(board, QStringLiteral("alt"));
    show(item);
    editor->setTitle(QStringLiteral("Neu"));
    EXPECT_EQ(scheduler.pendingCount(), 1);
    EXPECT_TRUE(editor->flushPendingSave());
    EXPECT_EQ(stored(*item.id).title, "Neu");
    // The flush also removes the queued save, so the same edit is not handled again when the pause
    // ends.
    EXPECT_EQ(scheduler.pendingCount(), 0);

    StoreFaults faults(env->database());
    faults.failUpdates(QStringLiteral("boardItem"));
    editor->setTitle(QStringLiteral("Neuer"));
    EXPECT_FALSE(editor->flushPendingSave());
    EXPECT_EQ(stored(*item.id).title, "Neu");
    faults.clear();
    // Nothing is typed between the refused flush and this one: the failed edit stayed in the
    // editor, and a second call is enough to store "Neuer".
    EXPECT_TRUE(editor->flushPendingSave());
    EXPECT_EQ(stored(*item.id).title, "Neuer");
}

TEST_F(LibraryEditorModelTest, LeavingTheScreenSaves) {
    const BoardItem item = addText(board, QStringLiteral("alt"));
    show(item);
    editor->setText(QStringLiteral("neu"));
    // The clock has not moved since the edit, so hiding the editor must store it by itself.
    editor->setShown(false);
    EXPECT_EQ(stored(*item.id).content.plainText, "neu");
    // The spy starts after that save and therefore counts just what the leftover task does.
    QSignalSpy saves(state.get(), &LibraryState::itemsChanged);
    scheduler.runAll();
    EXPECT_EQ(saves.count(), 0) << "the pending task finds nothing to store";
}

// Destroying the model drops a pending edit, it does not save it: the store still has "alt".
// Whoever takes the editor down and wants to keep the edit has to call flushPendingSave() or
// setShown(false) first. The task still in the scheduler must not touch the destroyed model.
TEST_F(LibraryEditorModelTest, APendingSaveDoesNotOutliveTheModel) {
    const BoardItem item = addText(board, QStringLiteral("alt"));
    show(item);
    editor->setText(QStringLiteral("neu"));
    editor.reset();
    scheduler.runAll();
    EXPECT_EQ(stored(*item.id).content.plainText, "alt");
}

TEST_F(LibraryEditorModelTest, Notices) {
    const BoardItem a = addText(board, QStringLiteral("a"));
    const BoardItem b = addText(board, QStringLiteral("b"));
    state->reload(*env);
    state->setSelectedItemIDs({*a.id, *b.id});
    EXPECT_EQ(editor->content(), "multiple");
    EXPECT_EQ(editor->notice(), "2 Items ausgewählt");
    EXPECT_EQ(editor->noticeSymbol(), "square.on.square");
    // The selection stays as it is, so the notice has to be worded anew for the current language
    // when it is asked for, not kept from the moment of selecting.
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(editor->notice(), "2 items selected");
    env->setAppLanguage(AppLanguage::german);
    state->setSelectedItemIDs({});
    EXPECT_EQ(editor->content(), "none");
    EXPECT_EQ(editor->notice(), "Kein Element ausgewählt");
    EXPECT_EQ(editor->noticeSymbol(), "square.dashed");
    EXPECT_FALSE(editor->loadedItemID());
}

// Three answers are tested apart, as they don't follow from one another: "Am {datum}" looks like
// code but shows no template help, since the help needs double braces. Field names become lower
// case and are listed once, so {{Firma}} and {{FIRMA}} give the single chip "firma". A gender
// switch shows the help without giving a chip.
TEST_F(LibraryEditorModelTest, TemplateHelpAndCodeLook) {
    struct Chip { QString name; bool builtIn; };
    struct Case {
        const char* name;
        QString text;
        bool shows;
        // Checked even where the help is hidden. The person symbol belongs to texts with a person
        // field or a gender switch; "firma" and "datum" on their own keep the braces.
        QString symbol;
        QList<Chip> chips;
        bool genderSwitch;
        bool code;
    };
    const std::vector<Case> cases = {
        {"person field and built-in value", "Hallo {{vorname}}, heute ist {{datum}}", true,
         "person.text.rectangle", {{"vorname", false}, {"datum", true}}, false, true},
        {"names differing in case give one chip", "{{Firma}} und {{FIRMA}}", true, "curlybraces",
         {{"firma", false}}, false, true},
        {"gender switch only", "{{g:Lieber|Liebe}} Kunde", true, "person.text.rectangle", {},
         true, true},
        {"single braces only", "Am {datum}", false, "curlybraces", {}, false, true},
        {"only a built-in value", "{{datum}}", true, "curlybraces", {{"datum", true}}, false,
         true},
        {"plain prose", "Guten Tag", false, "curlybraces", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(addText(board, c.text));
        EXPECT_EQ(editor->showsTemplateHelp(), c.shows);
        EXPECT_EQ(editor->templateHelpSymbol(), c.symbol);
        QVariantList expected;
        for (const Chip& chip : c.chips) {
            // The maps are compared as a whole, so an additional key in a chip would fail here and
            // this line would have to follow.
            expected.append(QVariantMap{{"name", chip.name}, {"builtIn", chip.builtIn}});
        }
        EXPECT_EQ(editor->templateFieldChips(), expected);
        EXPECT_EQ(editor->hasGenderSwitch(), c.genderSwitch);
        EXPECT_EQ(editor->looksLikeCode(), c.code);
    }
    // A link never shows the help: no text editor.
    show(addClip(ClipItemKind::url, QStringLiteral("https://x.org/{{vorname}}")));
    EXPECT_FALSE(editor->isTextItem());
    EXPECT_FALSE(editor->showsTemplateHelp());
}

TEST_F(LibraryEditorModelTest, FooterLabels) {
    const BoardItem plain = addText(board, QStringLiteral("a"));
    const BoardItem rich =
        addClip(ClipItemKind::text, QStringLiteral("b"), std::nullopt, QStringLiteral("Mail"));
    // Marked as used in the store before show() reloads the items; otherwise the state would still
    // hold the item without its last use.
    boards().markUsed(*rich.id);
    // Reduces the labels to their symbols, which shows which ones are present and in what order.
    // An unused item without a source app has just the clock.
    auto symbols = [&] {
        QStringList result;
        for (const QVariant& label : editor->footerLabels()) {
            result.append(label.toMap()[QStringLiteral("symbol")].toString());
        }
        return result;
    };
    show(plain);
    EXPECT_EQ(symbols(), QStringList{"clock"});
    EXPECT_FALSE(editor->footerLabels()[0].toMap()[QStringLiteral("text")].toString().isEmpty());
    show(rich);
    EXPECT_EQ(symbols(), (QStringList{"clock", "arrow.turn.down.left", "app"}));
    EXPECT_TRUE(editor->footerLabels()[1].toMap()[QStringLiteral("text")].toString().startsWith(
        QStringLiteral("Zuletzt: ")));
    EXPECT_EQ(editor->footerLabels()[2].toMap()[QStringLiteral("text")], "Mail");
}

// The footer's dates speak the interface language, whatever the desktop's locale is.
TEST_F(LibraryEditorModelTest, FooterDatesFollowTheInterfaceLanguage) {
    const BoardItem item = addText(board, QStringLiteral("a"));
    boards().markUsed(*item.id);
    show(item);
    for (const AppLanguage language : kAllAppLanguages) {
        env->setAppLanguage(language);
        // Builds the expected text with the locale of the language under test, so a footer that
        // used the system's locale would differ as soon as the two formats do.
        const auto date = [&](const QDateTime& moment) {
            return LocaleDateFormatter::format(moment, LocaleDateFormatter::Style::medium,
                                               LocaleDateFormatter::Style::shortStyle,
                                               AppLanguages::locale(language));
        };
        const QVariantList labels = editor->footerLabels();
        // Stops the test here if the label for the last use is missing, because the lines below
        // index it.
        ASSERT_GE(labels.size(), 2);
        EXPECT_EQ(labels[0].toMap()[QStringLiteral("text")].toString(),
                  date(item.content.createdAt));
        // The words before the date change with the language, so just the end is compared. The
        // moment is read from the store because `item` was returned before markUsed() and doesn't
        // have it.
        EXPECT_TRUE(labels[1].toMap()[QStringLiteral("text")].toString().endsWith(
            date(*stored(*item.id).lastUsedAt)))
            << labels[1].toMap()[QStringLiteral("text")].toString().toStdString();
    }
    env->setAppLanguage(AppLanguage::german);
}

}  // namespace
