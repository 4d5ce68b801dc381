/*
 * Holds the interface's out-of-line virtual destructor, which anchors its vtable here.
 */
#include "OnboardingController.h"

OnboardingController::~OnboardingController() = default;
