#pragma once

#include <QString>

#include <array>

// The one-click language-model actions on a chosen text.
enum class AITextAction { improve, shorten, summarize, subject, todos };

inline constexpr std::array<AITextAction, 5> kAllAITextActions = {
    AITextAction::improve, AITextAction::shorten, AITextAction::summarize, AITextAction::subject,
    AITextAction::todos};

namespace AITextActions {

// In the interface language.
QString title(AITextAction action);
// What the model is asked to do, in the interface language.
QString instruction(AITextAction action);
// The user prompt that runs `action` on `text` (no snippets).
QString prompt(AITextAction action, const QString& text);

}  // namespace AITextActions
