#pragma once

#include "WindowSystem.h"

#include <QHash>
#include <QList>

// A window system whose front application, front window and the applications of windows the
// test sets.
//
// activate() records the request and, while activation works, makes the window the front
// window after a number of frontmostWindow() questions the test chooses (0: at once).
class FakeWindowSystem : public WindowSystem {
public:
    std::optional<Application> frontmostApplication() const override { return m_front; }
    std::optional<Application> applicationOf(const WindowHandle& window) const override;
    std::optional<WindowHandle> frontmostWindow() const override;
    bool activate(const WindowHandle& window) override;

    void setFrontmostApplication(std::optional<Application> application);
    void setFrontmostWindow(std::optional<WindowHandle> window);
    // What applicationOf(`window`) answers; none for a window never set.
    void setApplicationOf(const WindowHandle& window, std::optional<Application> application);

    // Whether activate() ever brings a window to the front (a window manager that refuses, a
    // window that is gone). True at creation.
    void setActivationWorks(bool works) { m_activationWorks = works; }
    // How many frontmostWindow() questions pass after activate() before the window is in front.
    void setActivationDelay(int questions) { m_activationDelay = questions; }

    // Every window activate() was asked for, in order.
    const QList<WindowHandle>& activations() const { return m_activations; }
    // How often frontmostWindow() was asked.
    int frontmostWindowQuestions() const { return m_questions; }

private:
    std::optional<Application> m_front;
    QHash<quint64, Application> m_applications;
    mutable std::optional<WindowHandle> m_frontWindow;
    mutable std::optional<WindowHandle> m_comingToFront;
    mutable int m_questionsUntilFront = 0;
    mutable int m_questions = 0;
    bool m_activationWorks = true;
    int m_activationDelay = 0;
    QList<WindowHandle> m_activations;
};
