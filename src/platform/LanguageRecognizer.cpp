/*
 * Provides the recognizer interface's destructor out of line, anchoring its vtable.
 */
#include "LanguageRecognizer.h"

LanguageRecognizer::~LanguageRecognizer() = default;
