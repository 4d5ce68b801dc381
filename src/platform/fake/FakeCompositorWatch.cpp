/*
 * Signals only real switches, with isCompositing() already updated when slots run.
 */
#include "FakeCompositorWatch.h"

void FakeCompositorWatch::setCompositing(bool compositing) {
    if (compositing == m_compositing) {
        return;
    }
    m_compositing = compositing;
    emit compositingChanged(compositing);
}
