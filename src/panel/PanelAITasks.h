#pragma once

#include <Prompts.h>

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class AIService;
class BoardStore;
class MaskingSession;
class TextPieceStream;
struct Board;

// What the panel hands a language-model task card: the revision prompt, the run that turns a
// prompt into a stream of text pieces from the chosen provider, and the titled board snippets
// a reply may mention.
//
// Main thread only.
namespace PanelAITasks {

// The prompt that revises a finished `draft` by a further `instruction`, over the task's
// `sourceText` and without snippets. The revision wording is German in every interface
// language; the text part is cut like every prompt's.
QString revisionPrompt(const QString& draft, const QString& instruction,
                       const QString& sourceText);

// The chosen provider's answer to `prompt` under the system prompt without a tone. With the
// provider off the stream ends at once with "KI ist ausgeschaltet.", and an unreviewed cloud
// request while cloud protection is on ends at once with the cloud-protection refusal; neither
// asks a provider. Dropping or cancelling the stream stops the provider. `masking`, the card's
// session, masks the saved instructions of the system prompt.
std::unique_ptr<TextPieceStream> streamAIText(AIService& service, const QString& prompt,
                                              bool reviewed, MaskingSession* masking = nullptr);

// Every (title, plain text) of the boards in their order, items in board order: a protected
// board only while it is in `unlockedBoardIDs`, a board without an id never; an item only with
// a non-empty title and a non-empty plain text (neither trimmed). A board whose items cannot be
// read gives nothing; the others still do.
QList<PromptSnippet> replySnippets(const QList<Board>& boards, const QSet<qint64>& unlockedBoardIDs,
                                   BoardStore& store);

}  // namespace PanelAITasks
