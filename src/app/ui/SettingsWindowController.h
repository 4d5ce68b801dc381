#pragma once

#include <QObject>
#include <memory>

class AppEnvironment;
class HotKeys;
class QQmlEngine;
class QQuickWindow;
class SettingsWindowModel;

// Shows the settings window, built on the first show() and kept; closing it only hides it.
//
// Main thread only. The environment and the hot keys (which may be null) must outlive the
// controller.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    SettingsWindowController(AppEnvironment& environment, HotKeys* hotKeys,
                             QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Brings the window to the front, in the current interface language.
    void show();

    SettingsWindowModel& model() const { return *m_model; }
    QQuickWindow* window() const { return m_window.get(); }

private:
    SettingsWindowModel* m_model;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
