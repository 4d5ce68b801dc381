/*
 * Gives the otherwise purely abstract interface its single destructor definition.
 */
#include "TextRecognizer.h"

TextRecognizer::~TextRecognizer() = default;
