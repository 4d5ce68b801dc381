/*
 * Anchors the panel interface's virtual destructor in one translation unit.
 */
#include "VoicePanelHost.h"

VoicePanelHost::~VoicePanelHost() = default;
