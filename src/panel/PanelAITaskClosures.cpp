#include "PanelAITaskClosures.h"

#include "PanelAITasks.h"

#include <Prompts.h>
#include <TextPieceStream.h>

PanelAITaskClosures PanelAITaskClosures::forTask(AIService& service, const QString& task,
                                                 const QString& sourceText) {
    PanelAITaskClosures closures;
    closures.firstPrompt = [task, sourceText] {
        return Prompts::userPrompt(task, sourceText, {});
    };
    closures.revisionPrompt = [sourceText](const QString& draft, const QString& instruction) {
        return PanelAITasks::revisionPrompt(draft, instruction, sourceText);
    };
    closures.stream = [&service](const QString& prompt, bool reviewed) {
        return PanelAITasks::streamAIText(service, prompt, reviewed);
    };
    return closures;
}
