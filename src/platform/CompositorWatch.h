#pragma once

#include <QObject>

// Whether a compositing manager draws the desktop now. Only then do the transparent pixels of
// a window show what lies beneath it; without one the X server shows them black, so a window
// with rounded, see-through corners draws square, opaque ones instead.
//
// Main thread only; compositingChanged() is emitted there, once per change.
class CompositorWatch : public QObject {
    Q_OBJECT

public:
    explicit CompositorWatch(QObject* parent = nullptr);
    ~CompositorWatch() override;

    // False when there is no display to ask.
    virtual bool isCompositing() const = 0;

signals:
    // A compositing manager started or stopped.
    void compositingChanged(bool compositing);
};
