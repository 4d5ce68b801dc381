#pragma once

#include "VoiceSessionController.h"

#include <Board.h>
#include <BoardItem.h>

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The named texts a voice command can refer to, in the order a spoken title is matched
// against them: the board items first (boards by sort order, then creation time; items in
// their board's order), then the titled clips, newest first. Pure over its readers.
//
// A protected board's items are listed only while the board is unlocked: a title spoken into
// the microphone never reveals what the user has not opened in this run. A board of another
// work context is listed but marked as outside the context (matching prefers the others).
class TitledResourceList {
public:
    using TitledResource = VoiceSessionController::TitledResource;

    // Titled clips read, at most.
    static constexpr int kNamedClipLimit = 100;
    // Titles of this many characters or fewer are never looked for in an instruction: they
    // would be found in chance syllables.
    static constexpr qsizetype kMinTitleCharacters = 2;

    // The readers may throw (a failed database read): failed boards give no board items, a
    // board whose items fail is skipped, failed clips give no clips.
    struct Sources {
        std::function<QList<Board>()> boards;
        std::function<QList<BoardItem>(qint64 boardID)> items;
        std::function<QList<std::pair<QString, QString>>(int limit)> namedClips;
        QSet<qint64> unlockedBoardIDs;
        std::optional<qint64> activeContextGroupID;
    };

    static QList<TitledResource> collect(const Sources& sources);

    // The (title, content) of the resources, in their order, whose title has more than
    // kMinTitleCharacters characters and occurs fuzzily in `instruction`; no limit on their
    // number.
    static QList<std::pair<QString, QString>> mentionedIn(const QList<TitledResource>& resources,
                                                          const QString& instruction);
};
