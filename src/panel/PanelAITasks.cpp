/*
 * Connects the panel's language-model tasks to the prompt builder, the AI service and the board
 * store. Building the revision prompt and starting the stream are thin forwards that fix what a
 * panel task goes without: snippets in a revision, and a tone. Gathering snippets does more work
 * of its own: it reads the items of each permitted board and keeps those that have both a title
 * and a text.
 */
#include "PanelAITasks.h"

#include <AIService.h>
#include <Board.h>
#include <BoardStore.h>
#include <TextPieceStream.h>

#include <exception>

QString PanelAITasks::revisionPrompt(const QString& draft, const QString& instruction,
                                     const QString& sourceText) {
    return Prompts::userPrompt(Prompts::draftRevisionInstruction(draft, instruction), sourceText,
                               {});
}

std::unique_ptr<TextPieceStream> PanelAITasks::streamAIText(AIService& service,
                                                            const QString& prompt, bool reviewed,
                                                            MaskingSession* masking) {
    // The service refuses an absent provider and an unreviewed cloud request itself, before any
    // provider is asked; a panel task never carries a tone.
    return service.stream(prompt, std::nullopt, reviewed, masking);
}

QList<PromptSnippet> PanelAITasks::replySnippets(const QList<Board>& boards,
                                                 const QSet<qint64>& unlockedBoardIDs,
                                                 BoardStore& store) {
    QList<PromptSnippet> snippets;
    for (const Board& board : boards) {
        // The id is tested first because the lookup dereferences it. Skipping at this point also
        // means that a protected board outside the unlocked set is not even read from the store.
        if (!board.id || (board.isProtected && !unlockedBoardIDs.contains(*board.id))) {
            continue;
        }
        QList<BoardItem> items;
        try {
            items = store.items(*board.id);
        } catch (const std::exception&) {
            continue;  // an unreadable board offers nothing; the others still do
        }
        for (const BoardItem& item : items) {
            const std::optional<QString>& text = item.content.plainText;
            if (item.title && !item.title->isEmpty() && text && !text->isEmpty()) {
                snippets.append(PromptSnippet{*item.title, *text});
            }
        }
    }
    return snippets;
}
