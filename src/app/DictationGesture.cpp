#include "DictationGesture.h"

namespace {

constexpr Qt::KeyboardModifiers kWatchedModifiers{Qt::ControlModifier | Qt::AltModifier |
                                                  Qt::MetaModifier | Qt::ShiftModifier};

}  // namespace

DictationGesture::DictationGesture(std::function<bool()> isEnabled, std::function<void()> start,
                                   std::function<void()> finish)
    : m_isEnabled(std::move(isEnabled)), m_start(std::move(start)), m_finish(std::move(finish)) {}

void DictationGesture::modifiersChanged(Qt::KeyboardModifiers modifiers) {
    if (!m_isEnabled || !m_isEnabled()) {
        return;
    }
    if ((modifiers & kWatchedModifiers) == kGesture) {
        if (!m_held) {
            m_held = true;
            if (m_start) {
                m_start();
            }
        }
    } else if (m_held) {
        m_held = false;
        if (m_finish) {
            m_finish();
        }
    }
}
