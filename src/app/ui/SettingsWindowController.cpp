/*
 * Builds the settings window from QML on first use and brings the same window forward afterwards.
 * The model exists from the start and is handed to the QML as a property.
 */
#include "SettingsWindowController.h"

#include "AppQml.h"

#include <SettingsWindowModel.h>

#include <QQmlEngine>
#include <QQuickWindow>

SettingsWindowController::SettingsWindowController(AppEnvironment& environment,
                                                   HotKeys* hotKeys, QObject* parent)
    : QObject(parent), m_model(new SettingsWindowModel(environment, hotKeys, this)) {
    // While a recorder records, the window holds the keyboard: the desktop's (and this
    // program's own) global shortcuts would otherwise take the combination before it arrives.
    connect(m_model, &SettingsWindowModel::recordingChanged, this, [this] {
        if (m_window) {
            m_window->setKeyboardGrabEnabled(m_model->isRecording());
        }
    });
}

SettingsWindowController::~SettingsWindowController() {
    // The window goes before the engine its QML objects depend on; the model, a child of this
    // object, goes last.
    m_window.reset();
    m_engine.reset();
}

void SettingsWindowController::show() {
    if (!m_window) {
        m_engine = std::make_unique<QQmlEngine>();
        QQuickWindow* window = AppQml::createWindow(
            *m_engine, AppQml::fileURL(QStringLiteral("SettingsWindow.qml")),
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(m_model)}});
        // m_window stays null after a failure, so the next show() starts again with a fresh
        // engine.
        if (window == nullptr) {
            return;
        }
        m_window.reset(window);
        AppQml::centre(*m_window);
    }
    // Set on each show, since the language may have changed while the window was hidden.
    m_window->setTitle(m_model->text(QStringLiteral("Einstellungen")));
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
