/*
 * Forwards the panel's paste, quick look and pointer requests to handlers given at construction;
 * without a handler, pasting and the pointer fall back to the base class and the quick look does
 * nothing.
 */
#include "PanelWindowNeighbours.h"

PanelWindowNeighbours::PanelWindowNeighbours(PasteHandler paste, PasteHandler pasteKeepingOpen,
                                             QuickLookHandler toggleQuickLook,
                                             MouseLocator mouseLocation)
    : m_paste(std::move(paste)),
      m_pasteKeepingOpen(std::move(pasteKeepingOpen)),
      m_toggleQuickLook(std::move(toggleQuickLook)),
      m_mouseLocation(std::move(mouseLocation)) {}

QPointF PanelWindowNeighbours::mouseLocation() const {
    return m_mouseLocation ? m_mouseLocation() : PanelNeighbours::mouseLocation();
}

// `done` is moved into just one of the two branches, so a single receiver is left to report the
// outcome.
void PanelWindowNeighbours::paste(const ClipItem& clip, bool asPlainText, PasteDone done) {
    if (m_paste) {
        m_paste(clip, asPlainText, std::move(done));
    } else {
        PanelNeighbours::paste(clip, asPlainText, std::move(done));
    }
}

void PanelWindowNeighbours::pasteKeepingOpen(const ClipItem& clip, bool asPlainText,
                                             PasteDone done) {
    if (m_pasteKeepingOpen) {
        m_pasteKeepingOpen(clip, asPlainText, std::move(done));
    } else {
        PanelNeighbours::pasteKeepingOpen(clip, asPlainText, std::move(done));
    }
}

// The image and the font size go unused: the handler is given the clip alone.
void PanelWindowNeighbours::toggleQuickLook(const ClipItem& clip, const std::optional<QImage>&,
                                            double) {
    if (m_toggleQuickLook) {
        m_toggleQuickLook(clip);
    }
}
