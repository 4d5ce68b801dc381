#include "WindowWarmUp.h"

#include "X11InputRegion.h"

#include <WindowBackground.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QScreen>
#include <optional>

namespace {

// The bottom-right pixel of the first screen where a window of `size` placed there covers no
// other screen.
std::optional<QPoint> unseenOrigin(QSize size) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect placed(screen->geometry().bottomRight(), size);
        bool alone = true;
        for (const QScreen* other : screens) {
            if (other != screen && other->geometry().intersects(placed)) {
                alone = false;
                break;
            }
        }
        if (alone) {
            return placed.topLeft();
        }
    }
    return std::nullopt;
}

}  // namespace

WindowWarmUp::WindowWarmUp(QQuickWindow& window, WindowBackground* background, QObject* parent)
    : QObject(parent), m_window(&window), m_background(background) {
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMilliseconds);
    connect(&m_timeout, &QTimer::timeout, this, [this] { end(Ending::timedOut); });
}

WindowWarmUp::~WindowWarmUp() {
    m_done = nullptr;
    end(Ending::abandoned);
}

void WindowWarmUp::start(std::function<void()> done) {
    if (m_running || !m_window) {
        return;
    }
    const std::optional<QPoint> origin = unseenOrigin(m_window->size());
    if (!origin) {
        if (done) done();
        return;
    }
    m_done = std::move(done);
    m_running = true;
    m_flagsBefore = m_window->flags();
    m_window->setFlags(m_flagsBefore | Qt::X11BypassWindowManagerHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    m_window->setPosition(*origin);
    // Queued: the window is hidden again from the event loop, not from inside its rendering.
    m_frame = connect(m_window, &QQuickWindow::frameSwapped, this, &WindowWarmUp::finish,
                      Qt::QueuedConnection);
    m_timeout.start();
    m_window->show();
}

void WindowWarmUp::finish() {
    end(Ending::frameDrawn);
}

QImage WindowWarmUp::pictureAtMapping(Ending ending) const {
    // Drawn once more into memory: the frame on screen is not kept anywhere the program can
    // read. Only once a frame came, so this is quick and does not hold up the main thread.
    QImage picture = ending == Ending::frameDrawn ? m_window->grabWindow() : QImage();
    if (picture.isNull()) {
        picture = QImage(m_window->size() * m_window->devicePixelRatio(),
                         QImage::Format_ARGB32_Premultiplied);
        picture.fill(m_window->color());
    }
    return picture;
}

void WindowWarmUp::end(Ending ending) {
    if (!m_running) {
        return;
    }
    disconnect(m_frame);
    m_timeout.stop();
    if (!m_window) {
        m_running = false;
        return;
    }
    const bool withBackground = m_background != nullptr && ending != Ending::abandoned;
    const QImage picture = withBackground ? pictureAtMapping(ending) : QImage();
    // Still running while it hides: watchers of the window can tell this hide from a closing.
    m_window->hide();
    m_window->setFlags(m_flagsBefore);
    // Taken out of the input again, the window would keep the input region of its warm-up
    // size: a window that grows later would be dead to the pointer below it.
    if (!(m_flagsBefore & Qt::WindowTransparentForInput)) {
        X11InputRegion::reset(*m_window);
    }
    if (withBackground && m_background->setPicture(*m_window, picture)) {
        // Its own first frame after the next mapping takes over; a later change of its content
        // must not show the old picture for a moment where it is uncovered. Only a frame drawn
        // while the window is exposed counts: the software renderer draws one at show(),
        // before the mapping, which never reaches the screen, and the picture cleared then
        // would leave the mapped window black until the next one.
        disconnect(m_frameOnScreen);
        m_frameOnScreen = connect(
            m_window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (m_window && m_window->isExposed()) {
                    disconnect(m_frameOnScreen);
                    m_background->clear(*m_window);
                }
            },
            Qt::QueuedConnection);
    }
    m_running = false;
    if (std::function<void()> done = std::move(m_done)) {
        m_done = nullptr;
        done();
    }
}
