// The shortcut recorder's rules over the hot-key service: which key presses make a shortcut,
// how Escape and Backspace act, and that a refused shortcut is explained and changes nothing.

#include "AppTestSupport.h"

#include <SettingsWindowModel.h>
#include <ShortcutRecorderModel.h>

#include <FakeHotKeys.h>
#include <FakeSettingsBackend.h>
#include <HotKeys.h>

#include <QSignalSpy>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace. The macros open that namespace when Qt is built with one and are empty otherwise.
// With it a failed comparison prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // The stored shortcut afterwards (also its English display text); the name starts with
    // "Ctrl+Alt+P".
    QString shortcutAfter;
    // True only where the press was of no use and the recorder keeps waiting. An accepted
    // shortcut, a cancel and a removal all end the recording.
    bool recordingAfter;
    // The German display text afterwards.
    QString shownAfter;
};

class ShortcutRecorderKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The two spellings of the starting shortcut, expected by every case that must change nothing: the
// English one is what is stored, the German one what is shown.
const QString kBefore = QStringLiteral("Ctrl+Alt+P");
const QString kBeforeShown = QStringLiteral("Strg+Alt+P");

}  // namespace

// One press is sent to a recorder that is recording, and its effect is then read from four places:
// the recorder, the service in German and in English, and the settings. They must agree, so a
// shortcut cannot be shown without being stored.
TEST_P(ShortcutRecorderKeyTest, OneKeyPressWhileRecording) {
    const KeyCase& c = GetParam();
    // The service keeps using these settings through the pointer, so they are declared first and
    // destroyed last.
    FakeSettingsBackend settings;
    FakeHotKeys hotKeys(&settings);
    // The starting shortcut is set explicitly, which keeps the cases independent of the name's
    // default.
    hotKeys.setShortcut(HotKeyNames::openPalette, KeyCombination(Qt::Key_P, Qt::ControlModifier |
                                                                               Qt::AltModifier));
    ShortcutRecorderModel recorder(hotKeys, HotKeyNames::openPalette);
    recorder.startRecording();

    // The result tells whether the press was consumed, not whether it made a shortcut: a letter
    // alone also returns true, so it does not go on to whatever else handles keys.
    EXPECT_TRUE(recorder.keyPressed(c.key, c.modifiers))
        << "every press while recording belongs to the recorder";
    EXPECT_EQ(recorder.shortcutText(), c.shownAfter);
    EXPECT_EQ(hotKeys.displayText(HotKeyNames::openPalette), c.shownAfter);
    EXPECT_EQ(hotKeys.displayText(HotKeyNames::openPalette, AppLanguage::english), c.shortcutAfter);
    EXPECT_EQ(settings.stringValue(HotKeys::settingsKey(HotKeyNames::openPalette)),
              c.shortcutAfter)
        << "what the name has is what is stored";
    EXPECT_EQ(recorder.isRecording(), c.recordingAfter);
    // A press that makes no shortcut is no error: the recorder just waits for the next one.
    EXPECT_EQ(recorder.errorText(), QString());
}

// A letter needs more than Shift, while a function key may stand alone or with Shift. Two presses
// are normalised: the keypad flag is dropped, so Ctrl+Alt+5 is the same from either block of keys,
// and Backtab with Ctrl+Shift becomes Ctrl+Shift+Tab. Escape cancels only without modifiers;
// Ctrl+Escape is recorded like any other key.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutRecorderKeyTest,
    ::testing::Values(
        KeyCase{"CtrlShiftLetter", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier,
                QStringLiteral("Ctrl+Shift+K"), false, QStringLiteral("Strg+Umschalt+K")},
        KeyCase{"AltLetter", Qt::Key_F, Qt::AltModifier, QStringLiteral("Alt+F"), false, QStringLiteral("Alt+F")},
        KeyCase{"SuperSpace", Qt::Key_Space, Qt::MetaModifier, QStringLiteral("Super+Space"),
                false, QStringLiteral("Super+Space")},
        KeyCase{"FunctionKeyAlone", Qt::Key_F5, Qt::NoModifier, QStringLiteral("F5"), false, QStringLiteral("F5")},
        KeyCase{"ShiftFunctionKey", Qt::Key_F12, Qt::ShiftModifier, QStringLiteral("Shift+F12"),
                false, QStringLiteral("Umschalt+F12")},
        KeyCase{"KeypadFlagIsNotPartOfTheShortcut", Qt::Key_5,
                Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier,
                QStringLiteral("Ctrl+Alt+5"), false, QStringLiteral("Strg+Alt+5")},
        KeyCase{"ShiftTabArrivesAsBacktab", Qt::Key_Backtab,
                Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Ctrl+Shift+Tab"), false,
                QStringLiteral("Strg+Umschalt+Tab")},
        KeyCase{"ModifiedEscapeIsAShortcut", Qt::Key_Escape, Qt::ControlModifier,
                QStringLiteral("Ctrl+Esc"), false, QStringLiteral("Strg+Esc")},
        // Presses that make no shortcut: recording goes on, nothing changes.
        KeyCase{"LetterAlone", Qt::Key_K, Qt::NoModifier, kBefore, true, kBeforeShown},
        KeyCase{"ShiftLetterWouldStealCapitals", Qt::Key_K, Qt::ShiftModifier, kBefore, true, kBeforeShown},
        KeyCase{"ModifierKeyFirst", Qt::Key_Control, Qt::ControlModifier, kBefore, true, kBeforeShown},
        KeyCase{"SuperKeyFirst", Qt::Key_Super_L, Qt::MetaModifier, kBefore, true, kBeforeShown},
        KeyCase{"UnknownKey", Qt::Key_unknown, Qt::ControlModifier, kBefore, true, kBeforeShown},
        // Escape cancels, Backspace and Delete remove the shortcut.
        KeyCase{"EscapeCancels", Qt::Key_Escape, Qt::NoModifier, kBefore, false, kBeforeShown},
        KeyCase{"BackspaceClears", Qt::Key_Backspace, Qt::NoModifier, QString(), false, QString()},
        KeyCase{"DeleteClears", Qt::Key_Delete, Qt::NoModifier, QString(), false, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a recording, keyPressed returns false and leaves the shortcut alone. Backspace is tried
// as well because it would remove the shortcut during a recording.
TEST(ShortcutRecorderModelTest, KeysOutsideRecordingAreNotTheRecorders) {
    FakeHotKeys hotKeys;
    ShortcutRecorderModel recorder(hotKeys, HotKeyNames::togglePanel);
    EXPECT_FALSE(recorder.keyPressed(Qt::Key_K, Qt::ControlModifier));
    EXPECT_FALSE(recorder.keyPressed(Qt::Key_Backspace, Qt::NoModifier));
    EXPECT_EQ(recorder.shortcutText(), QStringLiteral("Strg+Alt+V"));

    // A cancelled recording must lead back to that same state, so the next press is again not the
    // recorder's.
    recorder.startRecording();
    recorder.cancelRecording();
    EXPECT_FALSE(recorder.keyPressed(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(recorder.shortcutText(), QStringLiteral("Strg+Alt+V"));
}

// Follows one shortcut all the way: recorded, grabbed, fired, read back by a second service, then
// removed for good.
TEST(ShortcutRecorderModelTest, RecordedShortcutIsGrabbedAndFiresItsHandler) {
    FakeSettingsBackend settings;
    FakeHotKeys hotKeys(&settings);
    int toggles = 0;
    // The handler belongs to the name and not to a combination. It is registered once, under the
    // default shortcut, and must fire for the recorded one without being registered again.
    hotKeys.onKeyUp(HotKeyNames::togglePanel, [&] { ++toggles; });
    ShortcutRecorderModel recorder(hotKeys, HotKeyNames::togglePanel);
    // Both spies are attached before the recording starts, so the counts below include its first
    // signal.
    QSignalSpy changed(&recorder, &ShortcutRecorderModel::shortcutChanged);
    QSignalSpy recording(&recorder, &ShortcutRecorderModel::recordingChanged);

    recorder.startRecording();
    recorder.keyPressed(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    const KeyCombination recorded(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    // The list must hold exactly the new combination. If the old one were still grabbed, it would
    // go on firing and stay blocked for other programs.
    EXPECT_EQ(hotKeys.grabbedCombinations(), QList<KeyCombination>{recorded})
        << "the old combination is given back";
    EXPECT_EQ(changed.count(), 1);
    // One signal for the start of the recording and one for its end when the shortcut is accepted.
    EXPECT_EQ(recording.count(), 2);
    // The handler is registered for key up, so the press has to be followed by a release before it
    // is counted.
    hotKeys.pressCombination(recorded);
    hotKeys.releaseCombination(recorded);
    EXPECT_EQ(toggles, 1);

    // A new service over the same settings reads the recorded shortcut back.
    FakeHotKeys later(&settings);
    // The service is new and gets nothing but the settings, so this text can only come from what
    // was stored.
    EXPECT_EQ(later.displayText(HotKeyNames::togglePanel), QStringLiteral("Strg+Alt+H"));

    // Removing works without a recording, too. It gives the combination back, and the name can no
    // longer be pressed although its handler is still registered.
    recorder.clear();
    EXPECT_EQ(recorder.shortcutText(), QString());
    EXPECT_TRUE(hotKeys.grabbedCombinations().isEmpty());
    EXPECT_FALSE(hotKeys.press(HotKeyNames::togglePanel));
    // A removal has to be stored as such. If the entry were merely missing, a new service would
    // fall back to the default, Ctrl+Alt+V.
    FakeHotKeys afterClear(&settings);
    EXPECT_FALSE(afterClear.shortcut(HotKeyNames::togglePanel))
        << "a removed shortcut stays removed, the default does not come back";
}

namespace {

struct RefusalCase {
    const char* name;
    // Puts the obstacle in place. It runs after the name's handler is registered and before the
    // recorder exists, so it affects the new shortcut and not the one already held.
    std::function<void(FakeHotKeys&)> arrange;
    KeyCombination pressed;
    QString error;
};

class ShortcutRecorderRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Shared by the cases and the test body, which releases this same combination again before the
// second attempt.
const KeyCombination kCtrlAltK(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);

}  // namespace

// A refusal ends the recording, sets the error and touches nothing else: the old shortcut stays
// active and the settings stay empty. A second attempt then has to succeed in the same recorder.
TEST_P(ShortcutRecorderRefusalTest, RefusedShortcutIsExplainedAndTheOldOneStays) {
    const RefusalCase& c = GetParam();
    FakeSettingsBackend settings;
    FakeHotKeys hotKeys(&settings);
    // Registering the handler first lets the default shortcut be grabbed while nothing stands in
    // its way. Otherwise the check that the old shortcut still fires could not hold.
    hotKeys.onKeyUp(HotKeyNames::voicePaste, [] {});
    c.arrange(hotKeys);
    ShortcutRecorderModel recorder(hotKeys, HotKeyNames::voicePaste);
    QSignalSpy changed(&recorder, &ShortcutRecorderModel::shortcutChanged);
    QSignalSpy errorChanged(&recorder, &ShortcutRecorderModel::errorTextChanged);

    recorder.startRecording();
    // The refused press still belongs to the recorder and returns true; the refusal shows in
    // errorText and not in the result.
    EXPECT_TRUE(recorder.keyPressed(c.pressed.key, c.pressed.modifiers));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.errorText(), c.error);
    EXPECT_EQ(errorChanged.count(), 1);
    // The shortcut is the same before and after, so listeners must not be told of a change.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(recorder.shortcutText(), QStringLiteral("Alt+Umschalt+V"));
    EXPECT_TRUE(hotKeys.isActive(HotKeyNames::voicePaste)) << "the old shortcut still fires";
    // The name still has its default, which was never written. A stored value here could only come
    // from the refused attempt.
    EXPECT_FALSE(settings.hasStoredValue(HotKeys::settingsKey(HotKeyNames::voicePaste)))
        << "nothing refused is stored";

    // The next attempt starts clean; a shortcut that can be had clears the error.
    recorder.startRecording();
    // Starting again clears the old message at once, before any key is pressed.
    EXPECT_EQ(recorder.errorText(), QString());
    // Both obstacles are lifted whichever case is running; for a case that set neither, these
    // calls change nothing that matters here.
    hotKeys.setTakenByOtherProgram(kCtrlAltK, false);
    hotKeys.setGrabFailure(std::nullopt);
    recorder.keyPressed(Qt::Key_J, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorder.shortcutText(), QStringLiteral("Alt+Umschalt+J"));
    EXPECT_EQ(recorder.errorText(), QString());
}

// HeldByAnotherName needs no arrangement: Ctrl+Alt+V is the default of togglePanel, and that is
// enough for a conflict even though no handler is registered for that name. F35 alone is a valid
// shortcut by the recorder's rules, so its refusal comes from the grab. The message for a missing
// X11 session names no combination, since no other choice would help.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ShortcutRecorderRefusalTest,
    ::testing::Values(
        RefusalCase{"HeldByAnotherName", [](FakeHotKeys&) {},
                    KeyCombination(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier),
                    QStringLiteral("Das Tastenkürzel „Strg+Alt+V“ ist bereits vergeben.")},
        RefusalCase{"HeldByAnotherProgram",
                    [](FakeHotKeys& hotKeys) { hotKeys.setTakenByOtherProgram(kCtrlAltK); },
                    kCtrlAltK,
                    QStringLiteral("Das Tastenkürzel „Strg+Alt+K“ ist bereits vergeben.")},
        RefusalCase{"KeyNotOnThisKeyboard",
                    [](FakeHotKeys& hotKeys) {
                        hotKeys.setGrabFailure(FakeHotKeys::GrabResult::unsupportedKey);
                    },
                    KeyCombination(Qt::Key_F35, Qt::NoModifier),
                    QStringLiteral("Die Taste des Tastenkürzels „F35“ gibt es auf dieser "
                                   "Tastatur nicht.")},
        RefusalCase{"NoX11Session",
                    [](FakeHotKeys& hotKeys) {
                        hotKeys.setGrabFailure(FakeHotKeys::GrabResult::noDisplay);
                    },
                    kCtrlAltK,
                    QStringLiteral("Globale Tastenkürzel sind ohne X11-Sitzung nicht "
                                   "verfügbar.")}),
    [](const auto& info) { return std::string(info.param.name); });

// The failure happens before there is a recorder: the combination is marked as taken, and only
// then is the handler registered. The recorder must pick up the failed grab when it is
// constructed, so the user sees the reason without pressing a key.
TEST(ShortcutRecorderModelTest, ShortcutThatCouldNotBeGrabbedAtLaunchIsExplained) {
    FakeHotKeys hotKeys;
    hotKeys.setTakenByOtherProgram(*HotKeys::defaultShortcut(HotKeyNames::togglePanel));
    hotKeys.onKeyUp(HotKeyNames::togglePanel, [] {});
    ShortcutRecorderModel recorder(hotKeys, HotKeyNames::togglePanel);
    EXPECT_EQ(recorder.errorText(),
              QStringLiteral("Das Tastenkürzel „Strg+Alt+V“ ist bereits vergeben."));

    // The spy is created after the error is already there, so the single signal is the one that
    // clears it. Recording Ctrl+Alt+B afterwards must not report another change.
    QSignalSpy errorChanged(&recorder, &ShortcutRecorderModel::errorTextChanged);
    recorder.startRecording();
    recorder.keyPressed(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(hotKeys.isActive(HotKeyNames::togglePanel));
    EXPECT_EQ(recorder.errorText(), QString());
    EXPECT_EQ(errorChanged.count(), 1);
}

// The constructor throws for a name the service does not know, so a mistyped name fails at once.
// The settings window model answers the same name with a null recorder instead.
TEST(ShortcutRecorderModelTest, UnknownNameIsRefused) {
    FakeHotKeys hotKeys;
    EXPECT_THROW(ShortcutRecorderModel(hotKeys, QStringLiteral("openLibrary")),
                 std::invalid_argument);
}

namespace {

class SettingsWindowRecordersTest : public AppEnvironmentTest {};

}  // namespace

// The window's model owns the view over all recorders: it hands them out by name, lets one record
// at a time and passes on their recording state as its own.
TEST_F(SettingsWindowRecordersTest, OneRecorderPerHotKeyAndOneRecordingAtATime) {
    build();
    // The service uses the same settings as the environment, so the model sees one set of stored
    // values.
    FakeHotKeys hotKeys(&settingsBackend);
    SettingsWindowModel model(*env, &hotKeys);
    QStringList names;
    for (const QString& name : model.shortcutNames()) {
        ASSERT_NE(model.recorder(name), nullptr) << name.toStdString();
        names << model.recorder(name)->name();
    }
    // Comparing whole lists checks the order as well and rules out a missing or doubled name.
    EXPECT_EQ(names, QStringList(HotKeys::names()));
    EXPECT_EQ(model.recorder(QStringLiteral("openLibrary")), nullptr);

    QSignalSpy recording(&model, &SettingsWindowModel::recordingChanged);
    ShortcutRecorderModel* toggle = model.recorder(HotKeyNames::togglePanel);
    ShortcutRecorderModel* palette = model.recorder(HotKeyNames::openPalette);
    toggle->startRecording();
    EXPECT_TRUE(model.isRecording());
    palette->startRecording();
    EXPECT_FALSE(toggle->isRecording()) << "starting one recorder stops the other";
    EXPECT_TRUE(palette->isRecording());
    palette->keyPressed(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(model.isRecording());
    // At least three changes are certain: the first recorder starts, the second takes over, and
    // Escape ends it. The takeover stops one recorder and starts another, so it may signal more
    // than once, and the test leaves that open.
    EXPECT_GE(recording.count(), 3);

    palette->startRecording();
    palette->keyPressed(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    // The text is asked of the model and not of the recorder, so this checks that the model passes
    // on what was recorded.
    EXPECT_EQ(model.shortcutText(HotKeyNames::openPalette), QStringLiteral("Strg+Alt+P"));

    // The model must also work without a hot-key service: it then has no recorder to hand out and
    // reports that nothing is recording.
    SettingsWindowModel withoutHotKeys(*env, nullptr);
    EXPECT_EQ(withoutHotKeys.recorder(HotKeyNames::togglePanel), nullptr);
    EXPECT_FALSE(withoutHotKeys.isRecording());
}
