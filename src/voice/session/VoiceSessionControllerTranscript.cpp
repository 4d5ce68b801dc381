#include "VoiceSessionController.h"

// Stub until the reading of transcripts is built.
void VoiceSessionController::handleVoiceTranscript(const QString&) {}
