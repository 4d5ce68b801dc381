/*
 * Defines the provider interface's virtual destructor once, outside the header.
 */
#include "AIProviding.h"

AIProviding::~AIProviding() = default;
