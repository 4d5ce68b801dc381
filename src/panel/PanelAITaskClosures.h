#pragma once

#include <QString>

#include <functional>
#include <memory>

class AIDraftModel;
class AIService;
class AppEnvironment;
class MaskingSession;
class Scheduler;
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

    // `masking`: the card's session, if any, for the saved instructions of the system prompt.
    static PanelAITaskClosures forTask(AIService& service, const QString& task,
                                       const QString& sourceText,
                                       std::shared_ptr<MaskingSession> masking = nullptr);

    // The draft card of the task `title` over these closures: a cloud request while cloud
    // protection is on gets a new masking session (amounts as the setting says) and passes the
    // review first. `onPaste` takes the final text, `onCancel` closes the card. The environment
    // and the scheduler must outlive the card.
    static std::unique_ptr<AIDraftModel> makeCard(AppEnvironment& environment,
                                                  Scheduler& scheduler, const QString& title,
                                                  const QString& task, const QString& sourceText,
                                                  std::function<void(const QString&)> onPaste,
                                                  std::function<void()> onCancel);
};
