/*
 * Passes the window's cancel call on to the owner's callback, if set.
 */
#include "VoicePanel.h"

VoicePanel::VoicePanel(QWindow* parent) : WindowPanel(parent) {}

void VoicePanel::cancelOperation() {
    if (onEscape) {
        onEscape();
    }
}
