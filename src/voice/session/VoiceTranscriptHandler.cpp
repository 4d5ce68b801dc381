#include "VoiceTranscriptHandler.h"

// Stub until the reading of transcripts is built.
void VoiceTranscriptHandler::handle(Session&, const QString&) {}
