#pragma once

#include "DictationGesture.h"

#include "neighbours/VoiceController.h"

#include <HotKeys.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AppEnvironment;
class TaskRunner;

// Connects the global hot keys and the Super+Shift dictation gesture to what they do:
//
//   togglePanel     key-up: hide the floating panel when it is visible, else show it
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
// router is gone does nothing. The gesture acts directly, since the modifier changes already
// arrive on the main thread.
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

    // The handlers of togglePanel, pastePlainLast, voicePaste (down, then up) and
    // voiceDictation (down, then up), in this order. Once.
    void registerHotKeys();
    // Starts watching modifiers for the dictation gesture. False when the desktop offers no
    // way to watch them (the gesture then never fires).
    bool installDictationMonitor();
    // The handler of openPalette. Once.
    void registerOpenPalette();

    const DictationGesture& dictationGesture() const { return m_gesture; }

signals:
    // The floating panel opens its command palette.
    void openPaletteRequested();

private:
    // Queues `body` on the main thread for each `event` of `name`.
    void on(const QString& name, HotKeys::Event event, std::function<void()> body);
    void reportProblem(const QString& name);
    void togglePanel();
    void openPalette();

    HotKeys& m_hotKeys;
    TaskRunner& m_taskRunner;
    Actions m_actions;
    DictationGesture m_gesture;
    QStringList m_registeredNames;
    bool m_watchingModifiers = false;
    // Shared with queued bodies: false once the router is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
