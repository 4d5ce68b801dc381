// The setup window's steps, its closing, the once-per-run reaction to a paste without
// permission, and the launch order.

#include "AppTestSupport.h"

#include <LaunchSequence.h>
#include <OnboardingModel.h>

#include <neighbours/HeadlessOnboardingController.h>
#include <neighbours/HeadlessVoiceController.h>

#include <FakeHotKeys.h>
#include <FakeSpeechEngine.h>
#include <PasteService.h>
#include <VoiceTranscriber.h>
#include <SettingsStore.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The three flags travel as one value, so a single EXPECT_EQ checks a whole state; the defaulted
// comparison goes member by member.
struct Steps {
    bool one;
    bool two;
    bool three;
    bool operator==(const Steps&) const = default;
};

// Lets gtest print a mismatch as three digits: {true, true, false} appears as 110.
std::ostream& operator<<(std::ostream& os, const Steps& s) {
    return os << s.one << s.two << s.three;
}

// Asks the model anew at each call, so a value taken before a change in the environment never
// stands for the state after it.
Steps steps(const OnboardingModel& model) {
    return {model.step1Done(), model.step2Done(), model.step3Done()};
}

// The cast is unchecked: it holds only while the environment was built with a
// HeadlessOnboardingController. A test that puts another controller into the parts must not call
// this.
HeadlessOnboardingController& onboarding(AppEnvironment& env) {
    return static_cast<HeadlessOnboardingController&>(env.onboardingController());
}

}  // namespace

class OnboardingModelTest : public AppEnvironmentTest {};

TEST_F(OnboardingModelTest, EachStepTurnsDoneWithItsCondition) {
    build();
    OnboardingModel model(*env);
    model.refresh();
    EXPECT_EQ(steps(model), (Steps{false, false, false})) << "a fresh installation";
    EXPECT_EQ(model.capturedCount(), 0);

    storeText(QStringLiteral("erste Kopie"));
    env->bumpRefreshToken();  // what a stored capture does
    // No refresh() in between: the bump alone has to make the model count the history again.
    EXPECT_EQ(model.capturedCount(), 1);
    EXPECT_EQ(steps(model), (Steps{true, false, false}));

    syntheticInput.setTrusted(true);
    // The spy is attached after the permission was set, so it counts only what
    // checkPermissionAgain() emits. How many signals that takes is left open; at least one is
    // required.
    QSignalSpy changed(&model, &OnboardingModel::changed);
    model.checkPermissionAgain();
    EXPECT_EQ(steps(model), (Steps{true, true, false}));
    EXPECT_GE(changed.count(), 1) << "the window follows the permission at once";

    // Step 3 needs both marks. With the panel opened and no paste tried the state stays 110; the
    // second mark makes it 111, again without a refresh().
    env->markPanelOpened();
    EXPECT_TRUE(model.didOpenPanel());
    EXPECT_EQ(steps(model), (Steps{true, true, false})) << "only opening the panel is not enough";
    env->markPasteTried();
    EXPECT_EQ(steps(model), (Steps{true, true, true}));
}

// XTest answers on XWayland, yet the keystroke reaches no native window: the step stays open
// in a Wayland session and says why instead.
TEST_F(OnboardingModelTest, DirectPasteIsNeverReadyInAWaylandSession) {
    struct Row {
        DisplaySession::Kind session;
        bool trusted;
        bool step2Done;
        bool wayland;
    };
    using Kind = DisplaySession::Kind;
    // All four pairs of session and permission: step 2 is done in the first alone (X11 and
    // trusted), while `wayland` follows the session whatever the permission is.
    const Row rows[] = {{Kind::x11, true, true, false},
                        {Kind::x11, false, false, false},
                        {Kind::wayland, true, false, true},
                        {Kind::wayland, false, false, true}};
    for (const Row& row : rows) {
        AppEnvironmentParts p = parts();
        // The session is part of what the environment is built from, so each row needs an
        // environment of its own and has to set this before build().
        p.displaySession = DisplaySession(row.session);
        build(std::move(p));
        syntheticInput.setTrusted(row.trusted);
        env->start();
        // Made after the permission is set and read without a refresh(), so the constructor itself
        // must arrive at the right state. The model refers to *env and ends with this pass of the
        // loop, before the next build().
        OnboardingModel model(*env);
        EXPECT_EQ(model.step2Done(), row.step2Done) << int(row.session) << row.trusted;
        EXPECT_EQ(model.waylandSession(), row.wayland);
    }
}

// Step 3 says how the panel opens and what ↩ does where the user is: in a Wayland session the
// hot key and the direct paste reach no native window, so it names the desktop's key binding
// and the clipboard instead of contradicting step 2.
TEST_F(OnboardingModelTest, StepThreeHintsFollowTheSession) {
    using Kind = DisplaySession::Kind;
    struct Row {
        Kind session;
        AppLanguage language;
        const char* key;
        const char* openPanel;
        const char* paste;
    };
    const Row rows[] = {
        {Kind::x11, AppLanguage::german, "Strg+Alt+V", "Verlauf öffnen – über jeder App",
         "fügt in die zuletzt aktive App ein"},
        {Kind::x11, AppLanguage::english, "Ctrl+Alt+V", "Open history – over any app",
         "pastes into the last active app"},
        {Kind::wayland, AppLanguage::german, "",
         "Verlauf öffnen – dein Desktop-Kürzel für „tavrin“",
         "legt die Auswahl in die Zwischenablage"},
        {Kind::wayland, AppLanguage::english, "",
         "Open history – your desktop's shortcut for “tavrin”",
         "puts the selection on the clipboard"},
    };
    for (const Row& row : rows) {
        // The key text alone would not tell the rows apart, since both Wayland rows share it; the
        // paste text differs in each row.
        SCOPED_TRACE(std::string(row.key) + row.paste);
        AppEnvironmentParts p = parts();
        p.displaySession = DisplaySession(row.session);
        build(std::move(p));
        env->setAppLanguage(row.language);
        // Works on the same settings backend as the environment. Declared before the model, which
        // gets a pointer to it, so it is destroyed after the model.
        FakeHotKeys hotKeys(&settingsBackend);
        OnboardingModel model(*env, &hotKeys);
        // The expected texts hold umlauts, dashes and typographic quotes as UTF-8 bytes;
        // fromLatin1 would turn each such character into several and no row with one would match.
        EXPECT_EQ(model.openPanelKey(), QString::fromUtf8(row.key));
        EXPECT_EQ(model.openPanelHint(), QString::fromUtf8(row.openPanel));
        EXPECT_EQ(model.pasteHint(), QString::fromUtf8(row.paste));
    }
}

// What reaches the program from a native window differs between compositors; the note says
// only what holds on all of them.
TEST_F(OnboardingModelTest, WaylandNotesPromiseNoCaptureRuleOfOneDesktop) {
    struct Row {
        DisplaySession::Kind session;
        AppLanguage language;
        const char* captureNote;  // none: no notes at all
    };
    const Row rows[] = {
        {DisplaySession::Kind::x11, AppLanguage::german, nullptr},
        {DisplaySession::Kind::wayland, AppLanguage::german,
         "Kopien aus Wayland-Fenstern können Tavrin verspätet erreichen, und nur die neueste."},
        {DisplaySession::Kind::wayland, AppLanguage::english,
         "Copies made in Wayland windows may reach Tavrin late, and only the newest."},
    };
    for (const Row& row : rows) {
        AppEnvironmentParts p = parts();
        p.displaySession = DisplaySession(row.session);
        build(std::move(p));
        env->setAppLanguage(row.language);
        OnboardingModel model(*env);
        const QStringList notes = model.waylandNotes();
        // Has to leave the pass here: the checks below index the notes and read captureNote, which
        // is null in this row.
        if (row.captureNote == nullptr) {
            EXPECT_TRUE(notes.isEmpty());
            continue;
        }
        // ASSERT rather than EXPECT, because notes[2] below would reach past the end of a shorter
        // list.
        ASSERT_EQ(notes.size(), 5);
        // Only the end of the third note is fixed; what stands before it may change without
        // touching this test.
        EXPECT_TRUE(notes[2].endsWith(QString::fromUtf8(row.captureNote))) << notes[2].toStdString();
        // Every note is held against both phrases, the German and the English one, whatever the
        // row's language, so a text left in the wrong language is found too.
        for (const QString& note : notes) {
            EXPECT_FALSE(note.contains(QStringLiteral("X11-Fenster den Fokus")) ||
                         note.contains(QStringLiteral("X11 window gets the focus")))
                << note.toStdString();
        }
    }
}

TEST_F(OnboardingModelTest, UnreadableHistoryCountsAsEmpty) {
    build();
    storeText(QStringLiteral("a"));
    OnboardingModel model(*env);
    model.refresh();
    // Without a count of 1 first, the 0 further down would prove nothing: it has to be a change,
    // not the starting value.
    ASSERT_EQ(model.capturedCount(), 1);
    // With its table gone the history can no longer be read. The model must then drop the 1 it had
    // and take step 1 back, instead of keeping the last good count.
    executeSql(QStringLiteral("DROP TABLE clipItem"));
    model.refresh();
    EXPECT_EQ(model.capturedCount(), 0);
    EXPECT_FALSE(model.step1Done());
}

TEST_F(OnboardingModelTest, ClosingRecordsThatTheWindowWasShown) {
    build();
    OnboardingModel model(*env);
    QSignalSpy closeRequested(&model, &OnboardingModel::closeRequested);
    // done() only asks for the closing; the setting is written by windowClosed(). Whoever answers
    // closeRequested must therefore report the closed window, or the flag stays false.
    model.done();
    EXPECT_EQ(closeRequested.count(), 1);
    EXPECT_FALSE(env->settings().didShowOnboarding()) << "only the closed window records it";
    model.windowClosed();
    EXPECT_TRUE(env->settings().didShowOnboarding());
}

TEST_F(OnboardingModelTest, TitleFollowsTheInterfaceLanguage) {
    build();
    OnboardingModel model(*env);
    // No language was set, so this is the title in the language the fixture starts with.
    EXPECT_EQ(model.windowTitle(), QStringLiteral("Tavrin einrichten"));
    QSignalSpy languageChanged(&model, &OnboardingModel::languageChanged);
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(languageChanged.count(), 1);
    EXPECT_EQ(model.windowTitle(), QStringLiteral("Set Up Tavrin"));
}

TEST_F(OnboardingModelTest, PasteWithoutPermissionOpensTheWindowOncePerRun) {
    build();
    env->start();
    syntheticInput.setTrusted(false);
    ClipItem clip = storeText(QStringLiteral("x"));
    env->pasteService().paste(clip, false, std::nullopt);
    env->pasteService().paste(clip, false, std::nullopt);
    // Moves the test's scheduler on by five seconds in one step, so what both pastes put off
    // within that time has run before the count is read: 1 for two pastes.
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_TRUE(env->didNotifyMissingPermission());
    EXPECT_EQ(onboarding(*env).showCount(), 1);
}

// --- Launch -------------------------------------------------------------------------------

class LaunchSequenceTest : public AppEnvironmentTest {
protected:
    // The steps that ran, in their order, each with a suffix if it ran at the wrong moment.
    QStringList calls;

    // Each step looks at the environment when it runs, not when it is made here, so these can be
    // built before the launch. A step run too early is noted as "hot keys (not started)", one run
    // after the setup window as "palette (after setup)". Comparing `calls` with the bare names
    // thus checks the order, the start and the setup window at once.
    LaunchSequence::Steps recordingSteps() {
        auto record = [this](const char* name) {
            return [this, name] {
                calls << QString::fromLatin1(name) +
                             (env->isStarted() ? QString() : QStringLiteral(" (not started)")) +
                             (onboarding(*env).showCount() > 0 ? QStringLiteral(" (after setup)")
                                                               : QString());
            };
        };
        // Filled by position, so the names must stay in the order of the members of
        // LaunchSequence::Steps.
        return {record("hot keys"), record("preload"), record("dictation"), record("palette")};
    }

    // Puts `model` into `folder` as a verified download and selects it.
    bool placeDownloadedModel(const QTemporaryDir& folder, const WhisperModelInfo& model) {
        const QString modelFolder = folder.filePath(model.id);
        QFile file(modelFolder + QLatin1Char('/') + model.fileName);
        QFile marker(modelFolder + QStringLiteral("/verified"));
        // The order matters: the folder must exist before a file in it can be opened for writing.
        // The model file only gets its full size, no real content, and the marker is created empty
        // by opening it. On a failure the settings stay untouched.
        if (!QDir().mkpath(modelFolder) || !file.open(QIODevice::WriteOnly) ||
            !file.resize(model.fileSize) || !marker.open(QIODevice::WriteOnly)) {
            return false;
        }
        // Written straight to the backend; the tests call this before build(), so the environment
        // finds the selection when it is made.
        settingsBackend.setValue(QStringLiteral("voiceSelectedWhisperModel"), model.id);
        settingsBackend.setValue(QStringLiteral("voiceModelsCleanV2"), true);
        return true;
    }
};

TEST_F(LaunchSequenceTest, FirstLaunchShowsSetupAfterEverythingElse) {
    build();
    LaunchSequence::run(*env, recordingSteps());
    // Bare names only: all four steps ran after the start and before the setup window, which is
    // shown once.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("hot keys"), QStringLiteral("preload"),
                                  QStringLiteral("dictation"), QStringLiteral("palette")}));
    EXPECT_TRUE(env->isStarted());
    EXPECT_EQ(onboarding(*env).showCount(), 1);
}

TEST_F(LaunchSequenceTest, LaterLaunchesSkipSetupAndEmptySteps) {
    settingsBackend.setValue(QStringLiteral("didShowOnboarding"), true);
    build();
    LaunchSequence::Steps steps = recordingSteps();
    // An empty step is left out, and the others keep their order.
    steps.preloadSpeechModel = nullptr;
    LaunchSequence::run(*env, steps);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("hot keys"), QStringLiteral("dictation"),
                                  QStringLiteral("palette")}));
    EXPECT_EQ(onboarding(*env).showCount(), 0);
}

TEST_F(LaunchSequenceTest, ThePreloadStepStartsLoadingTheSpeechModelWithoutWaiting) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const WhisperModelInfo base = WhisperModelInfo::catalog().at(1);
    ASSERT_TRUE(placeDownloadedModel(folder, base));
    FakeSpeechEngineLoader engines;
    AppEnvironmentParts p = parts();
    p.speechEngines = &engines;
    p.speechModelsFolder = folder.path();
    build(std::move(p));

    // The other steps stay empty, so the load can only come from the preload step.
    LaunchSequence::Steps steps;
    steps.preloadSpeechModel = LaunchSequence::preloadSpeechModelStep(*env);
    LaunchSequence::run(*env, steps);
    EXPECT_EQ(engines.loads(), 0) << "the launch does not wait for the load";
    EXPECT_GT(taskRunner.backgroundCount(), 0);
    // The load waits in the task runner until here; then it runs once, and for the selected model,
    // as the ID below shows.
    taskRunner.runAll();
    EXPECT_EQ(engines.loads(), 1);
    EXPECT_EQ(env->voiceTranscriber().loadedModelID(), base.id);
}

// The voice panel's view holds memory for good once made: at start it is made only for a user
// who can dictate; the others get it at their first voice key.
TEST_F(LaunchSequenceTest, TheVoicePanelIsPreparedAtStartOnlyWhereDictationIsSetUp) {
    struct Case {
        const char* name;
        bool modelDownloaded;
        bool prepared;
    };
    const Case cases[] = {
        {"a chosen model downloaded", true, true},
        {"no model", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        if (c.modelDownloaded) {
            ASSERT_TRUE(placeDownloadedModel(folder, WhisperModelInfo::catalog().at(1)));
        }
        FakeSpeechEngineLoader engines;
        AppEnvironmentParts p = parts();
        p.speechEngines = &engines;
        p.speechModelsFolder = folder.path();
        int controllersMade = 0;
        p.makeVoiceController = [&controllersMade](AppEnvironment&) {
            ++controllersMade;
            return std::make_unique<HeadlessVoiceController>();
        };
        build(std::move(p));
        // No steps at all: this only brings the environment up, so both counters below belong to
        // the voice panel step.
        LaunchSequence::run(*env, {});
        int viewsPrepared = 0;
        // The function returns the step, and the last pair of parentheses runs it at once. The
        // callback stands for making the view.
        LaunchSequence::prepareVoicePanelStep(*env, [&viewsPrepared] { ++viewsPrepared; })();
        EXPECT_EQ(viewsPrepared, c.prepared ? 1 : 0);
        // Without a model not even the controller is made, so asking whether dictation is set up
        // must not create it.
        EXPECT_EQ(controllersMade, c.prepared ? 1 : 0);
        // The environment belongs to the fixture and would outlive this pass, while it was given
        // the address of `engines` and a factory that counts in `controllersMade`. It has to go
        // before they do.
        env.reset();
    }
}
