#pragma once

#include "WindowSystem.h"

// A window system whose front application the test sets.
class FakeWindowSystem : public WindowSystem {
public:
    std::optional<Application> frontmostApplication() const override { return m_front; }

    void setFrontmostApplication(std::optional<Application> application);

private:
    std::optional<Application> m_front;
};
