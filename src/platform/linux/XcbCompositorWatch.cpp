#include "XcbCompositorWatch.h"

#include "XcbSelectionOwnerWatch.h"

XcbCompositorWatch::XcbCompositorWatch(QByteArray displayName, QObject* parent)
    : CompositorWatch(parent) {
    m_owner = std::make_unique<XcbSelectionOwnerWatch>(
        displayName,
        [](int screenNumber) { return "_NET_WM_CM_S" + QByteArray::number(screenNumber); },
        [this](XcbSelectionOwnerWatch::Reason, quint32, quint32) {
            // Asked afresh rather than taken from the notice: a quick stop and start leaves
            // several of them, and only the owner now counts.
            const bool compositing = m_owner->owner().has_value();
            if (compositing != m_compositing) {
                m_compositing = compositing;
                emit compositingChanged(compositing);
            }
        });
    // Asked after the events were selected, so that no change falls between the two.
    m_compositing = m_owner->owner().has_value();
}

XcbCompositorWatch::~XcbCompositorWatch() = default;
