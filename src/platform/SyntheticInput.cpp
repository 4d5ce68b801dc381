/*
 * Anchors the interface with its destructor; the key sending belongs to implementations.
 */
#include "SyntheticInput.h"

SyntheticInput::~SyntheticInput() = default;
