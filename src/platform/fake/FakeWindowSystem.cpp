#include "FakeWindowSystem.h"

void FakeWindowSystem::setFrontmostApplication(std::optional<Application> application) {
    m_front = std::move(application);
}
