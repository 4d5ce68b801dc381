/*
 * Contains just the interface's destructor, defined once for all implementations.
 */
#include "WindowBackground.h"

WindowBackground::~WindowBackground() = default;
