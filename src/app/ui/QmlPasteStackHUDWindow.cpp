/*
 * Loads the paste stack's QML window into an engine of its own and drives it through a model and
 * an icon table parented to that engine. Everything the view reads is handed over before the load,
 * and window flags and the compositor connection follow once a window exists. After a failed load
 * the window pointer stays null, which show and hide check.
 */
#include "QmlPasteStackHUDWindow.h"

#include <AppEnvironment.h>
#include <CompositorWatch.h>
#include <IconImageProvider.h>
#include <PasteStackController.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>

// The engine is declared before the model and icons, so it already exists when they take it as
// their parent.
QmlPasteStackHUDWindow::QmlPasteStackHUDWindow(PasteStackController& stack,
                                               CompositorWatch* compositor)
    : m_engine(std::make_unique<QQmlApplicationEngine>()),
      m_model(new PasteStackHUDModel(stack, m_engine.get())),
      m_icons(new IconTable(m_engine.get())) {
    // Provider and initial properties must be in place before load(), which creates the window and
    // evaluates its bindings.
    m_engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
    m_engine->setInitialProperties(
        {{QStringLiteral("hud"), QVariant::fromValue(m_model)},
         {QStringLiteral("icons"), QVariant::fromValue(m_icons)},
         {QStringLiteral("compositing"), compositor == nullptr || compositor->isCompositing()}});
    m_engine->load(QUrl(kQmlUrl));
    const QList<QObject*> roots = m_engine->rootObjects();
    // Null both when nothing loaded and when the root object is not a Quick window.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (m_window == nullptr) {
        std::fprintf(stderr, "Tavrin: %s konnte nicht geladen werden\n",
                     kQmlUrl.toUtf8().constData());
        return;
    }
    m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus);
    // Tells the X11 window manager not to activate the window when it is mapped.
    m_window->setProperty("_q_showWithoutActivating", true);
    m_window->resize(kWidth, kHeight);
    if (compositor != nullptr) {
        // With the window as context, the connection ends when the window is destroyed, so the
        // captured pointer is not used afterwards.
        QObject::connect(compositor, &CompositorWatch::compositingChanged, m_window,
                         [window = m_window](bool compositing) {
                             window->setProperty("compositing", compositing);
                         });
    }
}

QmlPasteStackHUDWindow::~QmlPasteStackHUDWindow() {
    // Hidden right away, since the engine and its window live on until the event loop deletes
    // them.
    hide();
    // The engine deletes its window before its children, the model the window reads among them.
    m_engine.release()->deleteLater();
}

std::unique_ptr<PasteStackHUDWindow> QmlPasteStackHUDWindow::forEnvironment(
    AppEnvironment& environment, CompositorWatch* compositor) {
    auto window = std::make_unique<QmlPasteStackHUDWindow>(environment.pasteStack(), compositor);
    // The model is the receiver, so the connection goes with it although the environment lives on.
    QObject::connect(&environment, &AppEnvironment::appLanguageDidChange, window->m_model,
                     &PasteStackHUDModel::retranslate);
    return window;
}

void QmlPasteStackHUDWindow::show() {
    if (m_window == nullptr) {
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Placed before it is shown, so that it does not first appear elsewhere; without a primary
        // screen it keeps its position.
        m_window->setPosition(placement(screen->availableGeometry()));
    }
    m_window->show();
}

void QmlPasteStackHUDWindow::hide() {
    if (m_window != nullptr) {
        m_window->hide();
    }
}
