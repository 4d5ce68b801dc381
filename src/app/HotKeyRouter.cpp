/*
 * Binds named hot keys and the dictation gesture to a set of callbacks, where an empty callback is
 * skipped. Hot-key bodies pass through on(), which queues them on the main thread and runs them
 * only while the flag shared through m_alive is true. The panel toggle spans two such tasks: the
 * press stores what it saw in m_togglePressFoundPanel, and the release uses that up. The gesture
 * is owned here and calls back without the queue.
 */
#include "HotKeyRouter.h"

#include "AppEnvironment.h"
#include "TaskRunner.h"

#include <HotKeys.h>
#include <VoiceTranscriber.h>
#include "neighbours/PanelController.h"
#include <SettingsStore.h>

#include <QPointer>

HotKeyRouter::Actions HotKeyRouter::actionsFor(AppEnvironment& environment) {
    // Each lambda copies this QPointer, which turns null when the environment is destroyed; the
    // queries then answer false and the commands return.
    const QPointer<AppEnvironment> env(&environment);
    Actions actions;
    actions.isPanelVisible = [env] { return env && env->panelController().isPanelVisible(); };
    actions.showPanel = [env] {
        if (env) {
            env->panelController().showPanel();
        }
    };
    actions.hidePanel = [env] {
        if (env) {
            env->panelController().hidePanel();
        }
    };
    actions.pastePlainLast = [env] {
        if (env) {
            env->pastePlainLast();
        }
    };
    actions.startVoiceSession = [env](VoiceController::Mode mode) {
        if (env) {
            env->voiceController().startVoiceSession(mode, std::nullopt, std::nullopt);
        }
    };
    actions.finishRecording = [env] {
        if (env) {
            env->voiceController().finishRecording();
        }
    };
    actions.cancelVoiceSession = [env] {
        if (env) {
            env->voiceController().cancelVoiceSession();
        }
    };
    actions.isVoiceRecording = [env] { return env && env->voiceTranscriber().isRecording(); };
    actions.wasVoiceRecordingLost = [env] {
        return env && env->voiceController().wasRecordingLost();
    };
    actions.dictationGestureEnabled = [env] {
        return env && env->settings().dictationUsesFnShift();
    };
    // writeDiagnostic is left empty here, so reportProblem() writes nothing unless the caller sets
    // it on the returned value.
    return actions;
}

HotKeyRouter::HotKeyRouter(HotKeys& hotKeys, TaskRunner& taskRunner, Actions actions,
                           QObject* parent)
    : QObject(parent),
      m_hotKeys(hotKeys),
      m_taskRunner(taskRunner),
      m_actions(std::move(actions)) {}

// Clearing the flag stops bodies that are already queued, whose tasks keep it alive through their
// own shared pointer; removing the handlers stops new ones from being queued.
HotKeyRouter::~HotKeyRouter() {
    *m_alive = false;
    for (const QString& name : m_registeredNames) {
        m_hotKeys.removeHandlers(name);
    }
}

void HotKeyRouter::registerHotKeys() {
    on(HotKeyNames::togglePanel, HotKeys::Event::keyDown, [this] {
        m_togglePressFoundPanel = m_actions.isPanelVisible && m_actions.isPanelVisible();
    });
    on(HotKeyNames::togglePanel, HotKeys::Event::keyUp, [this] { togglePanel(); });
    on(HotKeyNames::pastePlainLast, HotKeys::Event::keyUp, [this] {
        if (m_actions.pastePlainLast) {
            m_actions.pastePlainLast();
        }
    });
    // Both voice keys get the same three handlers and differ only in the mode passed at the start.
    for (const auto& [name, mode] :
         {std::pair{HotKeyNames::voicePaste, VoiceController::Mode::command},
          std::pair{HotKeyNames::voiceDictation, VoiceController::Mode::dictation}}) {
        // `mode = mode` makes a copy for the lambda, since the handler runs long after the loop's
        // binding is gone.
        on(name, HotKeys::Event::keyDown, [this, mode = mode] {
            if (m_actions.startVoiceSession) {
                m_actions.startVoiceSession(mode);
            }
        });
        on(name, HotKeys::Event::keyUp, [this] {
            if (m_actions.finishRecording) {
                m_actions.finishRecording();
            }
        });
        on(name, HotKeys::Event::escape, [this] {
            if (m_actions.cancelVoiceSession) {
                m_actions.cancelVoiceSession();
            }
        });
    }
    // Asked per name after all handlers are in place, so a voice key with three handlers gives at
    // most one line.
    for (const QString& name : {HotKeyNames::togglePanel, HotKeyNames::pastePlainLast,
                                HotKeyNames::voicePaste, HotKeyNames::voiceDictation}) {
        reportProblem(name);
    }
}

bool HotKeyRouter::installDictationMonitor(KeyWatcher& keys, Scheduler& scheduler) {
    DictationGesture::Actions gesture;
    gesture.isEnabled = m_actions.dictationGestureEnabled;
    // Capturing plain `this` is enough here: the router owns the gesture, whose destructor cancels
    // its timer and stops the watch.
    gesture.start = [this] {
        if (m_actions.startVoiceSession) {
            m_actions.startVoiceSession(VoiceController::Mode::dictation);
        }
    };
    gesture.finish = [this] { endDictationGesture(); };
    gesture.cancel = m_actions.cancelVoiceSession;
    m_gesture = std::make_unique<DictationGesture>(keys, scheduler, std::move(gesture));
    return m_gesture->watch();
}

void HotKeyRouter::endDictationGesture() {
    // A recording the microphone's loss ended keeps its message when the keys go: the user
    // held them through it and would otherwise see nothing happen.
    const bool lost = m_actions.wasVoiceRecordingLost && m_actions.wasVoiceRecordingLost();
    // Cancelling takes a known answer that nothing records, and no loss. Recording false and lost
    // false cancels; recording false and lost true finishes, and so does recording true. Without
    // an isVoiceRecording callback the state is unknown and the session is finished.
    if (m_actions.isVoiceRecording && !m_actions.isVoiceRecording() && !lost) {
        if (m_actions.cancelVoiceSession) {
            m_actions.cancelVoiceSession();
        }
    } else if (m_actions.finishRecording) {
        m_actions.finishRecording();
    }
}

void HotKeyRouter::registerOpenPalette() {
    on(HotKeyNames::openPalette, HotKeys::Event::keyUp, [this] { openPalette(); });
    reportProblem(HotKeyNames::openPalette);
}

void HotKeyRouter::on(const QString& name, HotKeys::Event event, std::function<void()> body) {
    // A name comes here once per event but is listed once, so the destructor removes its handlers
    // with a single call.
    if (!m_registeredNames.contains(name)) {
        m_registeredNames.append(name);
    }
    // The handler may run many times, so it copies `body` into each task instead of moving it. It
    // reaches m_taskRunner through `this` before the flag is tested, which is why the handlers
    // must be removed before the router goes.
    HotKeys::Handler handler = [this, alive = m_alive, body = std::move(body)] {
        m_taskRunner.runOnMain([alive, body] {
            if (*alive) {
                body();
            }
        });
    };
    switch (event) {
    case HotKeys::Event::keyDown:
        m_hotKeys.onKeyDown(name, std::move(handler));
        break;
    case HotKeys::Event::keyUp:
        m_hotKeys.onKeyUp(name, std::move(handler));
        break;
    case HotKeys::Event::escape:
        m_hotKeys.onEscapeWhileHeld(name, std::move(handler));
        break;
    }
}

void HotKeyRouter::reportProblem(const QString& name) {
    if (!m_actions.writeDiagnostic) {
        return;
    }
    // Read once, at registration; a shortcut that has no problem then writes nothing.
    if (const std::optional<HotKeys::Error> problem = m_hotKeys.problem(name)) {
        m_actions.writeDiagnostic(QStringLiteral("Tavrin: ") + problem->description());
    }
}

void HotKeyRouter::togglePanel() {
    const bool visible = m_actions.isPanelVisible && m_actions.isPanelVisible();
    // What the press found decides: the key's grab takes the keyboard from the panel while the
    // key is down, and a press held longer than the toolkit waits for the focus to return has
    // already closed it through that loss. A release without a press seen acts on the present.
    const bool hide = m_togglePressFoundPanel.value_or(visible);
    // Cleared so that a later release without its own press does not act on an old answer.
    m_togglePressFoundPanel.reset();
    // The panel changes only when the press and the present agree: visible at both hides it,
    // hidden at both shows it. Visible at the press but closed since gives hide true and visible
    // false, so neither call is made and the panel is not opened again.
    if (hide) {
        if (visible && m_actions.hidePanel) {
            m_actions.hidePanel();
        }
    } else if (!visible && m_actions.showPanel) {
        m_actions.showPanel();
    }
}

void HotKeyRouter::openPalette() {
    if (!(m_actions.isPanelVisible && m_actions.isPanelVisible()) && m_actions.showPanel) {
        m_actions.showPanel();
    }
    // Queued even when the panel was already visible, so the signal comes in a later task than the
    // showing. The router can go in between, hence the second check of the flag.
    m_taskRunner.runOnMain([this, alive = m_alive] {
        if (*alive) {
            emit openPaletteRequested();
        }
    });
}
