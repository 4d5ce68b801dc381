#pragma once

#include "WindowBackground.h"

#include <QHash>
#include <QImage>

class QWindow;

// Remembers the picture set for each window; setPicture() succeeds unless told otherwise.
class FakeWindowBackground : public WindowBackground {
public:
    bool setPicture(QWindow& window, const QImage& picture) override;
    void clear(QWindow& window) override;

    // The picture `window` shows now; null when none.
    QImage picture(const QWindow& window) const { return m_pictures.value(&window); }
    int clearCount() const { return m_clears; }
    // As a display that takes no pictures.
    void refuse(bool refused) { m_refused = refused; }

private:
    QHash<const QWindow*, QImage> m_pictures;
    int m_clears = 0;
    bool m_refused = false;
};
