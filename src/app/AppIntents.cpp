/*
 * Answers JSON requests by reading from or adding to the clip and board stores. answerRequest()
 * picks a branch by the command text, checks the field types and hands the values to
 * latestClipText(), searchClipTexts() or saveTextToBoard(). These catch std::exception around
 * their store calls and turn it into an empty result or an unset flag, so the answer is built from
 * return values alone. No state is kept between requests.
 */
#include "AppIntents.h"

#include "InstanceChannel.h"

#include <AppLanguage.h>
#include <BoardStore.h>
#include <ClipStore.h>

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <exception>

namespace AppIntents {

QString latestClipText(ClipStore& store) {
    QList<ClipItem> clips;
    try {
        clips = store.recent(kLatestClipCandidates);
    } catch (const std::exception&) {
        return {};
    }
    for (const ClipItem& clip : clips) {
        // A clip may have no plain text or an empty one, and both are passed over. If all 20
        // candidates are like that, a text in the 21st clip is not found.
        if (clip.plainText && !clip.plainText->isEmpty()) {
            return *clip.plainText;
        }
    }
    return {};
}

int clampedSearchLimit(int limit) {
    return std::clamp(limit, kMinSearchLimit, kMaxSearchLimit);
}

QStringList searchClipTexts(ClipStore& store, const QString& query, int limit) {
    QList<ClipItem> clips;
    try {
        clips = store.searchClips(query, clampedSearchLimit(limit));
    } catch (const std::exception&) {
        return {};
    }
    QStringList texts;
    for (const ClipItem& clip : clips) {
        if (clip.plainText) {
            texts.append(*clip.plainText);
        }
    }
    return texts;
}

bool boardNamesMatch(const QString& first, const QString& second) {
    // Composing first makes "ü" written as u plus a combining mark equal to the single character;
    // ignoring case alone would keep the two apart.
    return QString::compare(first.normalized(QString::NormalizationForm_C),
                            second.normalized(QString::NormalizationForm_C),
                            Qt::CaseInsensitive) == 0;
}

SaveResult saveTextToBoard(BoardStore& boardStore, const QString& text,
                           const QString& boardName) {
    QList<Board> boards;
    try {
        boards = boardStore.boards();
    } catch (const std::exception&) {
        boards.clear();
    }
    std::optional<Board> board;
    for (const Board& candidate : boards) {
        if (boardNamesMatch(candidate.name, boardName)) {
            board = candidate;
            break;
        }
    }
    if (!board) {
        // The count is taken before the new board exists: with three boards stored, the fourth
        // gets boardPaletteColor(3).
        const QString color = boardPaletteColor(boards.size());
        try {
            board = boardStore.createBoard(boardName, color, std::nullopt, false);
        } catch (const std::exception&) {
            return {};
        }
    }
    // Without an id there is nothing to attach the item to, so the caller sees neither a board nor
    // a save.
    if (!board->id) {
        return {};
    }
    SaveResult result;
    // Set before the item is added, so that a failing addTextItem() still reports the board and
    // answerRequest() can refresh.
    result.boardID = board->id;
    try {
        boardStore.addTextItem(text, std::nullopt, *board->id);
        result.saved = true;
    } catch (const std::exception&) {
        result.saved = false;
    }
    return result;
}

QJsonObject answerRequest(const QJsonObject& request, const RequestTargets& targets) {
    const QString command = request.value(Protocol::command).toString();
    const QString invalid = localized(QStringLiteral("Ungültige Anfrage."));
    if (command == Protocol::show) {
        if (targets.show) {
            targets.show();
        }
        return InstanceChannel::okAnswer();
    }
    // A null store makes the condition false, and the request falls through to the invalid-request
    // answer at the end, just like an unknown command.
    if (command == Protocol::latest && targets.store) {
        QJsonObject answer = InstanceChannel::okAnswer();
        answer.insert(Protocol::text, latestClipText(*targets.store));
        return answer;
    }
    if (command == Protocol::search && targets.store) {
        const QJsonValue query = request.value(Protocol::query);
        const QJsonValue limit = request.value(Protocol::limit);
        // A missing limit is undefined and accepted, while an explicit JSON null is neither
        // undefined nor a number and is refused.
        if (!query.isString() || !(limit.isUndefined() || limit.isDouble())) {
            return InstanceChannel::errorAnswer(invalid);
        }
        // Out-of-range numbers end up at the nearest bound, like every other limit.
        const double requested = limit.isUndefined() ? kDefaultSearchLimit : limit.toDouble();
        // The bounds are applied to the double because converting one that does not fit an int is
        // undefined behaviour. A limit of 1e12 becomes 50, and 2.9 becomes 2.
        const int bounded = static_cast<int>(
            std::clamp(requested, double(kMinSearchLimit), double(kMaxSearchLimit)));
        QJsonObject answer = InstanceChannel::okAnswer();
        answer.insert(Protocol::texts, QJsonArray::fromStringList(
                                           searchClipTexts(*targets.store, query.toString(),
                                                           bounded)));
        return answer;
    }
    if (command == Protocol::saveToBoard && targets.boardStore) {
        const QJsonValue board = request.value(Protocol::board);
        const QJsonValue text = request.value(Protocol::text);
        if (!board.isString() || !text.isString()) {
            return InstanceChannel::errorAnswer(invalid);
        }
        const SaveResult result =
            saveTextToBoard(*targets.boardStore, text.toString(), board.toString());
        // Comes before the check of `saved`, so a board that was just created shows up even when
        // the answer is an error.
        if (result.boardID && targets.refresh) {
            targets.refresh();
        }
        if (!result.saved) {
            return InstanceChannel::errorAnswer(
                localized(QStringLiteral("Der Text konnte nicht gespeichert werden.")));
        }
        return InstanceChannel::okAnswer();
    }
    return InstanceChannel::errorAnswer(invalid);
}

}  // namespace AppIntents
