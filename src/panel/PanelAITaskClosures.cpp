#include "PanelAITaskClosures.h"

#include <AIError.h>
#include <AppLanguage.h>
#include <Prompts.h>
#include <TextPieceStream.h>

PanelAITaskClosures PanelAITaskClosures::forTask(const QString& task, const QString& sourceText) {
    PanelAITaskClosures closures;
    closures.firstPrompt = [task, sourceText] {
        return Prompts::userPrompt(task, sourceText, {});
    };
    closures.revisionPrompt = [sourceText](const QString& draft, const QString& instruction) {
        return Prompts::userPrompt(Prompts::draftRevisionInstruction(draft, instruction),
                                   sourceText, {});
    };
    closures.stream = [](const QString&, bool) {
        return TextPieceStream::failing(
            AIError::providerUnavailable(localized(QStringLiteral("KI ist ausgeschaltet."))));
    };
    return closures;
}
