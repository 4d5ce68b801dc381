// The tray menu as a pure model: which rows appear for which state, the clip titles, and what
// the commands do to the environment.

#include "AppTestSupport.h"

#include <MenuActions.h>
#include <MenuModel.h>

#include <BoardStore.h>
#include <FakeHotKeys.h>
#include <PasteStackController.h>
#include <neighbours/PanelController.h>

#include <SqliteFaults.h>

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Checks the tray menu from two sides. The plain tests fill a MenuState by hand, let
// MenuModel::build turn it into rows and compare their text, command, payload or shortcut. The
// fixture tests build an environment over fakes, read a MenuState from it, build the rows and hand
// one of them to MenuActions::perform, then look at the environment, the clipboard or the
// callbacks. A MenuState is a snapshot, so a test that wants to see the effect of a command in the
// menu has to read it again. Rows are looked up by their visible German text, so a changed wording
// breaks lookups as well as comparisons. PrintTo sits in Qt's namespace because gtest finds it
// there by argument-dependent lookup and can then print a QString as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

ClipItem textClip(qint64 id, const QString& text) {
    ClipItem clip;
    clip.id = id;
    clip.kind = ClipItemKind::text;
    clip.plainText = text;
    return clip;
}

// One line per row: "kind:text", with "[x]"/"[ ]" for options and "{…}" around a submenu.
QStringList outline(const std::vector<MenuRow>& rows) {
    // Only kind, text and check mark end up in the outline. Commands, payloads, symbols and
    // shortcuts are left out, so tests that care about those look at the rows themselves.
    QStringList lines;
    for (const MenuRow& row : rows) {
        switch (row.kind) {
        case MenuRow::Kind::separator:
            lines << QStringLiteral("---");
            break;
        case MenuRow::Kind::section:
            lines << QStringLiteral("## ") + row.text;
            break;
        case MenuRow::Kind::text:
            lines << QStringLiteral("(") + row.text + QStringLiteral(")");
            break;
        case MenuRow::Kind::submenu:
            // The children go through the same function and are joined with commas, so a whole
            // submenu becomes a single entry of the list and its check marks stay visible.
            lines << QStringLiteral("> ") + row.text + QStringLiteral(" {") +
                         outline(row.children).join(QStringLiteral(", ")) + QStringLiteral("}");
            break;
        case MenuRow::Kind::action:
            // A row that is not checkable gets no prefix at all. This keeps "[ ] Aus", an option
            // that is off, apart from a plain command such as "Stapel abbrechen".
            lines << (row.checkable ? (row.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                                    : QString()) +
                         row.text;
            break;
        }
    }
    return lines;
}

// Ends every expected list in RowsFollowTheState, since these rows do not depend on the state. The
// leading separator belongs to it, so the lists in front must not add one of their own.
const QStringList kTail = {
    QStringLiteral("---"),          QStringLiteral("Bibliothek öffnen …"),
    QStringLiteral("Einstellungen …"), QStringLiteral("Einrichtung …"),
    QStringLiteral("Nach Updates suchen …"), QStringLiteral("---"),
    QStringLiteral("Tavrin beenden"),
};

// Expected rows of the mode picker. Exactly one of the three is marked, the one equal to the
// selected mode; with CaptureMode::off the result is "[ ] Ein", "[ ] Vergesslich", "[x] Aus" below
// the heading.
QStringList modeRows(CaptureMode selected) {
    auto mark = [&](CaptureMode mode, const char* label) {
        return (mode == selected ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
               QString::fromUtf8(label);
    };
    return {QStringLiteral("## Modus"), mark(CaptureMode::active, "Ein"),
            mark(CaptureMode::forgetful, "Vergesslich"), mark(CaptureMode::off, "Aus")};
}

// A default MenuState has no accessibility permission and therefore starts with the setup warning
// and a separator. Tests about other rows begin here, which makes "Verlauf öffnen" the first row
// unless something else leads the menu.
MenuState grantedState() {
    MenuState state;
    state.accessibilityGranted = true;
    return state;
}

BoardGroup group(qint64 id, const QString& name) {
    BoardGroup g;
    g.id = id;
    g.name = name;
    return g;
}

// One table entry: the name is only for the failure message, the state goes into MenuModel::build,
// and expected is the complete outline, so a surplus row fails the case just like a missing one.
struct MenuCase {
    const char* name;
    MenuState state;
    QStringList expected;
};

}  // namespace

TEST(MenuModelTest, RowsFollowTheState) {
    // The submenu as it looks with the interval a fresh MenuState carries, one hour. It is
    // expected only where the mode is forgetful; the other cases prove its absence, because they
    // compare the whole outline.
    const QString forgetful =
        QStringLiteral("> Vergessen nach {[ ] 30 Sekunden, [ ] 1 Minute, [ ] 5 Minuten, "
                       "[ ] 30 Minuten, [x] 1 Stunde, [ ] 8 Stunden, [ ] 1 Tag}");
    std::vector<MenuCase> cases;

    // With nothing filled in, the clip heading and the "Kontext" section vanish completely instead
    // of standing there empty. The missing voice shortcut turns that row into the offer to set it
    // up.
    cases.push_back({"fresh start: setup warning, no clips, no groups", MenuState{},
                     QStringList{QStringLiteral("⚠️ Einrichtung abschließen …"), QStringLiteral("---"),
                                 QStringLiteral("Verlauf öffnen"),
                                 QStringLiteral("Voice Paste einrichten …")} +
                         modeRows(CaptureMode::active) + kTail});

    // A running stack puts its count and the cancel command at the top, closed off by a separator.
    // The voice shortcut changes the setup command into a mere hint, which is why that row is
    // expected in round brackets, as text and not as an action.
    MenuState stack = grantedState();
    stack.stackActive = true;
    stack.stackRemaining = 3;
    stack.voicePasteShortcut = QStringLiteral("Alt+Umschalt+V");
    cases.push_back(
        {"paste stack and voice shortcut", stack,
         QStringList{QStringLiteral("(Stapel: 3 Items übrig – Strg+V fügt das nächste ein)"),
                     QStringLiteral("Stapel abbrechen"), QStringLiteral("---"),
                     QStringLiteral("Verlauf öffnen"),
                     QStringLiteral("(Voice Paste: Alt+Umschalt+V halten und sprechen)")} +
             modeRows(CaptureMode::active) + kTail});

    // Clips bring their own separator and heading and stand between the voice row and the modes,
    // in the order of recentClips. The heading is a text row, not a section, hence the brackets
    // instead of "## ".
    MenuState clips = grantedState();
    clips.recentClips = {textClip(1, QStringLiteral("eins")), textClip(2, QStringLiteral("zwei"))};
    clips.captureMode = CaptureMode::off;
    cases.push_back({"recent clips, capture off", clips,
                     QStringList{QStringLiteral("Verlauf öffnen"),
                                 QStringLiteral("Voice Paste einrichten …"), QStringLiteral("---"),
                                 QStringLiteral("(Zuletzt kopiert)"), QStringLiteral("eins"),
                                 QStringLiteral("zwei")} +
                         modeRows(CaptureMode::off) + kTail});

    // Groups alone are enough to show the context section. Without an activeContextGroupID the
    // check mark belongs to "Alle Boards".
    MenuState groups = grantedState();
    groups.groups = {group(7, QStringLiteral("Kunden")), group(9, QStringLiteral("Privat"))};
    cases.push_back({"groups without a work context", groups,
                     QStringList{QStringLiteral("Verlauf öffnen"),
                                 QStringLiteral("Voice Paste einrichten …")} +
                         modeRows(CaptureMode::active) +
                         QStringList{QStringLiteral("## Kontext"), QStringLiteral("[x] Alle Boards"),
                                     QStringLiteral("[ ] Kunden"), QStringLiteral("[ ] Privat")} +
                         kTail});

    // Copied from the case above, so the groups 7 and 9 are still there. The ID 9 moves the check
    // mark from "Alle Boards" to "Privat", and the forgetful mode adds its submenu below the
    // context section.
    MenuState context = groups;
    context.activeContextGroupID = 9;
    context.captureMode = CaptureMode::forgetful;
    cases.push_back({"work context and forgetful mode with the default interval", context,
                     QStringList{QStringLiteral("Verlauf öffnen"),
                                 QStringLiteral("Voice Paste einrichten …")} +
                         modeRows(CaptureMode::forgetful) +
                         QStringList{QStringLiteral("## Kontext"), QStringLiteral("[ ] Alle Boards"),
                                     QStringLiteral("[ ] Kunden"), QStringLiteral("[x] Privat"),
                                     forgetful} +
                         kTail});

    // 42 seconds match none of the seven choices. The menu must not round to the nearest one, so
    // the expected submenu is the usual text with its single "[x]" replaced. The replacement works
    // on a copy, because replace changes the string it is called on.
    MenuState odd = grantedState();
    odd.captureMode = CaptureMode::forgetful;
    odd.forgetInterval = 42;
    cases.push_back({"a stored interval that is no choice checks nothing", odd,
                     QStringList{QStringLiteral("Verlauf öffnen"),
                                 QStringLiteral("Voice Paste einrichten …")} +
                         modeRows(CaptureMode::forgetful) +
                         QStringList{QString(forgetful).replace(QStringLiteral("[x]"),
                                                                QStringLiteral("[ ]"))} +
                         kTail});

    // EXPECT_EQ lets the loop go on after a failing case, and the trace adds the name of the case
    // to the message.
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(MenuModel::build(c.state)), c.expected);
    }
}

TEST(MenuModelTest, CommandsShortcutsAndPayloads) {
    MenuState state = grantedState();
    state.recentClips = {textClip(41, QStringLiteral("a"))};
    state.groups = {group(7, QStringLiteral("Kunden"))};
    state.captureMode = CaptureMode::forgetful;
    state.togglePanelShortcut = QStringLiteral("Super+H");
    const std::vector<MenuRow> rows = MenuModel::build(state);

    // Looks at each top-level row and then at its direct children, and returns the first exact
    // match. Going one level down is what makes "1 Tag" reachable, which sits inside the forget
    // submenu. The reference points into rows, which lives until the end of the test.
    auto find = [&](const QString& text) -> const MenuRow& {
        for (const MenuRow& row : rows) {
            if (row.text == text) {
                return row;
            }
            for (const MenuRow& child : row.children) {
                if (child.text == text) {
                    return child;
                }
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
        // The lookup returns a reference, so a miss needs an object that outlives the call. The
        // static empty row lets the test carry on after the recorded failure without a dangling
        // reference.
        static const MenuRow none;
        return none;
    };

    EXPECT_EQ(find(QStringLiteral("Verlauf öffnen")).shortcut, QStringLiteral("Super+H"))
        << "the hot key's own display text";
    // Taken as a copy, because the vector returned by build is gone at the end of this statement
    // and a reference to its first row would dangle.
    const MenuRow withoutShortcut = MenuModel::build(grantedState()).front();
    // Makes sure that the first row really is the panel command; otherwise the empty shortcut
    // checked next could come from some other row.
    ASSERT_EQ(withoutShortcut.command, MenuCommand::togglePanel);
    EXPECT_EQ(withoutShortcut.shortcut, QString()) << "none while it has no shortcut";
    EXPECT_EQ(find(QStringLiteral("Bibliothek öffnen …")).shortcut, QStringLiteral("Strg+Umschalt+B"));
    EXPECT_EQ(find(QStringLiteral("Einstellungen …")).shortcut, QStringLiteral("Strg+,"));
    EXPECT_EQ(find(QStringLiteral("Tavrin beenden")).shortcut, QStringLiteral("Strg+Q"));
    EXPECT_EQ(find(QStringLiteral("a")).command, MenuCommand::pasteClip);
    EXPECT_EQ(find(QStringLiteral("a")).payload, QVariant(qint64(41)));
    // The payload is the raw value of the mode, the same string that ends up in the settings under
    // "captureMode" once the row is chosen.
    EXPECT_EQ(find(QStringLiteral("Vergesslich")).payload, QVariant(QStringLiteral("vergesslich")));
    EXPECT_EQ(find(QStringLiteral("Vergesslich")).symbol, QStringLiteral("hourglass"));
    // An invalid payload stands for "no group" and is what clears the work context, while a group
    // row carries its ID.
    EXPECT_FALSE(find(QStringLiteral("Alle Boards")).payload.isValid());
    EXPECT_EQ(find(QStringLiteral("Kunden")).payload, QVariant(qint64(7)));
    // Intervals travel in seconds: one day is 24 * 60 * 60 = 86400.
    EXPECT_EQ(find(QStringLiteral("1 Tag")).payload.toDouble(), 86400.0);
}

TEST(MenuModelTest, EnglishMenuUsesTheTranslations) {
    MenuState state;
    state.language = AppLanguage::english;
    const std::vector<MenuRow> rows = MenuModel::build(state);
    EXPECT_EQ(rows.back().text, QStringLiteral("Quit Tavrin"));
    EXPECT_EQ(rows.back().shortcut, QStringLiteral("Ctrl+Q"));
    // The missing permission puts the setup warning at index 0 and a separator at index 1, so the
    // history command is at index 2. Once the permission is granted below, the stack row moves up
    // to index 0.
    EXPECT_EQ(rows[2].text, QStringLiteral("Open History"));
    state.accessibilityGranted = true;
    state.stackActive = true;
    state.stackRemaining = 2;
    const std::vector<MenuRow> stackRows = MenuModel::build(state);
    EXPECT_EQ(stackRows[0].text, QStringLiteral("Stack: 2 items left – Ctrl+V pastes the next one"));
    for (const MenuRow& row : stackRows) {
        if (row.command == MenuCommand::openLibrary) {
            EXPECT_EQ(row.shortcut, QStringLiteral("Ctrl+Shift+B"));
        }
    }
}

// With the permission granted there is no setup warning, so the save failure alone decides what
// comes first.
TEST(MenuModelTest, HistoryThatCannotBeSavedLeadsTheMenu) {
    MenuState state = grantedState();
    state.historySaveFailure = QStringLiteral("Die Datenbank ist schreibgeschützt.");
    const std::vector<MenuRow> rows = MenuModel::build(state);
    EXPECT_EQ(outline(rows).mid(0, 3),
              QStringList({QStringLiteral("Verlauf kann nicht gespeichert werden …"),
                           QStringLiteral("---"), QStringLiteral("Verlauf öffnen")}));
    EXPECT_EQ(rows[0].command, MenuCommand::showHistorySaveFailure);
    EXPECT_EQ(rows[0].symbol, QStringLiteral("exclamationmark.triangle"));

    state.language = AppLanguage::english;
    EXPECT_EQ(MenuModel::build(state)[0].text, QStringLiteral("History cannot be saved …"));
    // Without the failure both its row and the separator have to go, which brings the history
    // command back to index 0.
    state.historySaveFailure.reset();
    EXPECT_EQ(MenuModel::build(state)[0].text, QStringLiteral("Open History"));
}

TEST(MenuModelTest, MenuTitleCutsAfterFortyFourCharacters) {
    const QString forty4 = QString(44, QLatin1Char('x'));
    const QString family = QStringLiteral("👨‍👩‍👧");  // one character of several scalars
    // The limit is 44 characters as a reader counts them. In the mixed case 43 letters and two
    // families make 45 characters, so the second family is cut and the ellipsis added. In UTF-16
    // units the same text has 43 + 8 + 8 = 59, and a cut after 44 units would split the first
    // family.
    struct Case {
        const char* name;
        ClipItem clip;
        QString expected;
    } cases[] = {
        {"short text stays", textClip(1, QStringLiteral("Hallo")), QStringLiteral("Hallo")},
        {"exactly 44 stays whole", textClip(1, forty4), forty4},
        {"45 becomes 44 and an ellipsis", textClip(1, forty4 + QStringLiteral("y")),
         forty4 + QStringLiteral("…")},
        {"characters, not code units", textClip(1, QString(43, QLatin1Char('a')) + family + family),
         QString(43, QLatin1Char('a')) + family + QStringLiteral("…")},
        {"empty title falls back to the kind label", textClip(1, QString()), QStringLiteral("Text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuModel::menuTitle(c.clip, AppLanguage::german), c.expected);
    }
    // A file clip without any files has no title to show, so the label of its kind steps in, in
    // the language that was passed.
    ClipItem noFiles;
    noFiles.kind = ClipItemKind::file;
    EXPECT_EQ(MenuModel::menuTitle(noFiles, AppLanguage::english), QStringLiteral("File"));
}

// In a Wayland session the warning row says the program is limited there, trusted input or not,
// and leads to the setup window, which tells what works.
TEST(MenuModelTest, WaylandSessionLeadsWithItsOwnWarning) {
    for (const bool granted : {true, false}) {
        MenuState state;
        state.accessibilityGranted = granted;
        state.waylandSession = true;
        const std::vector<MenuRow> rows = MenuModel::build(state);
        // Three rows are enough to show that there is just one warning: without the permission the
        // usual setup warning would otherwise stand between this one and "Verlauf öffnen".
        EXPECT_EQ(outline(rows).mid(0, 3),
                  QStringList({QStringLiteral("⚠️ Unter Wayland nur eingeschränkt …"),
                               QStringLiteral("---"), QStringLiteral("Verlauf öffnen")}))
            << granted;
        EXPECT_EQ(rows[0].command, MenuCommand::finishSetup);
        state.language = AppLanguage::english;
        EXPECT_EQ(MenuModel::build(state)[0].text, QStringLiteral("⚠️ Limited under Wayland …"));
    }
}

// --- Reading the environment and carrying out commands --------------------------------------

class MenuEnvironmentTest : public AppEnvironmentTest {
protected:
    // Counted up by the callbacks from actions(). They start at zero for every test, because gtest
    // creates a new fixture object each time.
    int settingsOpened = 0;
    int updateChecks = 0;
    int quits = 0;

    // Call this only after build(), since it dereferences env. The callbacks capture the fixture
    // and are given by position: settings, update check, quit. A fourth one for warnings is left
    // out here; the test that needs it creates its own MenuActions.
    MenuActions actions() {
        return MenuActions(*env, windowSystem,
                           MenuActions::Callbacks{[this] { ++settingsOpened; },
                                                  [this] { ++updateChecks; }, [this] { ++quits; }});
    }

    // Searches like find above, but in the vector passed in, and the returned reference points
    // into it. Passing MenuModel::build(state) directly works only while the result is used in the
    // same full expression, as in the perform calls below; a stored reference would dangle.
    const MenuRow& row(const std::vector<MenuRow>& rows, const QString& text) {
        for (const MenuRow& r : rows) {
            if (r.text == text) {
                return r;
            }
            for (const MenuRow& child : r.children) {
                if (child.text == text) {
                    return child;
                }
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
        static const MenuRow none;
        return none;
    }
};

TEST_F(MenuEnvironmentTest, StateReadsFiveNewestClipsGroupsAndVoiceShortcut) {
    build();
    // Seven clips, each one second younger than the one before. Five may come back, and "clip 6",
    // the youngest, has to be first.
    for (int i = 0; i < 7; ++i) {
        storeText(QStringLiteral("clip %1").arg(i), now().addSecs(i));
    }
    env->boardStore().createGroup(QStringLiteral("Kunden"));
    FakeHotKeys hotKeys(&settingsBackend);

    const MenuState state = MenuState::read(*env, &hotKeys);
    ASSERT_EQ(state.recentClips.size(), 5);
    EXPECT_EQ(state.recentClips.front().plainText, QStringLiteral("clip 6"));
    ASSERT_EQ(state.groups.size(), 1);
    EXPECT_EQ(state.togglePanelShortcut, QStringLiteral("Strg+Alt+V"));
    EXPECT_EQ(state.voicePasteShortcut, QStringLiteral("Alt+Umschalt+V"));
    EXPECT_EQ(state.forgetInterval, 3600.0);

    hotKeys.setShortcut(HotKeyNames::togglePanel,
                        KeyCombination(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier));
    hotKeys.setShortcut(HotKeyNames::voicePaste, std::nullopt);
    EXPECT_EQ(MenuState::read(*env, &hotKeys).togglePanelShortcut, QStringLiteral("Strg+Alt+H"));
    // The shortcut text is made anew on each read in the current app language, so the same keys
    // change from "Strg+Alt+H" to "Ctrl+Alt+H" without being set again.
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(MenuState::read(*env, &hotKeys).togglePanelShortcut, QStringLiteral("Ctrl+Alt+H"));
    env->setAppLanguage(AppLanguage::german);
    EXPECT_FALSE(MenuState::read(*env, &hotKeys).voicePasteShortcut);
    hotKeys.setShortcut(HotKeyNames::togglePanel, std::nullopt);
    EXPECT_FALSE(MenuState::read(*env, &hotKeys).togglePanelShortcut);
    // The hot keys are optional. A null pointer reads like a shortcut that was never set, which is
    // why the other tests can pass nullptr.
    EXPECT_FALSE(MenuState::read(*env, nullptr).voicePasteShortcut);
}

TEST_F(MenuEnvironmentTest, StateReadsTheSession) {
    build();
    EXPECT_FALSE(MenuState::read(*env, nullptr).waylandSession);
    // The session is part of what an environment is built from, so the test builds a second one
    // from changed parts instead of switching the first.
    AppEnvironmentParts p = parts();
    p.displaySession = DisplaySession(DisplaySession::Kind::wayland);
    build(std::move(p));
    EXPECT_TRUE(MenuState::read(*env, nullptr).waylandSession);
}

TEST_F(MenuEnvironmentTest, PickersChangeModeContextAndInterval) {
    build();
    const BoardGroup kunden = env->boardStore().createGroup(QStringLiteral("Kunden"));
    MenuActions menu = actions();

    // The order of the steps matters: the interval choices exist only in forgetful mode, so the
    // mode has to be chosen and the state read again before "8 Stunden" can be found.
    MenuState state = MenuState::read(*env, nullptr);
    menu.perform(row(MenuModel::build(state), QStringLiteral("Vergesslich")), state);
    EXPECT_EQ(env->captureMode(), CaptureMode::forgetful);
    EXPECT_EQ(settingsBackend.stringValue(QStringLiteral("captureMode")), QStringLiteral("vergesslich"));

    state = MenuState::read(*env, nullptr);
    menu.perform(row(MenuModel::build(state), QStringLiteral("Kunden")), state);
    EXPECT_EQ(env->activeContextGroupID(), kunden.id);
    // This state was read before "Kunden" was chosen, so "Alle Boards" still appears checked in
    // these rows. Choosing it must clear the context all the same, because the command follows the
    // payload and not the check mark.
    menu.perform(row(MenuModel::build(state), QStringLiteral("Alle Boards")), state);
    EXPECT_FALSE(env->activeContextGroupID());

    state = MenuState::read(*env, nullptr);
    menu.perform(row(MenuModel::build(state), QStringLiteral("8 Stunden")), state);
    // 8 * 3600 = 28800 seconds. The state read afterwards has to find the same number among the
    // choices, or no row would be checked.
    EXPECT_EQ(env->settings().forgetInterval(), 28800.0);
    state = MenuState::read(*env, nullptr);
    EXPECT_TRUE(row(MenuModel::build(state), QStringLiteral("8 Stunden")).checked);
}

TEST_F(MenuEnvironmentTest, CommandsReachTheirControllersAndCallbacks) {
    build();
    MenuActions menu = actions();
    // One snapshot serves the whole test. It is read without hot keys, so the voice row is the
    // setup command and not the hint.
    const MenuState state = MenuState::read(*env, nullptr);
    const std::vector<MenuRow> rows = MenuModel::build(state);

    menu.perform(row(rows, QStringLiteral("Verlauf öffnen")), state);
    EXPECT_TRUE(env->panelController().isPanelVisible());
    // The same row closes the panel again, since its command toggles the panel and does not merely
    // open it.
    menu.perform(row(rows, QStringLiteral("Verlauf öffnen")), state);
    EXPECT_FALSE(env->panelController().isPanelVisible());

    menu.perform(row(rows, QStringLiteral("Voice Paste einrichten …")), state);
    menu.perform(row(rows, QStringLiteral("Einstellungen …")), state);
    menu.perform(row(rows, QStringLiteral("Nach Updates suchen …")), state);
    menu.perform(row(rows, QStringLiteral("Tavrin beenden")), state);
    // Two, because setting up Voice Paste leads to the settings as well.
    EXPECT_EQ(settingsOpened, 2);
    EXPECT_EQ(updateChecks, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuEnvironmentTest, CancellingTheStackRemovesItsRows) {
    build();
    syntheticInput.setTrusted(true);
    env->start();
    env->pasteStack().start({storeText(QStringLiteral("a")), storeText(QStringLiteral("b"))});
    MenuActions menu = actions();

    MenuState state = MenuState::read(*env, nullptr);
    ASSERT_TRUE(state.stackActive);
    EXPECT_EQ(state.stackRemaining, 2);
    menu.perform(row(MenuModel::build(state), QStringLiteral("Stapel abbrechen")), state);

    // The old snapshot still says that the stack is active. Only a new read shows what cancelling
    // did.
    state = MenuState::read(*env, nullptr);
    EXPECT_FALSE(state.stackActive);
    EXPECT_FALSE(outline(MenuModel::build(state)).contains(QStringLiteral("Stapel abbrechen")));
}

TEST_F(MenuEnvironmentTest, ChoosingAnImageClipPastesTheFullImage) {
    build();
    syntheticInput.setTrusted(true);
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage(64, 48);
    image.byteSize = image.imageData->size();
    image.createdAt = now();
    env->store().insert(image);

    // The image clip has no text, so its row carries the German kind label "Bild", by which it is
    // found below.
    const MenuState state = MenuState::read(*env, nullptr);
    ASSERT_EQ(state.recentClips.size(), 1);
    ASSERT_FALSE(state.recentClips.front().imageData);  // the list reads no full image
    MenuActions menu = actions();
    menu.perform(row(MenuModel::build(state), QStringLiteral("Bild")), state);

    // The clip in the state holds no image data, so the full PNG can reach the clipboard only if
    // the command fetches it from the store. Pasting straight from the snapshot would fail here.
    EXPECT_EQ(clipboard.current().dataFor(QString::fromLatin1(Clipboard::kPngType)),
              image.imageData);
}

TEST_F(MenuEnvironmentTest, HistoryThatCannotBeSavedIsReadAndItsRowTellsTheCause) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tavrin.sqlite"));
    // Creates the file while it can still be written. The returned database is dropped at once, so
    // the file is opened afresh below, after the switch to read-only.
    AppDatabase::openFile(path);
    ReadOnlyFileSwitch files;
    files.setReadOnly(true);
    AppEnvironmentParts p = parts();
    p.storage.database = std::make_unique<AppDatabase>(AppDatabase::openFile(path));
    build(std::move(p));
    QStringList warnings;
    // Only the fourth callback is filled, because the failure row reports through it. The warnings
    // list is captured by reference and therefore has to be declared first.
    MenuActions menu(*env, windowSystem,
                     MenuActions::Callbacks{{}, {}, {}, [&](const QString& text) {
                                                warnings.append(text);
                                            }});

    CapturedContent copied;
    copied.plainText = QStringLiteral("Notiz");
    env->handleCapture(copied);
    // The failed save is not reported right after the capture. It appears only once the manual
    // scheduler has moved on by a minute, so without that step the state below would hold no
    // failure.
    EXPECT_FALSE(MenuState::read(*env, nullptr).historySaveFailure);
    scheduler.advance(std::chrono::minutes(1));
    const MenuState state = MenuState::read(*env, nullptr);
    ASSERT_TRUE(state.historySaveFailure);
    EXPECT_EQ(*state.historySaveFailure, env->historySaveFailure());

    menu.perform(MenuModel::build(state)[0], state);
    // Stops the test here if no warning came, because the next lines access the first entry.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Der Verlauf kann nicht gespeichert werden.")));
    EXPECT_TRUE(warnings[0].contains(env->historySaveFailure())) << warnings[0].toStdString();
}
