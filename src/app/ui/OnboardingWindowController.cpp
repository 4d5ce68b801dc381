#include "OnboardingWindowController.h"

#include "AppQml.h"

#include <OnboardingModel.h>

#include <QQmlEngine>
#include <QQuickWindow>

OnboardingWindowController::OnboardingWindowController(AppEnvironment& environment,
                                                       HotKeys* hotKeys, QObject* parent)
    : QObject(parent), m_environment(environment),
      m_model(new OnboardingModel(environment, hotKeys, this)) {}

OnboardingWindowController::~OnboardingWindowController() {
    // The window's bindings refer to the engine and the model: it goes first.
    m_window.reset();
    m_engine.reset();
}

void OnboardingWindowController::show() {
    if (!m_window) {
        m_engine = std::make_unique<QQmlEngine>();
        AppQml::addImageProvider(*m_engine);
        QQuickWindow* window = AppQml::createWindow(
            *m_engine, AppQml::fileURL(QStringLiteral("OnboardingWindow.qml")),
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(m_model)}});
        if (window == nullptr) {
            return;
        }
        m_window.reset(window);
        // Closing only hides the window, whatever closed it.
        connect(window, &QWindow::visibleChanged, m_model, [this](bool visible) {
            if (!visible) {
                m_model->windowClosed();
            }
        });
        connect(m_model, &OnboardingModel::closeRequested, window, &QWindow::close);
    }
    m_model->refresh();
    m_window->setTitle(m_model->windowTitle());
    AppQml::centre(*m_window);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
