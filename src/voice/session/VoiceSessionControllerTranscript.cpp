/*
 * Connects the controller to the code that decides what a transcript means. A short-lived adapter
 * offers the controller as a VoiceTranscriptHandler::Session: queries are answered from the
 * controller, its settings and its AI service, and the chosen outcome comes back as a call on the
 * controller. The adapter keeps no state besides the reference.
 */
#include "VoiceSessionController.h"

#include "AIProviderKind.h"
#include "AIService.h"
#include "AppEnvironment.h"
#include "RecipientDetector.h"
#include "ReplyPrompt.h"
#include "SettingsStore.h"
#include "VoicePresetTable.h"
#include "VoiceTranscriptHandler.h"

namespace {

// The controller as the session the reading of a transcript works on.
class ControllerSession : public VoiceTranscriptHandler::Session {
public:
    explicit ControllerSession(VoiceSessionController& controller) : m_controller(controller) {}

    VoiceController::Mode mode() const override { return m_controller.mode(); }
    std::optional<QString> contextText() const override { return m_controller.contextText(); }
    QList<VoiceTranscriptHandler::TitledResource> titledResources() const override {
        return m_controller.titledResources();
    }
    QList<VoicePreset> voicePresets() const override {
        return VoicePresetTable::load(m_controller.environment().settings().defaults());
    }
    // Compares the chosen provider with off and nothing more, so a provider that is chosen but not
    // ready passes here and its failure shows up in the generation.
    bool isAIProviderChosen() const override {
        return m_controller.environment().aiService().provider() != AIProviderKind::off;
    }
    QString replyPrompt(const QString& instruction, const QString& received) const override {
        AppEnvironment& environment = m_controller.environment();
        const RecipientDetector detector(environment.languageRecognizer());
        return ReplyPrompt::replyPrompt(instruction, received, std::nullopt,
                                        environment.settings().salutationForms(), detector);
    }

    void insertText(const QString& text) override { m_controller.insertText(text); }
    void presentResult(const QString& content) override { m_controller.presentResult(content); }
    void generate(const QString& promptInstruction, const QString& shownInstruction,
                  const QString& context, bool enforceReply) override {
        m_controller.generate(promptInstruction, shownInstruction, context, enforceReply);
    }
    void closeVoicePanel() override { m_controller.closeVoicePanel(); }
    // Sets the error phase without opening the panel, so the message relies on the panel being
    // shown already.
    void showError(const QString& message) override {
        m_controller.setPhase(VoicePhase::error(message));
    }

private:
    VoiceSessionController& m_controller;
};

}  // namespace

void VoiceSessionController::handleVoiceTranscript(const QString& transcript) {
    // Lives on the stack for this one call, which is enough because handle() passes the session on
    // by reference and does not keep it.
    ControllerSession session(*this);
    VoiceTranscriptHandler::handle(session, transcript);
}
