#include "WindowPanel.h"

#include <QFocusEvent>
#include <QKeyEvent>

WindowPanel::WindowPanel(QWindow* parent) : QQuickWindow(parent) {}

WindowPanel::~WindowPanel() = default;

void WindowPanel::keyPressEvent(QKeyEvent* event) {
    // Ignored up front: without a focused item the delivery leaves the event as it found it.
    event->ignore();
    QQuickWindow::keyPressEvent(event);
    if (!event->isAccepted()) {
        unhandledKeyPress(event);
    }
}

void WindowPanel::focusOutEvent(QFocusEvent* event) {
    QQuickWindow::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    resignKey();
}

void WindowPanel::unhandledKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancelOperation();
    }
}
