#pragma once

#include "VoiceCommandInterpreter.h"
#include "neighbours/VoiceController.h"

#include <QList>
#include <QString>

#include <optional>

// Decides what a finished transcript does: in dictation mode it is pasted as it is; in command
// mode it names a text to insert, runs a local action on the context text and pastes the
// result, goes to the language model, or ends in a message in the voice bar. The first step
// that decides ends the handling:
//   1. dictation: pasted unchanged;
//   2. a transcript naming a title as a whole: that text, inserted or previewed;
//   3. an insert request ("Füge die Adresse ein"): the named text found in it;
//   4. the presets and phrase tables (VoiceCommandInterpreter): nothing left: the panel closes
//      silently; a local action or an instruction for the language model.
// Main thread only.
class VoiceTranscriptHandler {
public:
    using TitledResource = VoiceCommandInterpreter::TitledResource;

    // What the reading of a transcript needs of its voice session. VoiceSessionController is
    // the one real session; tests hand in a recording fake.
    class Session {
    public:
        virtual ~Session() = default;

        virtual VoiceController::Mode mode() const = 0;
        // The text a command acts on; none when the session has none.
        virtual std::optional<QString> contextText() const = 0;
        // The user's named texts in their order (store failures give fewer, never an error).
        virtual QList<TitledResource> titledResources() const = 0;
        // The stored voice presets; none stored or unreadable gives an empty list.
        virtual QList<VoicePreset> voicePresets() const = 0;
        // Whether a language-model provider is chosen at all (not whether it is ready).
        virtual bool isAIProviderChosen() const = 0;
        // The prompt instruction that asks for a reply to `received` (no recipient guess).
        virtual QString replyPrompt(const QString& instruction, const QString& received) const = 0;

        virtual void insertText(const QString& text) = 0;
        virtual void presentResult(const QString& content) = 0;
        virtual void generate(const QString& promptInstruction, const QString& shownInstruction,
                              const QString& context, bool enforceReply) = 0;
        virtual void closeVoicePanel() = 0;
        // Shows `message` (already translated) as the session's error; the panel is not shown
        // by this.
        virtual void showError(const QString& message) = 0;
    };

    // `transcript` is the non-empty text of the finished recording.
    static void handle(Session& session, const QString& transcript);
};
