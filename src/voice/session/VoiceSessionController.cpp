#include "VoiceSessionController.h"

#include "AppEnvironment.h"
#include "PIIReviewModel.h"
#include "VoicePanelHost.h"
#include "VoiceTranscriber.h"

#include <stdexcept>

VoiceSessionController::VoiceSessionController(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {
    if (m_parts.environment == nullptr || m_parts.panelHost == nullptr ||
        m_parts.scheduler == nullptr) {
        throw std::invalid_argument("VoiceSessionController needs an environment, a panel host "
                                    "and a scheduler");
    }
    m_transcriber = m_parts.transcriber != nullptr ? m_parts.transcriber
                                                   : &m_parts.environment->voiceTranscriber();
}

VoiceSessionController::~VoiceSessionController() = default;

QDateTime VoiceSessionController::now() const {
    return m_parts.clock ? m_parts.clock() : QDateTime::currentDateTime();
}

void VoiceSessionController::setPhase(const VoicePhase& phase) {
    if (m_phase == phase) {
        return;
    }
    m_phase = phase;
    emit phaseChanged();
}

void VoiceSessionController::setCloudReviewModel(std::unique_ptr<PIIReviewModel> model) {
    m_cloudReviewModel = std::move(model);
    emit cloudReviewModelChanged();
}

void VoiceSessionController::setLastGeneration(std::optional<LastGeneration> generation) {
    m_lastGeneration = std::move(generation);
    emit lastGenerationChanged();
}

// Stubs until the session is built.
void VoiceSessionController::startVoiceSession(Mode, const std::optional<QString>&,
                                               const std::optional<QString>&) {}
void VoiceSessionController::finishRecording() {}
void VoiceSessionController::cancelVoiceSession() {}
bool VoiceSessionController::isVoicePanelVisible() const {
    return m_parts.panelHost->isVisible();
}
void VoiceSessionController::showVoicePanel() {}
void VoiceSessionController::closeVoicePanel() {}
void VoiceSessionController::resizeVoicePanel(bool, double) {}
