#pragma once

#include <QObject>
#include <memory>

class AISettingsController;
class ActionSettingsController;
class PlaceholderSettingsController;
class AppEnvironment;
class CloudProvider;
class HotKeys;
class QQmlEngine;
class QQuickWindow;
class SettingsWindowModel;

// Shows the settings window, built on the first show() and kept; closing it only hides it. The
// controllers of its tabs live here, as long as the controller: a connect or provider test under
// way finishes when the window closes.
//
// Main thread only. The environment, the hot keys (which may be null) and the cloud provider
// (which may be null: no cloud access) must outlive the controller.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    // With the environment's own cloud provider.
    SettingsWindowController(AppEnvironment& environment, HotKeys* hotKeys,
                             QObject* parent = nullptr);
    SettingsWindowController(AppEnvironment& environment, HotKeys* hotKeys, CloudProvider* cloud,
                             QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Brings the window to the front, in the current interface language.
    void show();

    SettingsWindowModel& model() const { return *m_model; }
    AISettingsController& aiTab() const { return *m_aiTab; }
    PlaceholderSettingsController& placeholderTab() const { return *m_placeholderTab; }
    ActionSettingsController& actionTab() const { return *m_actionTab; }
    QQuickWindow* window() const { return m_window.get(); }

private:
    SettingsWindowModel* m_model;
    AISettingsController* m_aiTab;
    PlaceholderSettingsController* m_placeholderTab;
    ActionSettingsController* m_actionTab;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
