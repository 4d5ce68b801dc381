#include "QmlVoicePanelHost.h"

#include "X11Workspaces.h"

#include <IconImageProvider.h>
#include <IconTable.h>
#include <OverlayCardTypes.h>
#include <PanelTexts.h>
#include <VoicePanel.h>
#include <WindowWarmUp.h>

#include <AppEnvironment.h>
#include <ColorSchemeSource.h>
#include <CompositorWatch.h>
#include <VoiceBarModel.h>
#include <VoiceSessionController.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <cstdio>

namespace {

void writeQmlErrors(const QQmlComponent& component) {
    for (const QQmlError& error : component.errors()) {
        std::fprintf(stderr, "Tavrin: %s\n", error.toString().toUtf8().constData());
    }
}

}  // namespace

QmlVoicePanelHost::QmlVoicePanelHost(Desktop desktop) : m_desktop(std::move(desktop)) {}

QmlVoicePanelHost::~QmlVoicePanelHost() {
    destroy();
    m_warmUp.reset();
    // The window with its view and bars, and bars replaced and still waiting for their deletion,
    // go before the engine they were made with.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_component.reset();
    m_engine.reset();
}

void QmlVoicePanelHost::setController(VoiceSessionController* controller) {
    m_controller = controller;
    if (controller != nullptr && !m_texts) {
        m_texts = std::make_unique<PanelTexts>(controller->environment());
    }
}

void QmlVoicePanelHost::prepare() {
    if (!ensureEngine() || m_prepared || !m_controller || m_window) {
        return;
    }
    m_prepared = true;
    // The window and its view made unseen: the first panel then only maps it, instead of
    // loading the bar's imports (the review sheet, the recipient block, the controls) and
    // building the view while the user holds the key.
    create(QRectF(0, 0, kWidth, kInitialHeight), {});
    destroy();
    // Its first frame drawn unseen too: the glyphs, icons and scene of the view are made then,
    // not after the first panel's mapping.
    if (m_window && m_barItem) {
        m_warmUp = std::make_unique<WindowWarmUp>(*m_window);
        m_warmUp->start({});
    }
}

bool QmlVoicePanelHost::ensureEngine() {
    if (m_component) {
        return m_component->isReady();
    }
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
    m_icons = std::make_unique<IconTable>();
    // The review sheet comes from the panel's module, which imports these types.
    OverlayCardTypes::registerTypes();
    m_component = std::make_unique<QQmlComponent>(m_engine.get(), QUrl(kBarUrl));
    if (!m_component->isReady()) {
        writeQmlErrors(*m_component);
        return false;
    }
    return true;
}

void QmlVoicePanelHost::makeWindow(VoiceBarModel* bar) {
    if (!m_window) {
        m_window = std::make_unique<VoicePanel>();
        // A tool window: no task-bar entry; it takes the keyboard when shown (the draft editor).
        m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_window->setColor(Qt::transparent);
        m_window->setTitle(QStringLiteral("Tavrin"));
    }
    if (bar == nullptr || m_barItem) {
        return;
    }
    QObject* object = m_component->beginCreate(m_engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        writeQmlErrors(*m_component);
        delete object;
        return;
    }
    m_component->setInitialProperties(
        item, {{QStringLiteral("bar"), QVariant::fromValue(static_cast<QObject*>(bar))},
               {QStringLiteral("icons"), QVariant::fromValue(m_icons.get())},
               {QStringLiteral("texts"), QVariant::fromValue(m_texts.get())},
               {QStringLiteral("compositing"),
                !m_desktop.compositor || m_desktop.compositor->isCompositing()}});
    item->setParentItem(m_window->contentItem());
    item->setParent(m_window->contentItem());
    m_component->completeCreate();
    if (!m_component->errors().isEmpty()) {
        writeQmlErrors(*m_component);
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    m_barItem = item;
    if (m_desktop.compositor) {
        QObject::connect(m_desktop.compositor.data(), &CompositorWatch::compositingChanged, item,
                         [item](bool compositing) {
                             item->setProperty("compositing", compositing);
                         });
    }
}

bool QmlVoicePanelHost::exists() const {
    return m_exists;
}

void QmlVoicePanelHost::create(const QRectF& frame, std::function<void()> onEscape) {
    if (m_exists) {
        return;
    }
    if (m_warmUp) {
        // A key pressed while the first frame is drawn unseen: that ends now, the window hidden
        // and its flags back.
        m_warmUp->finish();
    }
    makeWindow(nullptr);
    VoiceBarModel* bar = nullptr;
    if (m_controller && ensureEngine()) {
        VoiceBarModel::Parts parts;
        parts.controller = m_controller.data();
        parts.colorScheme = m_desktop.colorScheme.data();
        parts.mainScreenArea = [this] { return mainScreenArea(); };
        // The bar goes with the window, after the window's items.
        bar = new VoiceBarModel(std::move(parts), m_window.get());
        if (m_barItem) {
            QMetaObject::invokeMethod(m_barItem.data(), "present",
                                      Q_ARG(QVariant, QVariant::fromValue(
                                                          static_cast<QObject*>(bar))));
        } else {
            makeWindow(bar);
        }
        // The last panel's bar, which the view no longer shows.
        if (m_viewBar) {
            m_viewBar->deleteLater();
        }
        m_viewBar = bar;
    }
    m_bar = bar;
    m_window->setGeometry(frame.toRect());
    m_window->onEscape = std::move(onEscape);
    // Before every map: the window manager forgets it when the window is withdrawn.
    X11Workspaces::showOnAllWorkspaces(*m_window);
    m_exists = true;
}

void QmlVoicePanelHost::destroy() {
    if (!m_exists) {
        return;
    }
    m_exists = false;
    m_window->onEscape = nullptr;
    if (m_bar) {
        m_bar->detach();
    }
    m_bar = nullptr;
    m_window->hide();
}

void QmlVoicePanelHost::showInFront() {
    if (!m_exists) {
        return;
    }
    m_window->show();
    // Asked again of the window manager once the map is sent: a busy manager withdraws the panel
    // closed just before only now, and clears the workspace set before the map as it does so.
    X11Workspaces::showOnAllWorkspaces(*m_window);
    m_window->raise();
    m_window->requestActivate();
}

bool QmlVoicePanelHost::isVisible() const {
    return m_exists && m_window->isVisible();
}

QRectF QmlVoicePanelHost::frame() const {
    return m_exists ? QRectF(m_window->geometry()) : QRectF();
}

void QmlVoicePanelHost::setFrame(const QRectF& frame, bool animate) {
    // Applied at once: the frame the controller asks for is where the panel is.
    (void)animate;
    if (m_exists) {
        m_window->setGeometry(frame.toRect());
    }
}

std::optional<QRectF> QmlVoicePanelHost::panelScreenArea() const {
    if (!m_exists) {
        return std::nullopt;
    }
    const QScreen* screen = QGuiApplication::screenAt(m_window->geometry().center());
    if (screen == nullptr) {
        return std::nullopt;
    }
    return QRectF(screen->availableGeometry());
}

std::optional<QRectF> QmlVoicePanelHost::mainScreenArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return std::nullopt;
    }
    return QRectF(screen->availableGeometry());
}

VoicePanel* QmlVoicePanelHost::window() const {
    return m_exists ? m_window.get() : nullptr;
}

VoiceBarModel* QmlVoicePanelHost::bar() const {
    return m_bar.data();
}

QQuickItem* QmlVoicePanelHost::barItem() const {
    return m_exists ? m_barItem.data() : nullptr;
}
