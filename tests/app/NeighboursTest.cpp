/*
 * Covers three small helpers: the stored names of the capture modes, the reset of the voice
 * transcriber and the repeating timer. Settings, tasks and time come from fakes, so nothing waits
 * for a real clock; a timer fires only while the test advances the scheduler.
 */
#include <CaptureMode.h>
#include <RepeatingTimer.h>
#include <VoiceTranscriber.h>

#include <FakeSettingsBackend.h>
#include <ManualScheduler.h>
#include <ManualTaskRunner.h>

#include <QVariantList>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(CaptureModeTest, rawValuesRoundTripAndNothingElseParses) {
    EXPECT_EQ(CaptureModes::rawValue(CaptureMode::active), "ein");
    EXPECT_EQ(CaptureModes::rawValue(CaptureMode::forgetful), "vergesslich");
    EXPECT_EQ(CaptureModes::rawValue(CaptureMode::off), "aus");
    for (CaptureMode mode : kAllCaptureModes) {
        EXPECT_EQ(CaptureModes::fromRawValue(CaptureModes::rawValue(mode)), mode);
    }
    // Parsing is exact: upper case, a leading space, the enumerator's name and an empty string all
    // give nullopt instead of a default mode.
    for (const char* raw : {"", "Ein", "AUS", "active", " ein"}) {
        EXPECT_EQ(CaptureModes::fromRawValue(QString::fromUtf8(raw)), std::nullopt) << raw;
    }
}

TEST(VoiceTranscriberTest, resetAfterErasureClearsSelectionAndLanguage) {
    FakeSettingsBackend settings;
    settings.setValue(QStringLiteral("voiceLanguage"), QStringLiteral("de"));
    ManualTaskRunner tasks;
    VoiceTranscriber::Parts parts;
    parts.settings = &settings;
    parts.tasks = &tasks;
    VoiceTranscriber transcriber(parts);
    const QString small = QStringLiteral("openai_whisper-small_216MB");
    transcriber.setSelectedModelID(small);
    EXPECT_EQ(settings.value(QStringLiteral("voiceSelectedWhisperModel")), small);
    EXPECT_EQ(transcriber.languageCode(), QStringLiteral("de"));
    transcriber.setState(small, VoiceTranscriber::ModelState::downloading);
    EXPECT_TRUE(transcriber.isDownloading());

    transcriber.resetAfterErasure();
    EXPECT_FALSE(transcriber.isDownloading());
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("voiceSelectedWhisperModel")));
    // The language reads back as "auto", which the transcriber reports as no language code, while
    // the model selection disappears entirely.
    EXPECT_EQ(settings.value(QStringLiteral("voiceLanguage")), QStringLiteral("auto"));
    EXPECT_EQ(transcriber.languageCode(), std::nullopt);
}

TEST(RepeatingTimerTest, firesEveryIntervalUntilInvalidated) {
    ManualScheduler scheduler;
    int fired = 0;
    RepeatingTimer timer(scheduler, 10s, [&] { ++fired; });
    scheduler.advance(35s);
    // Within 35 seconds it fires at 10, 20 and 30.
    EXPECT_EQ(fired, 3);
    timer.invalidate();
    scheduler.advance(60s);
    EXPECT_EQ(fired, 3);
    // Invalidating must also take the waiting call out of the scheduler.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(RepeatingTimerTest, actionMayDestroyItsOwnTimer) {
    ManualScheduler scheduler;
    std::unique_ptr<RepeatingTimer> timer;
    int fired = 0;
    timer = std::make_unique<RepeatingTimer>(scheduler, 1s, [&] {
        // Counting comes first, because the reset destroys the timer that is running this lambda,
        // and its captures may go with it.
        ++fired;
        timer.reset();
    });
    scheduler.advance(5s);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

}  // namespace
