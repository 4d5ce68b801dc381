/*
 * Leaves closing to the owner: cancelling runs its callback and nothing else.
 */
#include "DetachedOverlayPanel.h"

DetachedOverlayPanel::DetachedOverlayPanel(QWindow* parent) : WindowPanel(parent) {}

void DetachedOverlayPanel::cancelOperation() {
    if (onEscape) {
        onEscape();
    }
}
