/*
 * Ties the settings window to the controllers of its tabs. The constructor creates the model and
 * the tab controllers as children of this object and pushes the language into the tabs that store
 * one; the QML engine and the window come only with show(), which passes all of these objects to
 * the QML as properties. Since signals can arrive before that, the handlers test m_window first.
 * Later calls of show() reuse the window and reload the tabs from the settings.
 */
#include "SettingsWindowController.h"

#include <AppEnvironment.h>
#include <AppQml.h>
#include <IconImageProvider.h>
#include <IconTable.h>
#include <SettingsStore.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <memory>
#include <utility>

#include "AISettingsController.h"
#include "AboutSettingsController.h"
#include "GeneralSettingsController.h"
#include "LocalModelsSection.h"
#include "SpeechRecognitionSection.h"
#include "ActionSettingsController.h"
#include "PlaceholderSettingsController.h"
#include "PrivacySettingsController.h"
#include "SettingsWindowModel.h"
#include "ShortcutSettingsController.h"

SettingsWindowController::SettingsWindowController(AppEnvironment& environment, HotKeys* hotKeys,
                                                   QObject* parent)
    : SettingsWindowController(environment, hotKeys, environment.cloudProvider(), parent) {}

SettingsWindowController::SettingsWindowController(AppEnvironment& environment, HotKeys* hotKeys,
                                                   CloudProvider* cloud, QObject* parent)
    : QObject(parent),
      m_model(new SettingsWindowModel(environment, hotKeys, this)),
      m_aiTab(new AISettingsController(environment.aiService(), cloud,
                                       environment.settings().defaults(), this)),
      m_generalTab(new GeneralSettingsController(environment, this)),
      m_shortcutsTab(new ShortcutSettingsController(environment.settings(), this)),
      m_aboutTab(new AboutSettingsController(this)),
      m_placeholderTab(new PlaceholderSettingsController(environment.settings(), this)),
      m_actionTab(new ActionSettingsController(environment.settings(), this)),
      m_privacyTab(new PrivacySettingsController(environment, this)) {
    // While a recorder records, the window holds the keyboard: the desktop's (and this
    // program's own) global shortcuts would otherwise take the combination before it arrives.
    connect(m_model, &SettingsWindowModel::recordingChanged, this, [this] {
        // The model's signal also comes when one recorder takes over from another, so the overall
        // state is read anew here: if B starts while A records, A's cancellation reports a change
        // too, but isRecording() is still true through B and the grab stays.
        if (m_window) {
            m_window->setKeyboardGrabEnabled(m_model->isRecording());
        }
    });
    m_aiTab->attachLocalModels(new LocalModelsSection(environment.localModelProvider(),
                                                      LocalModelsSection::installedMemoryBytes()));
    m_aiTab->attachSpeechRecognition(new SpeechRecognitionSection(environment.voiceTranscriber()));
    // The handler below runs only on a change, so the starting language has to be handed over
    // here. The shortcuts tab needs no such call: its methods take the language as an argument.
    m_aiTab->setLanguage(environment.appLanguage());
    m_aboutTab->setLanguage(environment.appLanguage());
    m_placeholderTab->setLanguage(environment.appLanguage());
    m_actionTab->setLanguage(environment.appLanguage());
    m_privacyTab->setLanguage(environment.appLanguage());
    // The erasure holds the main thread: its status line is on screen first.
    m_privacyTab->setAfterNextFrame([this](std::function<void()> work) {
        // A hidden window delivers no frame to wait for. The work still goes through the event
        // loop, so it never runs inside the call that asked for it.
        if (!m_window || !m_window->isExposed()) {
            QTimer::singleShot(0, m_privacyTab, std::move(work));
            return;
        }
        // Two triggers compete for the work: the next frame and the time limit. They share one
        // function object, so whichever comes second can see that it has been taken.
        auto once = std::make_shared<std::function<void()>>(std::move(work));
        const auto runOnce = [once] {
            // The exchange empties the shared function before the work is called, so a second
            // trigger finds nothing to run, even if it fires while the work is under way.
            if (*once) std::exchange(*once, {})();
        };
        // Qt Quick may emit frameSwapped on its render thread; the queued connection brings the
        // call to the thread of m_privacyTab. Single-shot ends the connection after one frame,
        // otherwise every later frame would call in again.
        connect(m_window.get(), &QQuickWindow::frameSwapped, m_privacyTab, runOnce,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        // A window that draws nothing more (covered, minimized) must not hold the erasure.
        QTimer::singleShot(kFrameWaitLimitMs, m_privacyTab, runOnce);
        // Without a request an unchanged window might draw nothing, and the work would wait for
        // the full time limit.
        m_window->requestUpdate();
    });
    // The open window follows a language switch at once, title included.
    connect(m_model, &SettingsWindowModel::languageChanged, this, [this, &environment] {
        // The model emits this after its recorders have taken the new language. The environment is
        // captured by reference and asked at that moment, so it has to be alive for as long as the
        // connection is.
        m_aiTab->setLanguage(environment.appLanguage());
        m_aboutTab->setLanguage(environment.appLanguage());
        m_placeholderTab->setLanguage(environment.appLanguage());
        m_actionTab->setLanguage(environment.appLanguage());
        m_privacyTab->setLanguage(environment.appLanguage());
        if (m_window) {
            m_window->setTitle(m_model->text(QStringLiteral("Einstellungen")));
        }
    });
}

SettingsWindowController::~SettingsWindowController() {
    // The window goes before the engine its QML objects belong to, and both before the model and
    // tab controllers they are bound to: those are children, which the QObject base deletes only
    // after this body.
    m_window.reset();
    m_engine.reset();
}

void SettingsWindowController::show() {
    if (!m_window) {
        m_engine = std::make_unique<QQmlEngine>();
        // The engine takes ownership of the provider, and the icon table is its child, so both go
        // away with the engine.
        m_engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
        auto* icons = new IconTable(m_engine.get());
        QQuickWindow* window =
            AppQml::createWindow(*m_engine, AppQml::fileURL(QStringLiteral("SettingsWindow.qml")),
                                 {{QStringLiteral("model"), QVariant::fromValue<QObject*>(m_model)},
                                  {QStringLiteral("aiTab"), QVariant::fromValue<QObject*>(m_aiTab)},
                                  {QStringLiteral("generalTab"),
                                   QVariant::fromValue<QObject*>(m_generalTab)},
                                  {QStringLiteral("shortcutsTab"),
                                   QVariant::fromValue<QObject*>(m_shortcutsTab)},
                                  {QStringLiteral("aboutTab"),
                                   QVariant::fromValue<QObject*>(m_aboutTab)},
                                  {QStringLiteral("placeholderTab"),
                                   QVariant::fromValue<QObject*>(m_placeholderTab)},
                                  {QStringLiteral("actionTab"),
                                   QVariant::fromValue<QObject*>(m_actionTab)},
                                  {QStringLiteral("privacyTab"), QVariant::fromValue<QObject*>(m_privacyTab)},
                                  {QStringLiteral("icons"), QVariant::fromValue<QObject*>(icons)}});
        // Creation failed: m_window stays empty, so the next show() starts over with a new engine
        // in place of this one.
        if (window == nullptr) {
            return;
        }
        m_window.reset(window);
        AppQml::centre(*m_window);
        // Centred for the first page; a taller one ("Privatsphäre") grows it downwards.
        AppQml::keepOnScreen(*m_window);
    } else {
        // The window comes back with the page it had: read what may have changed meanwhile.
        m_aiTab->loadSettings();
        m_generalTab->loadSettings();
        m_shortcutsTab->loadSettings();
        m_placeholderTab->loadSettings();
        m_actionTab->loadSettings();
        m_privacyTab->loadSettings();
    }
    // Set on both paths, because a new window has no title from here yet. For a window that is
    // already visible, show() changes nothing; raise() and requestActivate() bring it forward.
    m_window->setTitle(m_model->text(QStringLiteral("Einstellungen")));
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
