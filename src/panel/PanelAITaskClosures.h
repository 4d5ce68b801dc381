#pragma once

#include <QString>

#include <functional>
#include <memory>

class AIService;
class TextPieceStream;

// What the panel hands the card of a language-model task (title, task, source text) in its
// detached window: the first prompt (the task as the instruction over the source text, never
// with snippets), the prompt that revises a finished draft by a further instruction, and the
// run that turns a prompt into a stream of text pieces.
//
// Main thread only (the streams live on the thread that asks for them). The service is not
// owned and must outlive the closures.
struct PanelAITaskClosures {
    std::function<QString()> firstPrompt;
    std::function<QString(const QString& draft, const QString& instruction)> revisionPrompt;
    std::function<std::unique_ptr<TextPieceStream>(const QString& prompt, bool reviewed)> stream;

    static PanelAITaskClosures forTask(AIService& service, const QString& task,
                                       const QString& sourceText);
};
