/*
 * Sets up what the QML windows share, the control style and the icon provider, then builds windows
 * and positions them. The image provider has to be in the engine before a window that shows the
 * icon is created. Positions are worked out from the screen's available area.
 */
#include "AppQml.h"

#include <algorithm>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QPalette>
#include <QQuickImageProvider>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>

#include <TrayIconPainter.h>

namespace {

class AppIconProvider : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString&, QSize* size, const QSize& requestedSize) override {
        // The larger requested side wins, within 16 to 512: 24x32 gives 32, 1000x10 gives 512, and
        // an unset size gives 16.
        const int side = qBound(16, qMax(requestedSize.width(), requestedSize.height()), 512);
        if (size != nullptr) {
            *size = QSize(side, side);
        }
        return TrayIconPainter::iconImage(TrayIconState::Symbol::drawnClipboard, side,
                                          QGuiApplication::palette().color(QPalette::Highlight));
    }
};

}  // namespace

void AppQml::useFixedStyle() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

void AppQml::addImageProvider(QQmlEngine& engine) {
    // The engine takes ownership of the provider.
    engine.addImageProvider(QStringLiteral("tavrin"), new AppIconProvider);
}

QUrl AppQml::fileURL(const QString& fileName) {
    return QUrl(QStringLiteral("qrc:/tavrin/app/") + fileName);
}

QQuickWindow* AppQml::createWindow(QQmlEngine& engine, const QUrl& url,
                                   const QVariantMap& initialProperties) {
    QQmlComponent component(&engine, url);
    // A component that is still loading is not ready either and counts as a failure here.
    QObject* object = component.isReady()
                          ? component.createWithInitialProperties(initialProperties)
                          : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(object);
    // Also reached when an object was created whose root is not a window; it is deleted below, and
    // deleting null does nothing.
    if (window == nullptr) {
        for (const QQmlError& error : component.errors()) {
            std::fprintf(stderr, "Tavrin: %s\n", error.toString().toUtf8().constData());
        }
        delete object;
        return nullptr;
    }
    // Keeps the QML engine's garbage collector from deleting a window the caller owns.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

void AppQml::keepOnScreen(QQuickWindow& window) {
    QObject::connect(&window, &QWindow::heightChanged, &window, [&window] {
        QScreen* screen = window.screen();
        if (screen == nullptr) {
            return;
        }
        const QRect area = screen->availableGeometry();
        const QMargins frame = window.frameMargins();
        // On an area from 0 to 1080 with a 10 pixel bottom frame, a 900 pixel window may start at
        // 170 at the lowest, so one at 300 moves up to 170. At 1100 pixels the limit is -30, and
        // the area's top plus the top frame wins.
        const int lowest = area.y() + area.height() - frame.bottom() - window.height();
        if (window.y() > lowest) {
            window.setY(std::max(area.y() + frame.top(), lowest));
        }
    });
}

void AppQml::centre(QQuickWindow& window) {
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    window.setPosition(area.center() - QPoint(window.width() / 2, window.height() / 2));
}
