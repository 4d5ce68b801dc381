#include "SettingsWindowController.h"

#include <AppEnvironment.h>
#include <AppQml.h>
#include <IconImageProvider.h>
#include <IconTable.h>
#include <SettingsStore.h>

#include <QQmlEngine>
#include <QQuickWindow>

#include "AISettingsController.h"
#include "ActionSettingsController.h"
#include "PlaceholderSettingsController.h"
#include "SettingsWindowModel.h"

SettingsWindowController::SettingsWindowController(AppEnvironment& environment, HotKeys* hotKeys,
                                                   QObject* parent)
    : SettingsWindowController(environment, hotKeys, environment.cloudProvider(), parent) {}

SettingsWindowController::SettingsWindowController(AppEnvironment& environment, HotKeys* hotKeys,
                                                   CloudProvider* cloud, QObject* parent)
    : QObject(parent),
      m_model(new SettingsWindowModel(environment, hotKeys, this)),
      m_aiTab(new AISettingsController(environment.aiService(), cloud,
                                       environment.settings().defaults(), this)),
      m_placeholderTab(new PlaceholderSettingsController(environment.settings(), this)),
      m_actionTab(new ActionSettingsController(environment.settings(), this)) {
    // While a recorder records, the window holds the keyboard: the desktop's (and this
    // program's own) global shortcuts would otherwise take the combination before it arrives.
    connect(m_model, &SettingsWindowModel::recordingChanged, this, [this] {
        if (m_window) {
            m_window->setKeyboardGrabEnabled(m_model->isRecording());
        }
    });
    m_aiTab->setLanguage(environment.appLanguage());
    m_placeholderTab->setLanguage(environment.appLanguage());
    m_actionTab->setLanguage(environment.appLanguage());
    // The open window follows a language switch at once, title included.
    connect(m_model, &SettingsWindowModel::languageChanged, this, [this, &environment] {
        m_aiTab->setLanguage(environment.appLanguage());
        m_placeholderTab->setLanguage(environment.appLanguage());
        m_actionTab->setLanguage(environment.appLanguage());
        if (m_window) {
            m_window->setTitle(m_model->text(QStringLiteral("Einstellungen")));
        }
    });
}

SettingsWindowController::~SettingsWindowController() {
    m_window.reset();
    m_engine.reset();
}

void SettingsWindowController::show() {
    if (!m_window) {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
        auto* icons = new IconTable(m_engine.get());
        QQuickWindow* window =
            AppQml::createWindow(*m_engine, AppQml::fileURL(QStringLiteral("SettingsWindow.qml")),
                                 {{QStringLiteral("model"), QVariant::fromValue<QObject*>(m_model)},
                                  {QStringLiteral("aiTab"), QVariant::fromValue<QObject*>(m_aiTab)},
                                  {QStringLiteral("placeholderTab"),
                                   QVariant::fromValue<QObject*>(m_placeholderTab)},
                                  {QStringLiteral("actionTab"),
                                   QVariant::fromValue<QObject*>(m_actionTab)},
                                  {QStringLiteral("icons"), QVariant::fromValue<QObject*>(icons)}});
        if (window == nullptr) {
            return;
        }
        m_window.reset(window);
        AppQml::centre(*m_window);
    } else {
        // The window comes back with the page it had: read what may have changed meanwhile.
        m_aiTab->loadSettings();
        m_placeholderTab->loadSettings();
        m_actionTab->loadSettings();
    }
    m_window->setTitle(m_model->text(QStringLiteral("Einstellungen")));
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
