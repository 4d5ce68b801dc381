#include "VoiceSessionController.h"

#include "MaskingSession.h"

// Stubs until generation is built.
void VoiceSessionController::generate(const QString&, const QString&, const QString&, bool) {}
void VoiceSessionController::approveCloudReview() {}
void VoiceSessionController::regenerateVoiceDraft() {}
void VoiceSessionController::reviseVoiceDraft(const QString&, const QString&) {}
void VoiceSessionController::insertDraft(const std::optional<QString>&) {}
void VoiceSessionController::presentResult(const QString&) {}
void VoiceSessionController::insertText(const QString&) {}
QStringList VoiceSessionController::recipientSources(const QString&) const { return {}; }
QList<VoiceSessionController::TitledResource> VoiceSessionController::titledResources() const {
    return {};
}
QList<std::pair<QString, QString>>
VoiceSessionController::resourcesMentioned(const QString&) const {
    return {};
}
void VoiceSessionController::startGeneration(const QString&, bool,
                                             std::shared_ptr<MaskingSession>, bool,
                                             const QString&, const QString&) {}
void VoiceSessionController::cancelGeneration() { m_generationToken = 0; }
