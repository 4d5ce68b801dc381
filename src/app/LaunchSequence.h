#pragma once

#include <functional>

class AppEnvironment;

// What the program does once its windows can be shown, in this order:
//   1. starts the environment (polling, maintenance, the input-trust check);
//   2. registers the hot keys togglePanel, pastePlainLast, voicePaste and voiceDictation;
//   3. starts preloading the selected speech model, without waiting for it;
//   4. starts watching modifiers for the dictation gesture;
//   5. registers openPalette;
//   6. shows the setup window unless "didShowOnboarding" is set.
// A step left empty is skipped; no step can fail.
//
// Main thread only.
class LaunchSequence {
public:
    struct Steps {
        std::function<void()> registerHotKeys;
        std::function<void()> preloadSpeechModel;
        std::function<void()> installDictationMonitor;
        std::function<void()> registerOpenPalette;
    };

    static void run(AppEnvironment& environment, const Steps& steps);

    // Step 3: starts loading the selected speech model off the main thread and returns at once.
    static std::function<void()> preloadSpeechModelStep(AppEnvironment& environment);

    // Made after the panel, a while after start: the voice controller and the voice panel's view
    // (`prepareView`), so that the first voice key only shows the panel. Only where dictation is
    // set up (a speech model chosen and downloaded): a warmed view holds some megabytes for as
    // long as the program runs, and without a model the first voice key shows no more than the
    // missing model's message, for which building the view then is soon enough.
    static std::function<void()> prepareVoicePanelStep(AppEnvironment& environment,
                                                       std::function<void()> prepareView);
};
