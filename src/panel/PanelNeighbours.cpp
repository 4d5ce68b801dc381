/*
 * Default behaviour for everything the panel asks of its surroundings, used wherever a subclass
 * overrides nothing. Row operations go on to the row actions pointer, while suggestions and voice
 * bar visibility come from stored callbacks. Each is checked first, so a call made before its
 * setter has run yields nothing, an empty list or false.
 */
#include "PanelNeighbours.h"

#include "PanelItemActions.h"

PanelNeighbours::~PanelNeighbours() = default;

void PanelNeighbours::paste(const ClipItem&, bool, PasteDone done) {
    // Callers may pass an empty callback, as the template paste does with {}; calling an empty
    // std::function would throw.
    if (done) {
        done(PasteOutcome::failed);
    }
}

void PanelNeighbours::pasteKeepingOpen(const ClipItem&, bool, PasteDone done) {
    if (done) {
        done(PasteOutcome::failed);
    }
}

QList<PanelActionChip> PanelNeighbours::filterSuggestions() {
    return m_suggestionSource ? m_suggestionSource() : QList<PanelActionChip>();
}

void PanelNeighbours::toggleStackMark(const DisplayItem& row) {
    if (m_rowActions) {
        m_rowActions->toggleStackMark(row);
    }
}

void PanelNeighbours::pasteKeepingPanelOpen(const DisplayItem& row) {
    if (m_rowActions) {
        m_rowActions->pasteKeepingPanelOpen(row);
    }
}

void PanelNeighbours::pasteMarkedAsStack() {
    if (m_rowActions) {
        m_rowActions->pasteMarkedAsStack();
    }
}

void PanelNeighbours::toggleQuickLook(const ClipItem&, const std::optional<QImage>&, double) {}

QPointF PanelNeighbours::mouseLocation() const {
    return {};
}

bool PanelNeighbours::isVoicePanelVisible() const {
    return m_voicePanelSource && m_voicePanelSource();
}
