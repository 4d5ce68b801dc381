/*
 * Turns cancelling and focus loss into owner callbacks, testing each one first because calling an
 * empty std::function throws.
 */
#include "FloatingPanel.h"

FloatingPanel::FloatingPanel(QWindow* parent) : WindowPanel(parent) {}

void FloatingPanel::cancelOperation() {
    if (onEscape) {
        onEscape();
    } else if (onCancel) {
        onCancel();
    }
}

void FloatingPanel::resignKey() {
    if (shouldCloseOnResign && shouldCloseOnResign() && onCancel) {
        onCancel();
    }
}
