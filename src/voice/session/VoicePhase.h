#pragma once

#include <QString>
#include <optional>

// What a voice session is doing; the voice bar draws it.
struct VoicePhase {
    enum class Kind { recording, transcribing, generating, preview, error, cloudReview };

    Kind kind = Kind::recording;
    // generating: the instruction shown to the user.
    QString instruction;
    // preview: the text to edit and insert.
    QString text;
    // preview: the raw text of a named text shown for editing; none for a model's answer.
    std::optional<QString> templateText;
    // error: the message for the user, already translated.
    QString message;

    static VoicePhase recording() { return {}; }
    static VoicePhase transcribing() { return {Kind::transcribing, {}, {}, {}, {}}; }
    static VoicePhase generating(const QString& instruction) {
        return {Kind::generating, instruction, {}, {}, {}};
    }
    static VoicePhase preview(const QString& text, const std::optional<QString>& templateText) {
        return {Kind::preview, {}, text, templateText, {}};
    }
    static VoicePhase error(const QString& message) { return {Kind::error, {}, {}, {}, message}; }
    static VoicePhase cloudReview() { return {Kind::cloudReview, {}, {}, {}, {}}; }

    friend bool operator==(const VoicePhase&, const VoicePhase&) = default;
};
