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

// Shows the setup window. The window is built on the first show() and kept; closing it only
// hides it. Every show() refreshes the steps, sets the title in the current interface
// language, centres the window and brings it to the front.
//
// Main thread only. The environment must outlive the controller (it owns it), and so must
// `hotKeys` when given.
class OnboardingWindowController : public QObject, public OnboardingController {
    Q_OBJECT

public:
    explicit OnboardingWindowController(AppEnvironment& environment, HotKeys* hotKeys = nullptr,
                                        QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    void show() override;

    OnboardingModel& model() const { return *m_model; }
    // None before the first show().
    QQuickWindow* window() const { return m_window.get(); }

private:
    AppEnvironment& m_environment;
    OnboardingModel* m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
