#pragma once

#include <neighbours/OnboardingController.h>

#include <QObject>
#include <QPointer>
#include <memory>

class AppEnvironment;
class HotKeys;
class OnboardingModel;
class QQmlEngine;
class QQuickWindow;
class WindowBackground;
class WindowWarmUp;

// Shows the setup window. The window is built on the first show() and kept; closing it only
// hides it. Every show() refreshes the steps, sets the title in the current interface
// language, centres the window and brings it to the front. The first show puts it on screen
// only once it has drawn its first frame unseen (WindowWarmUp), so that it never shows an
// empty area: with a `background`, that frame is what the display shows from the window's
// mapping until its own frame arrives there. That frame still needs the main thread right
// after the mapping: at launch, other windows' first frames (the panel's warm-up) wait for
// cameOnScreen(). A first show whose frame is drawn while the panel is open (its hot key
// pressed right after the start) comes on screen once the panel has closed, so that it does
// not take the keyboard from the panel, which would close it; so does a window put on screen
// moments before the panel opened, which the window manager has not yet given the keyboard.
//
// Main thread only. The environment must outlive the controller (it owns it), and so must
// `hotKeys` and `background` when given.
class OnboardingWindowController : public QObject, public OnboardingController {
    Q_OBJECT

public:
    explicit OnboardingWindowController(AppEnvironment& environment, HotKeys* hotKeys = nullptr,
                                        WindowBackground* background = nullptr,
                                        QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    void show() override;

    OnboardingModel& model() const { return *m_model; }
    // None before the first show().
    QQuickWindow* window() const { return m_window.get(); }
    // The first show is drawing the window unseen; it comes on screen afterwards.
    bool isWarmingUp() const;
    // The first show is under way: drawing unseen, or on screen without a frame drawn there.
    bool isComingOnScreen() const { return m_comingOnScreen; }

signals:
    // The first show is over: the window has drawn a frame on screen (or it was closed before
    // it came there, or waits for the panel to close, or its frame did not come within
    // WindowWarmUp::kTimeoutMilliseconds).
    void cameOnScreen();

private:
    void present();
    void endFirstShow();

    AppEnvironment& m_environment;
    WindowBackground* m_background;
    OnboardingModel* m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<WindowWarmUp> m_warmUp;
    bool m_firstFrameDrawn = false;
    bool m_presentWhenWarm = false;
    bool m_comingOnScreen = false;
    bool m_panelShown = false;         // between the environment's panelDidShow and panelDidHide
    bool m_presentAfterPanel = false;  // drawn, and waits for the panel to close
    // Put on screen and not yet given the keyboard by the window manager.
    bool m_awaitingKeyboard = false;
};
