#pragma once

#include "InstanceProtocol.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class BoardStore;
class ClipStore;

// The three actions the program offers to other programs (through `tavrin latest`,
// `tavrin search` and `tavrin save-to-board`): the latest text clip, a search of the history,
// and saving a text on a board. Plain functions over the stores; the caller runs them on the
// main thread, where every store call is made. No store failure escapes: a failed read counts
// as nothing found.
namespace AppIntents {

// How many of the newest clips (pinned first) latestClipText() looks at.
inline constexpr int kLatestClipCandidates = 20;
inline constexpr int kDefaultSearchLimit = 5;
inline constexpr int kMinSearchLimit = 1;
inline constexpr int kMaxSearchLimit = 50;

// The plain text of the first clip among the kLatestClipCandidates newest (pinned first)
// that has a non-empty one; the empty text when there is none.
QString latestClipText(ClipStore& store);

// `limit` raised to kMinSearchLimit, lowered to kMaxSearchLimit.
int clampedSearchLimit(int limit);
// The plain texts of the clips found for `query` (an empty query lists the newest), in the
// order found, at most clampedSearchLimit(limit) clips; clips without plain text are left out,
// a present but empty text is kept.
QStringList searchClipTexts(ClipStore& store, const QString& query,
                            int limit = kDefaultSearchLimit);

// Whether two board names count as the same: equal after canonical composition, ignoring
// letter case.
bool boardNamesMatch(const QString& first, const QString& second);

// Adds `text` as a text item without title on top of the first board (in stored order) whose
// name matches `boardName`; with none, first creates an unprotected board of that name without
// symbol, coloured boardPaletteColor(number of boards). An empty name is used as it stands.
// Lists and windows should reload whenever `boardID` is present, even when the item could not
// be added (the board may be new).
struct SaveResult {
    std::optional<qint64> boardID;  // the board found or created; none when creating failed
    bool saved = false;             // the text was added
};
SaveResult saveTextToBoard(BoardStore& boardStore, const QString& text,
                           const QString& boardName);

// The requests other starts of the program send over the instance channel, one JSON object
// each: {"command": "show"}, {"command": "latest"}, {"command": "search", "query": "...",
// "limit": n} ("limit" optional, kDefaultSearchLimit) and {"command": "saveToBoard", "board":
// "...", "text": "..."}. Answers: {"ok": true} with "text" (latest) or "texts" (search), or
// {"ok": false, "error": "<description>"}.
namespace Protocol {
inline const QString command = QString::fromLatin1(InstanceProtocol::kCommand);
inline const QString show = QString::fromLatin1(InstanceProtocol::kShow);
inline const QString latest = QString::fromLatin1(InstanceProtocol::kLatest);
inline const QString search = QString::fromLatin1(InstanceProtocol::kSearch);
inline const QString saveToBoard = QString::fromLatin1(InstanceProtocol::kSaveToBoard);
inline const QString query = QString::fromLatin1(InstanceProtocol::kQuery);
inline const QString limit = QString::fromLatin1(InstanceProtocol::kLimit);
inline const QString board = QString::fromLatin1(InstanceProtocol::kBoard);
inline const QString text = QString::fromLatin1(InstanceProtocol::kText);
inline const QString texts = QString::fromLatin1(InstanceProtocol::kTexts);
inline const QString ok = QString::fromLatin1(InstanceProtocol::kOk);
inline const QString error = QString::fromLatin1(InstanceProtocol::kError);
}  // namespace Protocol

// What answering a request acts on. The stores must outlive the call.
struct RequestTargets {
    ClipStore* store = nullptr;
    BoardStore* boardStore = nullptr;
    // After a save that found or made a board: lists and windows reload.
    std::function<void()> refresh;
    // A later start without a command asks the running program to show itself.
    std::function<void()> show;
};

// Answers one request over `targets`. A request of unknown command or with fields of the
// wrong type gets an error answer; a save that stored nothing answers with an error too.
QJsonObject answerRequest(const QJsonObject& request, const RequestTargets& targets);

}  // namespace AppIntents
