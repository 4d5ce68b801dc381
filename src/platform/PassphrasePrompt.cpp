/*
 * Defines the prompt interface's destructor outside the header, anchoring its vtable.
 */
#include "PassphrasePrompt.h"

PassphrasePrompt::~PassphrasePrompt() = default;
