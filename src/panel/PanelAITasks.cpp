#include "PanelAITasks.h"

#include <AIError.h>
#include <AIService.h>
#include <AppLanguage.h>
#include <Board.h>
#include <BoardStore.h>
#include <TextPieceStream.h>

QString PanelAITasks::revisionPrompt(const QString& draft, const QString& instruction,
                                     const QString& sourceText) {
    Q_UNUSED(draft);
    Q_UNUSED(instruction);
    Q_UNUSED(sourceText);
    return {};
}

std::unique_ptr<TextPieceStream> PanelAITasks::streamAIText(AIService& service,
                                                            const QString& prompt, bool reviewed) {
    Q_UNUSED(service);
    Q_UNUSED(prompt);
    Q_UNUSED(reviewed);
    return TextPieceStream::failing(
        AIError::providerUnavailable(localized(QStringLiteral("KI ist ausgeschaltet."))));
}

QList<PromptSnippet> PanelAITasks::replySnippets(const QList<Board>& boards,
                                                 const QSet<qint64>& unlockedBoardIDs,
                                                 BoardStore& store) {
    Q_UNUSED(boards);
    Q_UNUSED(unlockedBoardIDs);
    Q_UNUSED(store);
    return {};
}
