#pragma once

#include "CompositorWatch.h"

// A compositing manager the test starts and stops.
class FakeCompositorWatch : public CompositorWatch {
    Q_OBJECT

public:
    explicit FakeCompositorWatch(bool compositing = true, QObject* parent = nullptr)
        : CompositorWatch(parent), m_compositing(compositing) {}

    bool isCompositing() const override { return m_compositing; }
    // Reports the change when there is one.
    void setCompositing(bool compositing);

private:
    bool m_compositing;
};
