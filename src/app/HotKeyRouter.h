#pragma once

#include "DictationGesture.h"

#include "neighbours/VoiceController.h"

#include <HotKeys.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class HotKeys;
class KeyWatcher;
class Scheduler;
class TaskRunner;

// Connects the global hot keys and the Super+Shift dictation gesture to what they do:
//
//   togglePanel     key-up: hide the floating panel when its key-down found it visible, else
//                   show it; what the panel did while the key was held is not undone
//   pastePlainLast  key-up: paste the newest text clip as plain text
//   voicePaste      key-down: start a voice session in command mode; key-up: finish recording;
//                   Escape while held: cancel the session (the key's grab keeps Escape from
//                   every window then)
//   voiceDictation  as voicePaste, in dictation mode
//   openPalette     key-up: show the panel when hidden, then, one main-loop turn later,
//                   announce openPaletteRequested() so the panel opens its command palette
//
// A hot-key handler only queues its body on the main thread (TaskRunner::runOnMain) and
// returns; key-down and key-up of one press are two separate tasks. A body queued after the
// router is gone does nothing. The gesture (DictationGesture) acts directly, since the key
// changes already arrive on the main thread; letting it go finishes the recording, or, when no
// recording runs (its start failed with a message in the voice bar, or is still under way),
// cancels the session, so the bar does not outlive the held keys.
//
// Main thread only. The hot keys and the task runner must outlive the router; the router
// removes its handlers when it goes.
class HotKeyRouter : public QObject {
    Q_OBJECT

public:
    // What the handlers act on.
    struct Actions {
        std::function<bool()> isPanelVisible;
        std::function<void()> showPanel;
        std::function<void()> hidePanel;
        std::function<void()> pastePlainLast;
        std::function<void(VoiceController::Mode)> startVoiceSession;
        std::function<void()> finishRecording;
        std::function<void()> cancelVoiceSession;
        // Whether the microphone records for a voice session now.
        std::function<bool()> isVoiceRecording;
        // Whether the voice session's recording ended because the microphone went away.
        std::function<bool()> wasVoiceRecordingLost;
        // The setting "dictationUsesFnShift", read at every modifier change.
        std::function<bool()> dictationGestureEnabled;
        // Receives "Tavrin: ..." lines for shortcuts that could not be taken; none drops them.
        std::function<void(const QString& line)> writeDiagnostic;
    };

    // The actions on the environment's panel controller (made on first use), paste action,
    // voice controller and settings; each does nothing once the environment is gone.
    static Actions actionsFor(AppEnvironment& environment);

    HotKeyRouter(HotKeys& hotKeys, TaskRunner& taskRunner, Actions actions,
                 QObject* parent = nullptr);
    ~HotKeyRouter() override;

    HotKeyRouter(const HotKeyRouter&) = delete;
    HotKeyRouter& operator=(const HotKeyRouter&) = delete;

    // The handlers of togglePanel (down, then up), pastePlainLast, voicePaste (down, then up)
    // and voiceDictation (down, then up), in this order. Once.
    void registerHotKeys();
    // Starts watching the keys for the dictation gesture, its delays on `scheduler`. False when
    // the desktop offers no way to watch them (the gesture then never fires). Once; both must
    // outlive the router.
    bool installDictationMonitor(KeyWatcher& keys, Scheduler& scheduler);
    // The handler of openPalette. Once.
    void registerOpenPalette();

signals:
    // The floating panel opens its command palette.
    void openPaletteRequested();

private:
    // Queues `body` on the main thread for each `event` of `name`.
    void on(const QString& name, HotKeys::Event event, std::function<void()> body);
    void reportProblem(const QString& name);
    void togglePanel();
    void openPalette();
    void endDictationGesture();

    HotKeys& m_hotKeys;
    TaskRunner& m_taskRunner;
    Actions m_actions;
    std::unique_ptr<DictationGesture> m_gesture;
    // Whether the panel was visible when the toggle's key went down; none between presses.
    std::optional<bool> m_togglePressFoundPanel;
    QStringList m_registeredNames;
    // Shared with queued bodies: false once the router is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
