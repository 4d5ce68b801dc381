/*
 * Provides the interface's destructor; the window queries are pure virtual.
 */
#include "WindowSystem.h"

WindowSystem::~WindowSystem() = default;
