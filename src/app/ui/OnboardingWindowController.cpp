#include "OnboardingWindowController.h"

#include "AppQml.h"
#include "WindowWarmUp.h"

#include <AppEnvironment.h>
#include <OnboardingModel.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

OnboardingWindowController::OnboardingWindowController(AppEnvironment& environment,
                                                       HotKeys* hotKeys,
                                                       WindowBackground* background,
                                                       QObject* parent)
    : QObject(parent), m_environment(environment), m_background(background),
      m_model(new OnboardingModel(environment, hotKeys, this)) {
    m_model->setShown(false);
    connect(&environment, &AppEnvironment::panelDidShow, this, [this] {
        m_panelShown = true;
        // Put on screen moments before the panel, the window would take the keyboard from it
        // once the window manager gets to it, which closes the panel: it steps back and comes
        // once the panel has closed.
        if (m_awaitingKeyboard && m_window && m_window->isVisible() && !m_window->isActive()) {
            m_presentAfterPanel = true;
            m_window->hide();
        }
    });
    connect(&environment, &AppEnvironment::panelDidHide, this, [this] {
        m_panelShown = false;
        if (m_presentAfterPanel) {
            m_presentAfterPanel = false;
            present();
        }
    });
}

OnboardingWindowController::~OnboardingWindowController() {
    m_warmUp.reset();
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
        m_warmUp = std::make_unique<WindowWarmUp>(*window, m_background);
        // Closing only hides the window, whatever closed it; the warm-up's hiding is no
        // closing.
        connect(window, &QWindow::visibleChanged, m_model, [this](bool visible) {
            m_model->setShown(visible);
            if (!visible) {
                m_awaitingKeyboard = false;
            }
            if (!visible && !isWarmingUp() && !m_presentAfterPanel) {
                m_model->windowClosed();
            }
        });
        connect(window, &QWindow::activeChanged, this, [this] {
            if (m_window->isActive()) {
                m_awaitingKeyboard = false;
            }
        });
        connect(m_model, &OnboardingModel::closeRequested, window, [this] {
            if (isWarmingUp() || m_presentAfterPanel) {
                // Closed before it came on screen: it stays away.
                m_presentWhenWarm = false;
                m_presentAfterPanel = false;
                m_model->windowClosed();
                return;
            }
            m_window->close();
        });
    }
    m_model->setShown(true);
    m_model->refresh();
    m_window->setTitle(m_model->windowTitle());
    if (!m_firstFrameDrawn) {
        m_presentWhenWarm = true;
        m_comingOnScreen = true;
        m_warmUp->start([this] {
            m_firstFrameDrawn = true;
            if (!m_presentWhenWarm) {
                endFirstShow();
                return;
            }
            if (m_panelShown) {
                // The panel the user opened meanwhile keeps the keyboard: taken by this
                // window, the panel would close at once. Nothing else waits for this one.
                m_presentAfterPanel = true;
                endFirstShow();
                return;
            }
            present();
            // Its first frame where the user sees it ends the first show.
            connect(m_window.get(), &QQuickWindow::frameSwapped, this,
                    &OnboardingWindowController::endFirstShow,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            QTimer::singleShot(WindowWarmUp::kTimeoutMilliseconds, this,
                               &OnboardingWindowController::endFirstShow);
        });
        return;
    }
    m_presentAfterPanel = false;
    present();
}

void OnboardingWindowController::endFirstShow() {
    if (!m_comingOnScreen) {
        return;
    }
    m_comingOnScreen = false;
    emit cameOnScreen();
}

bool OnboardingWindowController::isWarmingUp() const {
    return m_warmUp && m_warmUp->isRunning();
}

void OnboardingWindowController::present() {
    AppQml::centre(*m_window);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    m_awaitingKeyboard = !m_window->isActive();
}
