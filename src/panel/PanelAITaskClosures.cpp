/*
 * Connects one AI task on a source text to a draft card: how the first prompt is made, how a
 * revision prompt is made and how a prompt is streamed. The card receives these as callbacks,
 * together with its title, its paste and cancel handlers and the services it works with.
 */
#include "PanelAITaskClosures.h"

#include "PanelAITasks.h"

#include <AIDraftModel.h>
#include <AIService.h>
#include <AppEnvironment.h>
#include <MaskingSession.h>
#include <Prompts.h>
#include <TextPieceStream.h>

// The text and task are copied, but the service is captured by reference and must outlive the
// closures. The shared pointer keeps the masking session alive with the stream closure; it may be
// null.
PanelAITaskClosures PanelAITaskClosures::forTask(AIService& service, const QString& task,
                                                 const QString& sourceText,
                                                 std::shared_ptr<MaskingSession> masking) {
    PanelAITaskClosures closures;
    closures.firstPrompt = [task, sourceText] {
        return Prompts::userPrompt(task, sourceText, {});
    };
    closures.revisionPrompt = [sourceText](const QString& draft, const QString& instruction) {
        return PanelAITasks::revisionPrompt(draft, instruction, sourceText);
    };
    closures.stream = [&service, masking](const QString& prompt, bool reviewed) {
        return PanelAITasks::streamAIText(service, prompt, reviewed, masking.get());
    };
    return closures;
}

std::unique_ptr<AIDraftModel> PanelAITaskClosures::makeCard(
    AppEnvironment& environment, Scheduler& scheduler, const QString& title, const QString& task,
    const QString& sourceText, std::function<void(const QString&)> onPaste,
    std::function<void()> onCancel) {
    AIService& service = environment.aiService();
    AIDraftModel::Inputs inputs;
    // Without active cloud masking the session stays null. Otherwise the card and its stream
    // closure share this one session, so it must exist before forTask is called.
    if (service.isCloudMaskingActive()) {
        inputs.maskingSession = std::make_shared<MaskingSession>(service.maskAmountsEnabled());
    }
    const PanelAITaskClosures closures = forTask(service, task, sourceText, inputs.maskingSession);
    inputs.title = title;
    inputs.makePrompt = closures.firstPrompt;
    inputs.isCloud = service.provider() == AIProviderKind::cloud;
    inputs.makeRefinePrompt = closures.revisionPrompt;
    inputs.run = closures.stream;
    inputs.onPaste = std::move(onPaste);
    inputs.onCancel = std::move(onCancel);
    return std::make_unique<AIDraftModel>(
        std::move(inputs),
        AIDraftModel::Services{environment.clipboard(), scheduler,
                               AIDraftModel::reviewIn(environment)});
}
