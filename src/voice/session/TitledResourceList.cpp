/*
 * Gathers titled texts from boards and clips through caller-supplied readers, then picks those
 * whose title turns up in a spoken instruction. collect() builds the list and mentionedIn()
 * filters it without reordering.
 */
#include "TitledResourceList.h"

#include <FuzzyMatcher.h>
#include <TextHelpers.h>

#include <exception>

namespace {

bool isPresent(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

}  // namespace

QList<TitledResourceList::TitledResource> TitledResourceList::collect(const Sources& sources) {
    QList<TitledResource> resources;

    QList<Board> boards;
    try {
        if (sources.boards) boards = sources.boards();
    } catch (const std::exception&) {
        // Without the boards the titled clips still count.
    }
    for (const Board& board : boards) {
        // A board without an id has no key to read its items or look up its unlocking. The check
        // comes before the items are read, so a locked board's texts are not even fetched.
        if (!board.id || (board.isProtected && !sources.unlockedBoardIDs.contains(*board.id))) {
            continue;
        }
        QList<BoardItem> items;
        try {
            if (sources.items) items = sources.items(*board.id);
        } catch (const std::exception&) {
            continue;
        }
        // With no active group every board is in context, and so is a board without a group. With
        // group 3 active, a board of group 5 gets false.
        const bool inContext = !sources.activeContextGroupID || !board.groupId ||
                               *board.groupId == *sources.activeContextGroupID;
        for (const BoardItem& item : items) {
            if (!isPresent(item.title) || !isPresent(item.content.plainText)) {
                continue;
            }
            resources.append({*item.title, *item.content.plainText, true, inContext});
        }
    }

    QList<std::pair<QString, QString>> clips;
    try {
        if (sources.namedClips) clips = sources.namedClips(kNamedClipLimit);
    } catch (const std::exception&) {
    }
    // Clips carry false where board items carry true, and always count as in context.
    for (const auto& [title, text] : clips) {
        resources.append({title, text, false, true});
    }
    return resources;
}

QList<std::pair<QString, QString>>
TitledResourceList::mentionedIn(const QList<TitledResource>& resources, const QString& instruction) {
    QList<std::pair<QString, QString>> mentioned;
    for (const TitledResource& resource : resources) {
        // A title of 2 characters is skipped, one of 3 is looked for.
        if (TextHelpers::characterCount(resource.title) > kMinTitleCharacters &&
            FuzzyMatcher::fuzzyMatches(instruction, resource.title)) {
            mentioned.append({resource.title, resource.content});
        }
    }
    return mentioned;
}
