/*
 * Turns pointer movement into a stored pane width: dragChanged() remembers the starting width in
 * an optional whose presence also marks the drag as running, clamps start plus translation and
 * writes it through store(), until dragEnded() clears it.
 */
#include "LibraryDivider.h"

#include <SettingsStore.h>

#include <algorithm>

double LibraryDivider::draggedWidth(double dragBase, double translation, Range range) {
    return std::min(range.upper, std::max(range.lower, dragBase + translation));
}

LibraryDivider::Range LibraryDivider::rangeOf(Pane pane) {
    return pane == Pane::sidebar ? kSidebarRange : kListRange;
}

LibraryDivider::LibraryDivider(SettingsStore& settings, Pane pane, QObject* parent)
    : QObject(parent), m_settings(settings), m_pane(pane), m_range(rangeOf(pane)) {}

double LibraryDivider::width() const {
    return m_pane == Pane::sidebar ? m_settings.librarySidebarWidth()
                                   : m_settings.libraryListWidth();
}

void LibraryDivider::dragChanged(double translation) {
    if (!m_dragBase) {
        m_dragBase = width();
        emit draggingChanged();
    }
    // With a sidebar that began at 220, a step of 100 gives 320, clamped to 300; a following step
    // of 50 gives 270, counted from 220 and not from 300.
    store(draggedWidth(*m_dragBase, translation, m_range));
}

void LibraryDivider::dragEnded() {
    if (!m_dragBase) return;
    m_dragBase.reset();
    emit draggingChanged();
}

void LibraryDivider::store(double width) {
    // Steps beyond a limit clamp to the same width again; they write nothing and emit nothing.
    if (width == this->width()) return;
    if (m_pane == Pane::sidebar) {
        m_settings.setLibrarySidebarWidth(width);
    } else {
        m_settings.setLibraryListWidth(width);
    }
    emit widthChanged();
}
