/*
 * Turns a finished transcript into exactly one outcome on the session: a paste, a named text, a
 * generation, an error or a closed panel. handle() tries the cheap and exact readings first and
 * leaves what remains to runInstruction() or runAction(). No state is kept between transcripts.
 */
#include "VoiceTranscriptHandler.h"

#include "AppLanguage.h"
#include "TextHelpers.h"

namespace {

QString providerOffMessage() {
    return localized(QStringLiteral("Für diese Anweisung KI aktivieren (Einstellungen → KI)."));
}

QString noContextMessage() { return localized(QStringLiteral("Kein Text als Kontext vorhanden.")); }

QString notApplicableMessage() {
    return localized(QStringLiteral("Aktion auf diesen Inhalt nicht anwendbar."));
}

void runInstruction(VoiceTranscriptHandler::Session& session, const QString& instruction) {
    if (!session.isAIProviderChosen()) {
        session.showError(providerOffMessage());
        return;
    }
    const std::optional<QString> context = session.contextText();
    if (!context) {
        session.showError(noContextMessage());
        return;
    }
    if (VoiceCommandInterpreter::isReplyInstruction(instruction, *context)) {
        // The model gets the reply wording while the bar keeps showing what was said. The true
        // flag has the greeting and signature of the answer fixed afterwards.
        session.generate(session.replyPrompt(instruction, *context), instruction, *context, true);
    } else {
        session.generate(instruction, instruction, *context, false);
    }
}

// A translation asks the model without checking the provider here: with none chosen the
// generation itself reports the AI service's message.
void runAction(VoiceTranscriptHandler::Session& session, const VoiceAction& action,
               const QString& transcript) {
    const std::optional<QString> context = session.contextText();
    if (!context) {
        session.showError(noContextMessage());
        return;
    }
    if (action.kind == VoiceAction::Kind::translate) {
        session.generate(TranslationLanguages::instruction(action.language), transcript, *context,
                         false);
        return;
    }
    // No value means the action does not fit this text; an empty result is still a value and is
    // inserted.
    const std::optional<QString> result = VoiceCommandInterpreter::appliedLocally(action, *context);
    if (!result) {
        session.showError(notApplicableMessage());
        return;
    }
    session.insertText(*result);
}

}  // namespace

void VoiceTranscriptHandler::handle(Session& session, const QString& transcript) {
    // Comes first, so that dictating words which happen to be a title or a command pastes those
    // words.
    if (session.mode() == VoiceController::Mode::dictation) {
        session.insertText(transcript);
        return;
    }

    // A transcript of exactly kMaxPhraseCharacters is still compared; a longer one skips the title
    // match and the collecting of the named texts for it.
    if (!TextHelpers::hasMoreCharactersThan(transcript, VoiceCommandInterpreter::kMaxPhraseCharacters)) {
        if (const auto match =
                VoiceCommandInterpreter::spokenTitleMatch(transcript, session.titledResources())) {
            session.presentResult(match->content);
            return;
        }
    }

    // An insert request that matches no named text is not an error: it falls through and is read
    // as a preset, action or instruction.
    if (VoiceCommandInterpreter::isInsertRequest(transcript)) {
        if (const auto match =
                VoiceCommandInterpreter::insertRequestMatch(transcript, session.titledResources())) {
            session.presentResult(match->content);
            return;
        }
    }

    const std::optional<VoiceInstruction> instruction =
        VoiceCommandInterpreter::parseVoiceInstruction(transcript, session.voicePresets());
    if (!instruction) {
        session.closeVoicePanel();
        return;
    }
    switch (instruction->kind) {
    case VoiceInstruction::Kind::ai: runInstruction(session, instruction->instruction); return;
    case VoiceInstruction::Kind::local: runAction(session, instruction->action, transcript); return;
    }
}
