#pragma once

// The controller of the setup window. The composition root makes one on first use, through
// the factory it was given, and keeps it for its own lifetime.
//
// Main thread only.
class OnboardingController {
public:
    virtual ~OnboardingController();

    // Brings the setup window to the front, making it on the first call. Never fails.
    virtual void show() = 0;
};
