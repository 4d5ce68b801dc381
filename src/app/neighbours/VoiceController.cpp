/*
 * Defines the virtual destructor out of line, anchoring the interface's vtable here.
 */
#include "VoiceController.h"

VoiceController::~VoiceController() = default;
