/*
 * Turns cancel, loss of key status and an unhandled Space or Escape into one close path, which
 * lets onClose decide and hides the window only when no callback is set.
 */
#include "QuickLookPanel.h"

#include <QKeyEvent>

QuickLookPanel::QuickLookPanel(QWindow* parent) : WindowPanel(parent) {}

void QuickLookPanel::cancelOperation() {
    closePreview();
}

void QuickLookPanel::resignKey() {
    closePreview();
}

void QuickLookPanel::unhandledKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        event->accept();
        closePreview();
        return;
    }
    WindowPanel::unhandledKeyPress(event);
}

void QuickLookPanel::closePreview() {
    if (onClose) {
        onClose();
    } else {
        hide();
    }
}
