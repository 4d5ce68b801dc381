/*
 * Supplies the virtual destructor that each derived opener's destructor calls.
 */
#include "UrlOpener.h"

UrlOpener::~UrlOpener() = default;
