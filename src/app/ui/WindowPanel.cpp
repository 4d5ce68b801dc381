#include "WindowPanel.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

WindowPanel::WindowPanel(QWindow* parent) : QQuickWindow(parent), m_serverFocus(*this) {}

WindowPanel::~WindowPanel() = default;

void WindowPanel::keyPressEvent(QKeyEvent* event) {
    // Ignored up front: without a focused item the delivery leaves the event as it found it.
    event->ignore();
    QQuickWindow::keyPressEvent(event);
    if (!event->isAccepted()) {
        unhandledKeyPress(event);
    }
}

bool WindowPanel::startMove() {
    m_moving = startSystemMove();
    m_movedByUser = m_movedByUser || m_moving;
    return m_moving;
}

void WindowPanel::focusInEvent(QFocusEvent* event) {
    QQuickWindow::focusInEvent(event);
    m_moving = false;
}

void WindowPanel::focusOutEvent(QFocusEvent* event) {
    QQuickWindow::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    // One loss during a move is the window manager's; a later one is the user's again.
    if (m_moving) {
        m_moving = false;
        return;
    }
    // The program as a whole left without the keyboard: on X11 that may be a late report of
    // another window's loss, or of this window's before it was shown again.
    const QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr && !m_serverFocus.wasTaken()) {
        return;
    }
    // A window of the program that stepped back from the screen for the panel (the setup
    // window, put there moments before) may still get the keyboard the window manager had
    // promised it; the manager hands it on once it has seen the window go.
    if (focus != nullptr && focus != this && !focus->isVisible()) {
        return;
    }
    resignKey();
}

void WindowPanel::mouseMoveEvent(QMouseEvent* event) {
    // The window manager hands the pointer back once the move is over.
    m_moving = false;
    QQuickWindow::mouseMoveEvent(event);
}

void WindowPanel::unhandledKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancelOperation();
    }
}
