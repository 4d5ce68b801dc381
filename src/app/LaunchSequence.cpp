/*
 * Runs the start-up steps one after another on the caller's thread, and builds two deferred steps
 * that capture the environment by reference, so it must outlive the functions returned.
 */
#include "LaunchSequence.h"

#include "AppEnvironment.h"

#include "neighbours/OnboardingController.h"
#include <SettingsStore.h>
#include <VoiceTranscriber.h>

namespace {

void run(const std::function<void()>& step) {
    if (step) {
        step();
    }
}

}  // namespace

void LaunchSequence::run(AppEnvironment& environment, const Steps& steps) {
    environment.start();
    ::run(steps.registerHotKeys);
    ::run(steps.preloadSpeechModel);
    ::run(steps.installDictationMonitor);
    ::run(steps.registerOpenPalette);
    if (!environment.settings().didShowOnboarding()) {
        environment.onboardingController().show();
    }
}

std::function<void()> LaunchSequence::preloadSpeechModelStep(AppEnvironment& environment) {
    return [&environment] { environment.voiceTranscriber().preloadSelectedModel(); };
}

std::function<void()> LaunchSequence::prepareVoicePanelStep(AppEnvironment& environment,
                                                            std::function<void()> prepareView) {
    return [&environment, prepareView = std::move(prepareView)] {
        // Readiness is read when the step runs, not when it is made, so a model that became ready
        // in between counts.
        if (!environment.voiceTranscriber().isReady()) {
            return;
        }
        // The result is dropped: the call is there so that the controller exists before the view
        // is prepared.
        environment.voiceController();
        if (prepareView) {
            prepareView();
        }
    };
}
