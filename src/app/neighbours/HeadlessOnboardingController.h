#pragma once

#include "OnboardingController.h"

// The setup controller of the program without a window: showing only counts.
class HeadlessOnboardingController : public OnboardingController {
public:
    void show() override { ++m_showCount; }

    int showCount() const { return m_showCount; }

private:
    int m_showCount = 0;
};
