/*
 * Plays a window system from preset state: the setters store the answers, and activate() only
 * queues a window. The change of the front window happens inside frontmostWindow(), so a caller
 * has to keep asking to see it.
 */
#include "FakeWindowSystem.h"

void FakeWindowSystem::setFrontmostApplication(std::optional<Application> application) {
    m_front = std::move(application);
}

void FakeWindowSystem::setApplicationOf(const WindowHandle& window,
                                        std::optional<Application> application) {
    if (application) {
        m_applications.insert(window.id, *application);
    } else {
        m_applications.remove(window.id);
    }
}

std::optional<WindowSystem::Application> FakeWindowSystem::applicationOf(
    const WindowHandle& window) const {
    const auto found = m_applications.constFind(window.id);
    if (found == m_applications.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void FakeWindowSystem::setFrontmostWindow(std::optional<WindowHandle> window) {
    m_frontWindow = window;
    // A pending activation is dropped, or it would replace this window at a later question.
    m_comingToFront.reset();
}

std::optional<WindowSystem::WindowHandle> FakeWindowSystem::frontmostWindow() const {
    ++m_questions;
    if (m_comingToFront) {
        // With a delay of 2, the first two questions still answer the old window and the third the
        // new one.
        if (m_questionsUntilFront <= 0) {
            m_frontWindow = m_comingToFront;
            m_comingToFront.reset();
        } else {
            --m_questionsUntilFront;
        }
    }
    return m_frontWindow;
}

bool FakeWindowSystem::activate(const WindowHandle& window) {
    m_activations.append(window);
    if (m_activationWorks) {
        m_comingToFront = window;
        m_questionsUntilFront = m_activationDelay;
    }
    return true;
}
