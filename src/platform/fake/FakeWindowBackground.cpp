/*
 * Keeps one picture per window in place of drawing it; a refused or null picture leaves the
 * earlier one standing.
 */
#include "FakeWindowBackground.h"

bool FakeWindowBackground::setPicture(QWindow& window, const QImage& picture) {
    if (m_refused || picture.isNull()) {
        return false;
    }
    m_pictures.insert(&window, picture);
    return true;
}

void FakeWindowBackground::clear(QWindow& window) {
    m_pictures.remove(&window);
    ++m_clears;
}
