// The named shortcuts over the fake desktop: defaults, recorded shortcuts in the settings,
// grabbing only what has a handler, and refusals that leave the previous shortcut working.
#include <FakeHotKeys.h>
#include <FakeSettingsBackend.h>
#include <HotKeys.h>
#include <KeyCombination.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

// The first two combinations are the built-in defaults of togglePanel and voicePaste. Super+F5 is
// nobody's default, so the tests use it as the newly recorded one.
const KeyCombination kCtrlAltV(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
const KeyCombination kAltShiftV(Qt::Key_V, Qt::AltModifier | Qt::ShiftModifier);
const KeyCombination kSuperF5(Qt::Key_F5, Qt::MetaModifier);

// Checks both directions with the same text. Modifiers come out in one order, Ctrl, Alt, Shift,
// Super, however they were combined. "Ctrl++" is the awkward case: the separator is also the key's
// name, so splitting at every plus would lose the key.
TEST(KeyCombinationTest, textRoundTrips) {
    struct Case {
        const char* name;
        KeyCombination combination;
        QString text;
    };
    const Case cases[] = {
        {"ctrl alt", kCtrlAltV, QStringLiteral("Ctrl+Alt+V")},
        {"alt shift", kAltShiftV, QStringLiteral("Alt+Shift+V")},
        {"all four in fixed order",
         KeyCombination(Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier |
                                       Qt::ControlModifier),
         QStringLiteral("Ctrl+Alt+Shift+Super+K")},
        {"function key", kSuperF5, QStringLiteral("Super+F5")},
        {"plus key", KeyCombination(Qt::Key_Plus, Qt::ControlModifier), QStringLiteral("Ctrl++")},
        {"space", KeyCombination(Qt::Key_Space, Qt::AltModifier), QStringLiteral("Alt+Space")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.combination.toString(), c.text);
        EXPECT_EQ(KeyCombination::fromString(c.text), c.combination);
    }
}

TEST(KeyCombinationTest, readsOtherSpellingsAndRefusesNonsense) {
    EXPECT_EQ(KeyCombination::fromString(u"control+meta+v"),
              KeyCombination(Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier));
    // Each entry fails for its own reason: no text, no key after the separator, an unknown
    // modifier, modifiers alone, two combinations in one string, and the German modifier name. The
    // last shows that "Strg" is for display and is not accepted as input.
    for (const char* bad : {"", "Ctrl+", "Hyper+V", "Ctrl+Shift", "Ctrl+V, Ctrl+C", "Strg+V"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(KeyCombination::fromString(QString::fromUtf8(bad)).has_value());
    }
    // Keypad and lock states are not part of a combination.
    EXPECT_EQ(KeyCombination(Qt::Key_V, Qt::ControlModifier | Qt::KeypadModifier).modifiers,
              Qt::KeyboardModifiers(Qt::ControlModifier));
}

// Pins the names, their order and their settings keys. The keys are what recorded shortcuts are
// stored under, so renaming one would make an existing recording unreachable.
TEST(HotKeysDefaultsTest, fiveNamesTwoDefaultsOneSettingsKeyEach) {
    FakeHotKeys hotKeys;
    EXPECT_EQ(HotKeys::names(), (QList<QString>{"togglePanel", "pastePlainLast", "openPalette",
                                                "voicePaste", "voiceDictation"}));
    EXPECT_EQ(hotKeys.shortcut(HotKeyNames::togglePanel), kCtrlAltV);
    EXPECT_EQ(hotKeys.shortcut(HotKeyNames::voicePaste), kAltShiftV);
    EXPECT_EQ(hotKeys.displayText(HotKeyNames::togglePanel), QStringLiteral("Strg+Alt+V"));
    EXPECT_EQ(hotKeys.displayText(HotKeyNames::togglePanel, AppLanguage::english),
              QStringLiteral("Ctrl+Alt+V"));
    EXPECT_EQ(hotKeys.displayText(HotKeyNames::voicePaste), QStringLiteral("Alt+Umschalt+V"));
    // A name without a default gives an empty optional and an empty display text, not an error.
    for (const QString& name : {HotKeyNames::pastePlainLast, HotKeyNames::openPalette,
                                HotKeyNames::voiceDictation}) {
        EXPECT_FALSE(hotKeys.shortcut(name).has_value()) << name.toStdString();
        EXPECT_EQ(hotKeys.displayText(name), QString());
    }
    // The key is "hotKey" followed by the name with its first letter in upper case: togglePanel
    // becomes hotKeyTogglePanel.
    QStringList keys;
    for (const QString& name : HotKeys::names()) {
        keys << HotKeys::settingsKey(name);
    }
    EXPECT_EQ(keys, (QStringList{"hotKeyTogglePanel", "hotKeyPastePlainLast", "hotKeyOpenPalette",
                                 "hotKeyVoicePaste", "hotKeyVoiceDictation"}));
    // An unknown name throws, which keeps a misspelt name apart from a known one that merely has
    // no shortcut.
    EXPECT_THROW(hotKeys.shortcut(QStringLiteral("unknown")), std::invalid_argument);
}

TEST(HotKeysSettingsTest, recordedShortcutsOverrideDefaults) {
    FakeSettingsBackend settings;
    // A stored empty string means the shortcut was removed, while a missing key means the default
    // applies. Treating the two alike would bring a removed shortcut back.
    settings.setValue(HotKeys::settingsKey(HotKeyNames::togglePanel), QStringLiteral(""));
    settings.setValue(HotKeys::settingsKey(HotKeyNames::openPalette), QStringLiteral("Super+F5"));
    settings.setValue(HotKeys::settingsKey(HotKeyNames::voicePaste), QStringLiteral("garbage"));

    FakeHotKeys hotKeys(&settings);
    EXPECT_FALSE(hotKeys.shortcut(HotKeyNames::togglePanel).has_value()) << "removed by the user";
    EXPECT_EQ(hotKeys.shortcut(HotKeyNames::openPalette), kSuperF5);
    EXPECT_EQ(hotKeys.shortcut(HotKeyNames::voicePaste), kAltShiftV) << "unreadable: default";

    // The stored text is the language-neutral "Ctrl+Alt+P", though the display text is
    // "Strg+Alt+P". A second instance over the same settings must find it, which proves the value
    // was written and not just held in memory.
    hotKeys.setShortcut(HotKeyNames::pastePlainLast,
                        KeyCombination(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(settings.stringValue(HotKeys::settingsKey(HotKeyNames::pastePlainLast)),
              QStringLiteral("Ctrl+Alt+P"));
    FakeHotKeys reopened(&settings);
    EXPECT_EQ(reopened.displayText(HotKeyNames::pastePlainLast), QStringLiteral("Strg+Alt+P"));

    // Resetting deletes the key instead of writing the default's text, so the name goes back to
    // following the built-in default.
    hotKeys.resetToDefault(HotKeyNames::togglePanel);
    EXPECT_FALSE(settings.hasStoredValue(HotKeys::settingsKey(HotKeyNames::togglePanel)));
    EXPECT_EQ(hotKeys.shortcut(HotKeyNames::togglePanel), kCtrlAltV);
}

// The settings are declared before the hot keys because the hot keys are built with their address:
// members are constructed in this order and destroyed in reverse, so the settings outlive their
// user.
class HotKeysGrabTest : public ::testing::Test {
protected:
    FakeSettingsBackend settings;
    FakeHotKeys hotKeys{&settings};
    QStringList calls;

    // Adding a handler is what makes a name eligible for grabbing, so any fake failure has to be
    // set up before this call. The lambdas copy the name because they run after the reference
    // parameter has gone.
    void record(const QString& name) {
        hotKeys.onKeyDown(name, [this, name] { calls << name + ":down"; });
        hotKeys.onKeyUp(name, [this, name] { calls << name + ":up"; });
    }
};

TEST_F(HotKeysGrabTest, grabsOnlyNamesWithAHandlerAndAShortcut) {
    EXPECT_TRUE(hotKeys.grabbedCombinations().isEmpty()) << "no handler yet";
    record(HotKeyNames::togglePanel);
    record(HotKeyNames::voiceDictation);  // no shortcut
    EXPECT_EQ(hotKeys.grabbedCombinations(), QList<KeyCombination>{kCtrlAltV});
    EXPECT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));
    EXPECT_FALSE(hotKeys.isActive(HotKeyNames::voiceDictation));
    // Pressing by name returns false when the name is not active, here because it has a handler
    // but no shortcut.
    EXPECT_FALSE(hotKeys.press(HotKeyNames::voiceDictation));

    hotKeys.pressCombination(kCtrlAltV);
    hotKeys.releaseCombination(kCtrlAltV);
    EXPECT_EQ(calls, (QStringList{"togglePanel:down", "togglePanel:up"}));

    // Removing the handlers also gives the combination back, so other programs can use it again.
    hotKeys.removeHandlers(HotKeyNames::togglePanel);
    EXPECT_TRUE(hotKeys.grabbedCombinations().isEmpty());
}

TEST_F(HotKeysGrabTest, handlersFollowARecordedShortcut) {
    record(HotKeyNames::togglePanel);
    // The grab moves with the recording while the handlers stay registered; nothing is recorded a
    // second time before the new combination is pressed.
    hotKeys.setShortcut(HotKeyNames::togglePanel, kSuperF5);
    EXPECT_EQ(hotKeys.grabbedCombinations(), QList<KeyCombination>{kSuperF5});
    hotKeys.pressCombination(kCtrlAltV);  // the old combination is free again
    hotKeys.pressCombination(kSuperF5);
    // Two presses but one entry: the old combination must no longer reach the handler.
    EXPECT_EQ(calls, QStringList{"togglePanel:down"});

    hotKeys.setShortcut(HotKeyNames::togglePanel, std::nullopt);
    EXPECT_TRUE(hotKeys.grabbedCombinations().isEmpty());
    EXPECT_FALSE(hotKeys.press(HotKeyNames::togglePanel));
}

TEST_F(HotKeysGrabTest, aCombinationTakenByAnotherProgramIsReportedNotLost) {
    // Marked as taken before the handlers are added, since the grab is tried when they are. The
    // refusal then leaves no exception behind, only an inactive name with a problem to ask for.
    hotKeys.setTakenByOtherProgram(kCtrlAltV);
    record(HotKeyNames::togglePanel);
    EXPECT_FALSE(hotKeys.isActive(HotKeyNames::togglePanel));
    const std::optional<HotKeys::Error> problem = hotKeys.problem(HotKeyNames::togglePanel);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->errorCase(), HotKeys::Error::Case::taken);
    EXPECT_EQ(problem->description(),
              QStringLiteral("Das Tastenkürzel „Strg+Alt+V“ ist bereits vergeben."));

    // In English the same problem reads in English.
    FakeSettingsBackend languageSettings;
    languageSettings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    // The standard settings are one process-wide pointer, and the description takes its language
    // from them when asked, not when the grab failed. The pointer has to be cleared again below,
    // before the local settings object is destroyed, or later tests would read through it.
    SettingsBackend::setStandard(&languageSettings);
    EXPECT_EQ(hotKeys.problem(HotKeyNames::togglePanel)->description(),
              QStringLiteral("The shortcut „Ctrl+Alt+V“ is already in use."));
    SettingsBackend::setStandard(nullptr);

    // Recording a free combination makes the name work; the problem is gone.
    hotKeys.setShortcut(HotKeyNames::togglePanel, kSuperF5);
    EXPECT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));
    EXPECT_FALSE(hotKeys.problem(HotKeyNames::togglePanel).has_value());
}

TEST_F(HotKeysGrabTest, aRefusedRecordingKeepsThePreviousShortcut) {
    record(HotKeyNames::togglePanel);
    hotKeys.setTakenByOtherProgram(kSuperF5);
    // A try block instead of EXPECT_THROW, because the error's case is examined as well. FAIL
    // leaves the test if nothing is thrown.
    try {
        hotKeys.setShortcut(HotKeyNames::togglePanel, kSuperF5);
        FAIL() << "expected HotKeys::Error";
    } catch (const HotKeys::Error& error) {
        EXPECT_EQ(error.errorCase(), HotKeys::Error::Case::taken);
    }
    // A refusal must change nothing: shortcut, grab and settings are checked one by one. The
    // settings key stays absent because Ctrl+Alt+V was in force as the default, and writing it
    // would turn the default into a recording.
    EXPECT_EQ(hotKeys.shortcut(HotKeyNames::togglePanel), kCtrlAltV);
    EXPECT_EQ(hotKeys.grabbedCombinations(), QList<KeyCombination>{kCtrlAltV});
    EXPECT_FALSE(settings.hasStoredValue(HotKeys::settingsKey(HotKeyNames::togglePanel)));
    EXPECT_TRUE(hotKeys.press(HotKeyNames::togglePanel));
}

TEST_F(HotKeysGrabTest, oneCombinationBelongsToOneName) {
    record(HotKeyNames::togglePanel);
    record(HotKeyNames::openPalette);
    // The conflict lies inside the program here: the combination already belongs to togglePanel.
    // The earlier owner keeps it, and the other name stays without a shortcut.
    EXPECT_THROW(hotKeys.setShortcut(HotKeyNames::openPalette, kCtrlAltV), HotKeys::Error);
    EXPECT_FALSE(hotKeys.shortcut(HotKeyNames::openPalette).has_value());
    hotKeys.pressCombination(kCtrlAltV);
    EXPECT_EQ(calls, QStringList{"togglePanel:down"});
}

TEST_F(HotKeysGrabTest, noDesktopIsReportedAsSuch) {
    // Makes grabs fail as if there were no display. The problem must carry its own case, so that
    // it is not shown as a combination in use elsewhere.
    hotKeys.setGrabFailure(FakeHotKeys::GrabResult::noDisplay);
    record(HotKeyNames::voicePaste);
    ASSERT_TRUE(hotKeys.problem(HotKeyNames::voicePaste).has_value());
    EXPECT_EQ(hotKeys.problem(HotKeyNames::voicePaste)->errorCase(),
              HotKeys::Error::Case::noDisplay);
}

TEST_F(HotKeysGrabTest, everyChangeOfAShortcutIsAnnouncedOnceWithTheNewStateInPlace) {
    record(HotKeyNames::togglePanel);
    hotKeys.setTakenByOtherProgram(kSuperF5);
    QStringList announced;
    QObject::connect(&hotKeys, &HotKeys::shortcutChanged, [&](const QString& name) {
        // What a listener reads at the signal is already the new state, stored.
        const QString key = HotKeys::settingsKey(name);
        // One string holds name, display text and stored text. Recording Ctrl+Alt+H gives
        // "togglePanel=Strg+Alt+H/Ctrl+Alt+H"; a removal gives "togglePanel=/", since the stored
        // text is empty but present; a reset gives "/default", since the key is gone.
        announced << name + "=" + hotKeys.displayText(name) + "/" +
                         (settings.hasStoredValue(key) ? settings.stringValue(key)
                                                       : QStringLiteral("default"));
    });
    const KeyCombination ctrlAltH(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    // The rows run in order on one object and build on each other: "the same again" needs the
    // recording before it, and the conflict needs togglePanel still holding Ctrl+Alt+H. The last
    // row records Super+F5 although it is marked as taken: voiceDictation has no handler, so
    // nothing is grabbed and nothing can be refused.
    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList expected;
    } cases[] = {
        {"recorded", [&] { hotKeys.setShortcut(HotKeyNames::togglePanel, ctrlAltH); },
         {"togglePanel=Strg+Alt+H/Ctrl+Alt+H"}},
        {"the same again", [&] { hotKeys.setShortcut(HotKeyNames::togglePanel, ctrlAltH); }, {}},
        {"refused by another program",
         [&] { EXPECT_THROW(hotKeys.setShortcut(HotKeyNames::togglePanel, kSuperF5),
                            HotKeys::Error); },
         {}},
        {"another name's combination",
         [&] { EXPECT_THROW(hotKeys.setShortcut(HotKeyNames::openPalette, ctrlAltH),
                            HotKeys::Error); },
         {}},
        {"removed", [&] { hotKeys.setShortcut(HotKeyNames::togglePanel, std::nullopt); },
         {"togglePanel=/"}},
        {"back to the default", [&] { hotKeys.resetToDefault(HotKeyNames::togglePanel); },
         {"togglePanel=Strg+Alt+V/default"}},
        {"default again", [&] { hotKeys.resetToDefault(HotKeyNames::togglePanel); }, {}},
        {"a name without handlers",
         [&] { hotKeys.setShortcut(HotKeyNames::voiceDictation, kSuperF5); },
         {"voiceDictation=Super+F5/Super+F5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so an empty expectation really means that this change announced
        // nothing.
        announced.clear();
        c.change();
        EXPECT_EQ(announced, c.expected);
    }
}

}  // namespace
