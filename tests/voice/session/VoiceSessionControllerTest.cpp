// The voice session from the key press to the transcript: the phases and the panel for every
// way a start or a recording ends, the context a command acts on, where the result goes, the
// cancel, and the three timing rules (a key released during the start, a cancel during the
// transcription, a late result of an older session).
#include "VoiceSessionTestSupport.h"

#include <QtApplicationEnvironment.h>

#include <LoopbackCloud.h>
#include <LoopbackHttpServer.h>

#include <AIService.h>
#include <AppLanguage.h>
#include <BundleInfo.h>
#include <CloudService.h>
#include <FakeSecretStore.h>
#include <VoiceError.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QGuiApplication>
#include <QSignalSpy>

namespace {

// Drives a VoiceSessionController by key presses, microphone samples and releases, and checks the
// phase, the panel, the context and what was pasted into which window. Work queued on the task
// runner waits until a test runs it, so the timing tests can step in between the microphone check,
// the model load, the transcription and the delivery of its result. A derived fixture adds a
// loopback server for instructions answered by a model. The environment is registered during
// static initialisation, before the tests run, and GoogleTest owns it from then on.
[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QGuiApplication>("voice-session-test"));

// Taking the wording from VoiceError itself keeps the expectations right when a message is
// reworded.
QString voiceText(VoiceError::Case errorCase) { return VoiceError(errorCase).description(); }

// --- Start and end: the phase table -----------------------------------------------------------

TEST_F(VoiceSessionTest, theFeatureSwitchOffShowsItsMessageInBothModesAndStartsNothing) {
    featureOn = false;
    for (Mode mode : {Mode::command, Mode::dictation}) {
        SCOPED_TRACE(int(mode));
        press(mode);
        EXPECT_EQ(voice->phase(), VoicePhase::error(voiceText(VoiceError::Case::featureUnavailable)));
        EXPECT_TRUE(host.isVisible());
        // A refused dictation press leaves the mode at command, so the switch is checked before
        // the session takes over anything from the press.
        EXPECT_EQ(voice->mode(), Mode::command) << "nothing else happens";
        EXPECT_EQ(voice->contextLabel(), QString());
        EXPECT_EQ(audio.startCount(), 0);
        // The token is still at zero, so the refused press did not count as a session.
        EXPECT_EQ(voice->sessionToken(), 0u);
    }
}

// Each way a start can fail shows its message, in dictation as in command mode.
TEST_F(VoiceSessionTest, aFailedStartShowsItsMessageInBothModes) {
    struct Row {
        const char* name;
        // Runs after build(), because the row without a model changes the transcriber of the
        // session under test.
        std::function<void()> arrange;
        QString message;
    };
    const Row rows[] = {
        {"microphone refused", [this] { audio.setOpens(false); },
         voiceText(VoiceError::Case::micDenied)},
        {"no model", [this] { transcriber().setSelectedModelID(std::nullopt); },
         voiceText(VoiceError::Case::noModel)},
        {"the input does not start",
         [this] { audio.setStartFailure(QStringLiteral("Gerät belegt")); },
         QStringLiteral("Gerät belegt")},
    };
    for (const Row& row : rows) {
        for (Mode mode : {Mode::command, Mode::dictation}) {
            SCOPED_TRACE(std::string(row.name) + (mode == Mode::command ? " / command" : " / dictation"));
            // The fakes and the settings outlive a round, so the failure arranged by the previous
            // one is undone first. Otherwise the refused microphone of the first row would hide
            // the reasons of the later rows.
            audio.setOpens(true);
            audio.setStartFailure(std::nullopt);
            settingsBackend.setValue(VoiceTranscriber::kSelectedModelKey, kModel);
            build();
            row.arrange();
            press(mode);
            EXPECT_EQ(voice->phase(), VoicePhase::error(row.message));
            EXPECT_TRUE(host.isVisible());
            // Unlike with the feature switched off, the pressed mode has already been taken over
            // when the start fails.
            EXPECT_EQ(voice->mode(), mode);
            EXPECT_FALSE(transcriber().isRecording());
            // Without this the panel of this round would still be visible and the next round's
            // visibility check would prove nothing.
            host.destroy();
        }
    }
}

TEST_F(VoiceSessionTest, aStartedRecordingShowsThePanelInCommandModeOnly) {
    QSignalSpy phases(voice, &VoiceSessionController::phaseChanged);
    press(Mode::command);
    EXPECT_TRUE(transcriber().isRecording());
    EXPECT_EQ(voice->phase(), VoicePhase::recording());
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(voice->isVoicePanelVisible());
    // The cancel also closes the panel, which the dictation check below needs in order to find
    // none.
    voice->cancelVoiceSession();

    press(Mode::dictation);
    EXPECT_TRUE(transcriber().isRecording());
    EXPECT_EQ(voice->mode(), Mode::dictation);
    EXPECT_FALSE(host.exists()) << "dictation records without a panel";
    EXPECT_FALSE(voice->contextText().has_value());
    EXPECT_EQ(voice->contextLabel(), QStringLiteral("Wörtlich einfügen an der Cursorposition"));
    voice->cancelVoiceSession();

    // A panel already on screen stays.
    voice->showVoicePanel();
    press(Mode::dictation);
    EXPECT_TRUE(host.isVisible());
    // The command press made the first panel and showVoicePanel() the second; the dictation press
    // reused that one.
    EXPECT_EQ(host.creations, 2);
}

TEST_F(VoiceSessionTest, aPressWhileRecordingChangesNothing) {
    storeText(QStringLiteral("erste Kopie"), 60);
    press(Mode::command);
    const QString label = voice->contextLabel();
    const quint64 token = voice->sessionToken();
    // A newer copy and another window in front make a second reading visible: if the press took
    // its context or target again, the checks below would see "neuere Kopie" or window 99.
    storeText(QStringLiteral("neuere Kopie"), 1);
    windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{99});

    press(Mode::dictation);
    EXPECT_EQ(voice->mode(), Mode::command);
    EXPECT_EQ(voice->contextLabel(), label);
    EXPECT_EQ(voice->contextText(), QStringLiteral("erste Kopie"));
    EXPECT_EQ(voice->targetWindow(), kFrontWindow);
    EXPECT_EQ(voice->sessionToken(), token);
    EXPECT_EQ(audio.startCount(), 1);

    // The next release ends that recording.
    speak();
    // finishRecording() is called directly, without running the queued work, so the phase is seen
    // while the transcript is still outstanding.
    voice->finishRecording();
    EXPECT_EQ(voice->phase(), VoicePhase::transcribing());
    EXPECT_FALSE(transcriber().isRecording());
}

TEST_F(VoiceSessionTest, aReleaseWhileNothingRecordsChangesNothing) {
    QSignalSpy phases(voice, &VoiceSessionController::phaseChanged);
    voice->finishRecording();
    settle();
    // A new controller already reports the recording phase, so this value alone proves little; the
    // signal count of zero shows that nothing was set.
    EXPECT_EQ(voice->phase(), VoicePhase::recording());
    EXPECT_EQ(phases.count(), 0);
    EXPECT_FALSE(host.exists());
}

TEST_F(VoiceSessionTest, howARecordingEndsDecidesThePhaseAndThePanel) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        // Samples the microphone delivers (mono, 16 kHz).
        int samples;
        // A recording that is too short ends silently: 6400 samples at 16 kHz are 0.4 seconds,
        // while the other rows deliver a full second. Its phase stays at transcribing because no
        // result follows that would change it.
        std::optional<VoicePhase> phase;  // none: transcribing, and the panel goes
    };
    const Row rows[] = {
        {"nothing understood", [this] { engines.setSegments({QStringLiteral("  ")}); },
         16000, VoicePhase::error(QStringLiteral("Nichts verstanden – nochmal versuchen."))},
        {"too short", [] {}, 6400, std::nullopt},
        {"the model is unusable",
         [this] { engines.setUnusable(modelFile()); }, 16000,
         VoicePhase::error(voiceText(VoiceError::Case::modelUnusable))},
    };
    for (const Row& row : rows) {
        for (Mode mode : {Mode::command, Mode::dictation}) {
            SCOPED_TRACE(std::string(row.name) + (mode == Mode::command ? " / command" : " / dictation"));
            // The engine settings carry over from round to round, so the whitespace segment and
            // the unusable model are undone before the next row arranges its own.
            engines.setSegments({QStringLiteral("Hallo")});
            engines.setUnusable(QString());
            build();
            row.arrange();
            audio.setInput({16000, 1}, std::vector<float>(row.samples, 0.1f));
            press(mode);
            speak();
            release();
            if (row.phase) {
                EXPECT_EQ(voice->phase(), *row.phase);
                // A dictation opens no panel while it records, but a failure has to be seen, so
                // the panel appears for the message in both modes.
                EXPECT_TRUE(host.isVisible());
            } else {
                EXPECT_EQ(voice->phase(), VoicePhase::transcribing()) << "no message";
                EXPECT_FALSE(host.exists());
            }
            host.destroy();
        }
    }
}

// The microphone unplugged mid-sentence: the half recorded is not a dictation of its own.
TEST_F(VoiceSessionTest, aMicrophoneLostWhileRecordingEndsTheSessionAndDropsTheRecording) {
    for (Mode mode : {Mode::command, Mode::dictation}) {
        SCOPED_TRACE(mode == Mode::command ? "command" : "dictation");
        engines.setSegments({QStringLiteral("Hallo")});
        diagnostics.clear();
        pasted.clear();
        build();
        audio.setInput({16000, 1}, std::vector<float>(16000 * 2, 0.3f));
        press(mode);
        audio.play(6);
        taskRunner.runAll();
        // The level must be above zero here, or the later check that it fell back to zero would
        // hold without any reset.
        ASSERT_GT(transcriber().level(), 0.0) << "the meter shows speech before the loss";

        // The input fails while the key is still held. The session has to end by itself when the
        // queued work runs, without waiting for the release.
        audio.fail(QStringLiteral("the input device was removed"));
        taskRunner.runAll();
        EXPECT_EQ(voice->phase(), VoicePhase::error(voiceText(VoiceError::Case::micLost)));
        EXPECT_TRUE(host.isVisible());
        EXPECT_FALSE(transcriber().isRecording());
        EXPECT_FALSE(audio.isRunning()) << "the dead input is closed at once";
        EXPECT_EQ(transcriber().level(), 0.0);

        release();
        EXPECT_EQ(voice->phase(), VoicePhase::error(voiceText(VoiceError::Case::micLost)))
            << "the release transcribes nothing";
        // No engine at all is fine too, since the model need not have been loaded before the loss.
        // What counts is that no transcription ran on the half sentence.
        EXPECT_TRUE(engines.lastEngine() == nullptr || engines.lastEngine()->transcriptions() == 0);
        EXPECT_TRUE(pasted.isEmpty());
        const QStringList logged = diagnostics.filter(QStringLiteral("Mikrofon"));
        ASSERT_EQ(logged.size(), 1) << "the cause is logged once";
        EXPECT_TRUE(logged.first().startsWith(QStringLiteral("Tavrin: ")));
        EXPECT_TRUE(logged.first().contains(QStringLiteral("the input device was removed")));
        // The flag outlasts the release, so whoever handles the end of the gesture can still tell
        // a lost recording from a normal one. Cancelling clears it.
        EXPECT_TRUE(voice->wasRecordingLost()) << "the dictation gesture's release keeps it";
        voice->cancelVoiceSession();
        EXPECT_FALSE(voice->wasRecordingLost());
        host.destroy();
    }
}

// --- Where the result goes ------------------------------------------------------------------

TEST_F(VoiceSessionTest, aDictationIsPastedIntoTheWindowInFrontWithoutEverShowingThePanel) {
    // The segments are joined with a space and the outer blanks are trimmed: " Hallo" and "Welt "
    // become "Hallo Welt".
    say(Mode::dictation, {QStringLiteral(" Hallo"), QStringLiteral("Welt ")});
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0].text, QStringLiteral("Hallo Welt"));
    EXPECT_EQ(pasted[0].window, kFrontWindow);
    // The number of panels ever made is checked instead of the present state, so a panel that
    // flashed up and closed again would be noticed.
    EXPECT_EQ(host.creations, 0);
    EXPECT_EQ(env->store().clipCount(), 0) << "the pasted text is not kept";
}

// Started on the floating panel's selection (its own key, or the command key while it shows a
// text row): the result goes to the window the user came from, not to the panel in front.
TEST_F(VoiceSessionTest, aCommandOnThePanelsSelectionPastesIntoThePanelsTarget) {
    // The order matters: the direct route runs first, while no panel selection is set yet, so its
    // text can only come from the arguments. The second route then sets the selection and passes
    // nothing.
    for (bool throughTheCommandKey : {false, true}) {
        SCOPED_TRACE(throughTheCommandKey);
        build();
        pasted.clear();
        panelTarget = kPanelTarget;
        // The full stop that comes with the spoken word does not keep the command from being
        // recognised. It turns "hallo welt" into "HALLO WELT".
        engines.setSegments({QStringLiteral("Großbuchstaben.")});
        if (throughTheCommandKey) {
            panelSelection = std::pair{QStringLiteral("hallo welt"), QStringLiteral("Auswahl: hallo welt")};
            press(Mode::command);
        } else {
            press(Mode::command, QStringLiteral("hallo welt"), QStringLiteral("Auswahl: hallo welt"));
        }
        speak();
        release();
        ASSERT_EQ(pasted.size(), 1);
        EXPECT_EQ(pasted[0].text, QStringLiteral("HALLO WELT"));
        EXPECT_EQ(pasted[0].window, kPanelTarget);
        EXPECT_FALSE(host.exists()) << "the panel closes with the paste";
    }
}

TEST_F(VoiceSessionTest, aCommandThatCannotRunShowsItsMessageInThePanel) {
    // Nothing was copied before, so the command has no text to convert.
    say(Mode::command, {QStringLiteral("Großbuchstaben")});
    EXPECT_EQ(voice->phase().kind, Kind::error);
    EXPECT_FALSE(voice->phase().message.isEmpty());
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(pasted.isEmpty());
}

// --- The context of a command --------------------------------------------------------------------

TEST_F(VoiceSessionTest, aCommandActsOnTheFirstTextAmongTheNewestTwentyClips) {
    // These two texts stand on both sides of the label's limit. The longer one ends in a different
    // letter, so the expected label of 36 times "b" and an ellipsis shows that exactly the last
    // character was cut.
    const QString thirtySix = QString(36, QLatin1Char('a'));
    const QString thirtySeven = QString(36, QLatin1Char('b')) + QLatin1Char('c');
    struct Row {
        const char* name;
        std::function<void()> arrange;
        // This is the whole text the command works on; only the label is shortened, so the text of
        // 37 characters is expected here uncut.
        std::optional<QString> text;
        QString label;
    };
    const Row rows[] = {
        {"empty history", [] {}, std::nullopt,
         QStringLiteral("Kein Kontext (nur Anweisung)")},
        {"the newest text",
         [this] {
             storeText(QStringLiteral("älter"), 20);
             storeText(QStringLiteral("Hallo"), 10);
         },
         QStringLiteral("Hallo"), QStringLiteral("Wirkt auf letzte Kopie: Hallo")},
        {"an image is passed over",
         [this] {
             storeText(QStringLiteral("Text"), 20);
             storeImage(10);
         },
         QStringLiteral("Text"), QStringLiteral("Wirkt auf letzte Kopie: Text")},
        {"a pinned text before newer ones",
         [this] {
             // The second argument is the age, so a larger number means an older copy. The pinned
             // text is far older than "neu" and still comes first.
             storeText(QStringLiteral("angeheftet"), 600, true);
             storeText(QStringLiteral("neu"), 1);
         },
         QStringLiteral("angeheftet"), QStringLiteral("Wirkt auf letzte Kopie: angeheftet")},
        {"36 characters shown whole",
         [this, thirtySix] { storeText(thirtySix, 1); }, thirtySix,
         QStringLiteral("Wirkt auf letzte Kopie: ") + thirtySix},
        {"37 characters cut to 36 and an ellipsis",
         [this, thirtySeven] { storeText(thirtySeven, 1); }, thirtySeven,
         QStringLiteral("Wirkt auf letzte Kopie: ") + QString(36, QLatin1Char('b')) +
             QStringLiteral("…")},
        {"no text among the newest twenty",
         [this] {
             storeText(QStringLiteral("zu alt"), 1000);
             // The images get ages from 100 down to 81 and are all newer than the text, which
             // makes it the twenty-first clip, just out of reach. With 19 images in the next row
             // it is the twentieth and is found.
             for (int i = 0; i < 20; ++i) storeImage(100 - i);
         },
         std::nullopt, QStringLiteral("Kein Kontext (nur Anweisung)")},
        {"the text as the twentieth",
         [this] {
             storeText(QStringLiteral("gerade noch"), 1000);
             for (int i = 0; i < 19; ++i) storeImage(100 - i);
         },
         QStringLiteral("gerade noch"), QStringLiteral("Wirkt auf letzte Kopie: gerade noch")},
        {"an unreadable history counts as none",
         [this] {
             storeText(QStringLiteral("Hallo"), 1);
             // Renaming the table makes the query for the clips fail. The press must still start a
             // session, only without context.
             executeSql(QStringLiteral("ALTER TABLE clipItem RENAME TO clipItemGone"));
         },
         std::nullopt, QStringLiteral("Kein Kontext (nur Anweisung)")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row counts on a history of its own. A pinned text left over from an earlier row
        // would win over whatever the later ones store.
        build();
        row.arrange();
        press(Mode::command);
        EXPECT_EQ(voice->contextText(), row.text);
        EXPECT_EQ(voice->contextLabel(), row.label);
        voice->cancelVoiceSession();
    }
}

TEST_F(VoiceSessionTest, theLabelsFollowTheInterfaceLanguage) {
    env->setAppLanguage(AppLanguage::english);
    press(Mode::command);
    EXPECT_EQ(voice->contextLabel(), localized(QStringLiteral("Kein Kontext (nur Anweisung)")));
    // If the lookup handed back the German key unchanged, the check above would still pass. This
    // one demands a real translation.
    EXPECT_NE(voice->contextLabel(), QStringLiteral("Kein Kontext (nur Anweisung)"));
    voice->cancelVoiceSession();
    storeText(QStringLiteral("Hallo"), 1);
    press(Mode::command);
    EXPECT_EQ(voice->contextLabel(),
              localized(QStringLiteral("Wirkt auf letzte Kopie: %@")).replace("%@", "Hallo"));
    EXPECT_TRUE(voice->contextLabel().endsWith(QStringLiteral(": Hallo")));
    EXPECT_FALSE(voice->contextLabel().startsWith(QStringLiteral("Wirkt")));
}

TEST_F(VoiceSessionTest, aGivenContextAndLabelAreTakenAsTheyAre) {
    // This copy would be the context of a press without arguments, so it shows that the given text
    // wins.
    storeText(QStringLiteral("letzte Kopie"), 1);
    panelTarget = kPanelTarget;
    press(Mode::command, QStringLiteral("die Auswahl"), QStringLiteral("Auswahl: die Auswahl"));
    EXPECT_EQ(voice->contextText(), QStringLiteral("die Auswahl"));
    EXPECT_EQ(voice->contextLabel(), QStringLiteral("Auswahl: die Auswahl"));
    // Started from the floating panel: the paste goes where the user came from, never into the
    // panel that is in front.
    EXPECT_EQ(voice->targetWindow(), kPanelTarget);
}

// The desktop keeps Super+Space for itself: the command key acts on the panel's selection then.
TEST_F(VoiceSessionTest, theCommandKeyWhileThePanelShowsATextRowTakesTheSelection) {
    storeText(QStringLiteral("letzte Kopie"), 1);
    panelTarget = kPanelTarget;
    panelSelection = std::pair{QStringLiteral("ausgewählt"), QStringLiteral("Auswahl: ausgewählt")};
    press(Mode::command);
    EXPECT_EQ(voice->contextText(), QStringLiteral("ausgewählt"));
    EXPECT_EQ(voice->contextLabel(), QStringLiteral("Auswahl: ausgewählt"));
    EXPECT_EQ(voice->targetWindow(), kPanelTarget);
    voice->cancelVoiceSession();

    // Dictation writes at the cursor of the window in front, whatever the panel shows.
    press(Mode::dictation);
    EXPECT_FALSE(voice->contextText().has_value());
    EXPECT_EQ(voice->targetWindow(), kFrontWindow);
    voice->cancelVoiceSession();

    // Without a text row the latest copy counts, and the window in front is the target.
    panelSelection.reset();
    press(Mode::command);
    EXPECT_EQ(voice->contextText(), QStringLiteral("letzte Kopie"));
    EXPECT_EQ(voice->targetWindow(), kFrontWindow);
}

// --- Cancel ----------------------------------------------------------------------------------

TEST_F(VoiceSessionTest, cancelStopsTheRecordingClosesThePanelAndKeepsModeContextAndPhase) {
    storeText(QStringLiteral("Hallo"), 1);
    press(Mode::command);
    speak();
    ASSERT_TRUE(host.isVisible());
    const QString label = voice->contextLabel();

    // Escape reaches the controller through the panel host, so this also checks that the panel's
    // key is connected to the cancel.
    host.pressEscape();
    EXPECT_FALSE(transcriber().isRecording());
    EXPECT_FALSE(audio.isRunning());
    EXPECT_FALSE(host.exists());
    // The phase is left as it was and does not tell whether the microphone is on; the
    // transcriber's isRecording() does.
    EXPECT_EQ(voice->phase(), VoicePhase::recording());
    EXPECT_EQ(voice->mode(), Mode::command);
    EXPECT_EQ(voice->contextText(), QStringLiteral("Hallo"));
    EXPECT_EQ(voice->contextLabel(), label);
    EXPECT_EQ(voice->targetWindow(), kFrontWindow);
    EXPECT_EQ(voice->cloudReviewModel(), nullptr);
    EXPECT_FALSE(voice->pendingGeneration().has_value());
    EXPECT_FALSE(voice->lastGeneration().has_value());

    // The release that follows finds nothing to end.
    release();
    EXPECT_EQ(voice->phase(), VoicePhase::recording());
    // No model was loaded, so the samples spoken before the cancel never got as far as a
    // transcription.
    EXPECT_EQ(engines.loads(), 0);
}

// --- The timing rules --------------------------------------------------------------------------

// The microphone never stays on without a held key.
TEST_F(VoiceSessionTest, aKeyReleasedWhileTheStartWaitsEndsTheRecordingAsSoonAsItStarts) {
    for (Mode mode : {Mode::command, Mode::dictation}) {
        SCOPED_TRACE(int(mode));
        build();
        // The audio fake keeps counting across build(), so the second round has to compare with
        // the count at its own beginning.
        const int startsBefore = audio.startCount();
        // The start is called directly and nothing queued is run, so the microphone check is still
        // unanswered when the release comes.
        voice->startVoiceSession(mode, std::nullopt, std::nullopt);
        voice->finishRecording();  // before the microphone check answered
        EXPECT_FALSE(transcriber().isRecording());
        settle();
        // The early release does not call off the start. The input is opened once and closed again
        // as soon as the remembered release is applied, which leaves a recording too short to
        // transcribe.
        EXPECT_EQ(audio.startCount(), startsBefore + 1);
        EXPECT_FALSE(audio.isRunning()) << "the microphone is off";
        EXPECT_FALSE(transcriber().isRecording());
        EXPECT_FALSE(host.exists()) << "too short: no panel, no message";
        EXPECT_EQ(voice->phase(), VoicePhase::transcribing());
        EXPECT_TRUE(pasted.isEmpty());
    }
}

// A cancelled session pastes nothing: the transcription under way is dropped and the engine's
// job stopped.
TEST_F(VoiceSessionTest, aCancelDuringTheTranscriptionDropsItsResult) {
    // The three moments lie on both sides of the engine's run: before its job begins, inside it,
    // and after it while the result still waits to be handed over.
    enum class When { whileTheModelLoads, whileTheEngineRuns, beforeTheResultIsHandedOver };
    for (When when : {When::whileTheModelLoads, When::whileTheEngineRuns,
                      When::beforeTheResultIsHandedOver}) {
        // The two results would show up differently if they slipped through: the words as a paste,
        // the empty one as a message in the panel. Both have to be dropped.
        for (const QString& heard : {QStringLiteral("Hallo Welt"), QString()}) {
            SCOPED_TRACE(std::to_string(int(when)) + " " + heard.toStdString());
            build();
            engines.setSegments({heard});
            press(Mode::dictation);
            speak();
            voice->finishRecording();
            ASSERT_EQ(voice->phase(), VoicePhase::transcribing());
            if (when == When::whileTheModelLoads) {
                // Only the background part of the load runs here, so the cancel comes before the
                // loaded model is taken over.
                taskRunner.runBackground();
                voice->cancelVoiceSession();
            } else {
                taskRunner.runAll();  // loaded; the engine's job waits
                ASSERT_NE(engines.lastEngine(), nullptr);
                if (when == When::whileTheEngineRuns) {
                    // The cancel is called from inside the running transcription, which places it
                    // exactly in the middle of the engine's job.
                    engines.lastEngine()->setDuringTranscription([this] { voice->cancelVoiceSession(); });
                }
                taskRunner.runBackground();
                // The engine has finished and its text exists, so stopping the job no longer
                // helps. The result itself has to be refused on delivery.
                if (when == When::beforeTheResultIsHandedOver) voice->cancelVoiceSession();
            }
            settle();
            EXPECT_EQ(voice->phase(), VoicePhase::transcribing()) << "no message either";
            EXPECT_FALSE(host.exists());
            EXPECT_TRUE(pasted.isEmpty());
            EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 0);
            if (when == When::whileTheEngineRuns) {
                EXPECT_TRUE(engines.lastEngine()->lastJobCancelled());
            }
            if (when == When::whileTheModelLoads) {
                // The engine was created by the load but never got a job.
                EXPECT_EQ(engines.lastEngine()->transcriptions(), 0);
            }
        }
    }
}

TEST_F(VoiceSessionTest, aCancelDuringTheMicrophoneCheckStartsNoRecording) {
    voice->startVoiceSession(Mode::command, std::nullopt, std::nullopt);
    voice->cancelVoiceSession();
    settle();
    // A cancel differs from an early release here: the release still lets the input start once,
    // while the cancel keeps it from being opened at all.
    EXPECT_EQ(audio.startCount(), 0);
    EXPECT_FALSE(host.exists());
}

// A press while the last transcript is still computed starts a new session; the old transcript
// changes nothing when it arrives.
TEST_F(VoiceSessionTest, aTranscriptOfAnOlderSessionChangesNothing) {
    engines.setSegments({QString()});  // the old one would report "nothing understood"
    press(Mode::dictation);
    speak();
    voice->finishRecording();
    taskRunner.runBackground();  // the model loads meanwhile

    storeText(QStringLiteral("Kontext"), 1);
    press(Mode::command);
    ASSERT_TRUE(transcriber().isRecording());
    EXPECT_EQ(voice->mode(), Mode::command);
    // The spy is attached only after the new press, so whatever it records comes from the old
    // transcript.
    QSignalSpy phases(voice, &VoiceSessionController::phaseChanged);
    // A single run is not enough, because finished work queues the next step: the load is followed
    // by the engine's job and that by its result. Four rounds give the old transcript time to
    // arrive.
    for (int i = 0; i < 4; ++i) taskRunner.runAll();
    EXPECT_EQ(phases.count(), 0);
    EXPECT_EQ(voice->phase(), VoicePhase::recording());
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(transcriber().isRecording());
}

TEST_F(VoiceSessionTest, aMicrophoneAnswerOfAnOlderSessionChangesNothing) {
    voice->startVoiceSession(Mode::dictation, std::nullopt, std::nullopt);
    // The second start comes before the first one's microphone check was answered, so both answers
    // arrive in settle() and only the one of the newer session may open the input.
    voice->startVoiceSession(Mode::command, std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(audio.startCount(), 1) << "one recording for the newer session";
    EXPECT_EQ(voice->mode(), Mode::command);
    EXPECT_TRUE(host.isVisible());
}

// A voice session whose instructions go to an OpenAI-compatible service on a loopback server.
class VoiceSessionCloudTest : public VoiceSessionTest {
protected:
    void SetUp() override {
        // The store has to be in place before the base fixture sets up its environment, while the
        // cloud settings further down need that environment and the server's address. This fixes
        // the order of the steps.
        secretStore = &secrets;
        server = std::make_unique<LoopbackHttpServer>([](const LoopbackHttpServer::Request&) {
            // The answer comes as a stream in three parts. The second is held back for
            // kAnswerHoldMs, which leaves the test time to press the key mid-answer, and "[DONE]"
            // marks the end of the stream.
            return LoopbackHttpServer::Response::eventStream(
                {{0, event(QStringLiteral("Alte ")), {}},
                 {kAnswerHoldMs, event(QStringLiteral("Antwort")), {}},
                 {0, "data: [DONE]\n\n", {}}});
        });
        VoiceSessionTest::SetUp();
        useLoopbackCloud(*env, settingsBackend, secrets, server->url("/v1"), false);
    }
    void TearDown() override {
        // The session is taken down first, so the server is still there for a request that is open
        // until then.
        VoiceSessionTest::TearDown();
        server.reset();
    }

    static QByteArray event(const QString& piece) {
        const QJsonObject delta{{QStringLiteral("content"), piece}};
        const QJsonObject choice{{QStringLiteral("delta"), delta}};
        const QJsonObject body{{QStringLiteral("choices"), QJsonArray{choice}}};
        // The compact form keeps the JSON on a single line, which the event stream needs because a
        // line break ends a data field. The piece "Alte " becomes data:
        // {"choices":[{"delta":{"content":"Alte "}}]} followed by a blank line.
        return "data: " + QJsonDocument(body).toJson(QJsonDocument::Compact) + "\n\n";
    }
    // Runs the event loop and the queued work until `done` holds.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10'000) {
        // Each check first runs the queued work, since an answer that arrives through the event
        // loop may leave its next step on the task runner.
        return LoopbackHttpServer::waitUntil(
            [&] {
                taskRunner.runAll();
                return done();
            },
            timeoutMs);
    }

    // The server's delay and the test's waiting time both derive from this value, so they stay in
    // proportion when it is changed.
    static constexpr int kAnswerHoldMs = 600;
    FakeSecretStore secrets;
    std::unique_ptr<LoopbackHttpServer> server;
};

// A press while an answer streams starts a new session at once; the old answer, arriving later,
// changes neither the phase nor the bar.
TEST_F(VoiceSessionCloudTest, anAnswerOfAnOlderSessionChangesNothing) {
    storeText(QStringLiteral("Bitte um Rückruf bis Freitag."), 1);
    say(Mode::command, {QStringLiteral("Schreib eine freundliche Antwort mit Dank")});
    ASSERT_EQ(voice->phase().kind, Kind::generating) << "the instruction goes to the model";
    // Waiting for the request makes sure that an answer is really under way before the next press.
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() == 1; }));

    QSignalSpy phases(voice, &VoiceSessionController::phaseChanged);
    press(Mode::command);
    EXPECT_EQ(voice->phase(), VoicePhase::recording());
    ASSERT_TRUE(transcriber().isRecording());
    // The one change is the step from generating to recording made by the press itself. The same
    // count after the wait shows that the old answer added none.
    EXPECT_EQ(phases.count(), 1);

    // The old answer has had all the time it needs to arrive.
    pumpUntil([] { return false; }, kAnswerHoldMs * 3);
    EXPECT_EQ(voice->phase(), VoicePhase::recording());
    EXPECT_EQ(phases.count(), 1);
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(transcriber().isRecording());
    EXPECT_TRUE(pasted.isEmpty());
}

// --- The panel -----------------------------------------------------------------------------

TEST_F(VoiceSessionTest, aPanelShownAfterACloseIsNewAndAtItsFirstPlace) {
    voice->showVoicePanel();
    const QRectF first = host.frame();
    // The controller's panel follows the rule for a new one: centred at x 640, with its top at
    // 1080 - 168.8 - 150 = 761.2.
    EXPECT_EQ(first, QRectF(960 - 320, 1080 - 0.16 * 1055 - 150, 640, 150));
    voice->resizeVoicePanel(true, 400);
    // The panel must really have moved away, or finding it at its first place after reopening
    // would prove nothing.
    EXPECT_NE(host.frame(), first);
    EXPECT_TRUE(host.lastSetFrameAnimated);
    voice->closeVoicePanel();
    EXPECT_FALSE(voice->isVoicePanelVisible());
    voice->showVoicePanel();
    // Closing discards the panel instead of hiding it, so the second showing makes a new one that
    // knows nothing of the earlier resize.
    EXPECT_EQ(host.creations, 2);
    EXPECT_EQ(host.frame(), first);
}

TEST_F(VoiceSessionTest, aResizeWithoutAPanelDoesNothing) {
    voice->resizeVoicePanel(true, 400);
    EXPECT_FALSE(host.exists());
    // The host still has no frame, so the resize was not kept for a panel opened later.
    EXPECT_EQ(host.frame(), QRectF());
}

TEST_F(VoiceSessionTest, theVisibilityIsAnnounced) {
    QSignalSpy visible(voice, &VoiceSessionController::panelVisibleChanged);
    voice->showVoicePanel();
    voice->showVoicePanel();
    voice->closeVoicePanel();
    voice->closeVoicePanel();
    // Four calls give two signals, one for appearing and one for closing. Showing a visible panel
    // or closing a closed one announces nothing.
    EXPECT_EQ(visible.count(), 2);
}

}  // namespace
