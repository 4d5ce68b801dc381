/*
 * Turns a row's menu choice, a drag or an action on a named clip into store calls, clipboard
 * writes or payload text. Row actions start from one item id: move, delete and drag widen it to
 * the selection through targetIDs, while copy and duplicate look up that single item and complete
 * its content first. Exceptions from store calls made here are swallowed on the spot, so the
 * refresh of the shared LibraryState that follows still runs. The environment sits behind a
 * QPointer and is tested before use; state and clipboard are plain references.
 */
#include "LibraryItemActions.h"

#include "LibraryDragPayload.h"

#include "LibraryState.h"

#include <AppEnvironment.h>
#include <BoardStore.h>
#include <Clipboard.h>

#include <QStringList>

namespace {

// The item with `itemID` as the list shows it, else as loaded.
std::optional<BoardItem> findItem(const LibraryState& state, qint64 itemID) {
    for (const QList<BoardItem>* list : {&state.items(), &state.loadedItems()}) {
        for (const BoardItem& item : *list) {
            // An item without an id compares as −1, so asking for −1 finds the first such item
            // rather than nothing.
            if (item.id.value_or(-1) == itemID) {
                return item;
            }
        }
    }
    return std::nullopt;
}

// Keeps the order of `boards` and drops the one whose id is `except`: boards 1, 2, 3 with `except`
// 2 give 1 and 3. Without `except` the list is complete.
QVariantList boardEntries(const QList<Board>& boards, std::optional<qint64> except) {
    QVariantList entries;
    for (const Board& board : boards) {
        const qint64 id = board.id.value_or(-1);
        if (except && id == *except) {
            continue;
        }
        entries.append(QVariantMap{{QStringLiteral("id"), QVariant::fromValue(id)},
                                   {QStringLiteral("name"), board.name}});
    }
    return entries;
}

}  // namespace

LibraryItemActions::LibraryItemActions(AppEnvironment& environment, LibraryState& state,
                                       Clipboard& clipboard, QObject* parent)
    : QObject(parent), m_environment(&environment), m_state(state), m_clipboard(clipboard) {
    // moveTargets depends on the boards and on the chosen one, so either change has to announce
    // it. Both properties share the signal.
    connect(&m_state, &LibraryState::boardsChanged, this, &LibraryItemActions::boardsChanged);
    connect(&m_state, &LibraryState::selectedBoardIDChanged, this,
            &LibraryItemActions::boardsChanged);
}

QVariantList LibraryItemActions::moveTargets() const {
    // A board without an id counts as −1 here too: with none chosen, no board is left out.
    return boardEntries(m_state.boards(), m_state.selectedBoardID());
}

QVariantList LibraryItemActions::adoptTargets() const {
    return boardEntries(m_state.boards(), std::nullopt);
}

QList<qint64> LibraryItemActions::targetIDs(qint64 itemID) const {
    // With 4 and 7 selected, row 7 gives {4, 7} but row 9 gives {9}. The list is a copy, so
    // callers can loop over it while the selection changes.
    if (m_state.selectedItemIDs().contains(itemID)) {
        return m_state.selectedItemIDs();
    }
    return {itemID};
}

ClipItem LibraryItemActions::wholeContent(const BoardItem& item) const {
    if (!item.content.wholeFileCount || !item.id || !m_environment) {
        return item.content;
    }
    try {
        // An empty result and an exception both fall through to the listed content, so callers
        // need no error branch.
        if (std::optional<ClipItem> whole = m_environment->boardStore().wholeContent(*item.id)) {
            return *whole;
        }
    } catch (...) {
    }
    return item.content;
}

void LibraryItemActions::copyToClipboard(qint64 itemID) {
    const std::optional<BoardItem> item = findItem(m_state, itemID);
    if (!item) {
        return;
    }
    const ClipItem content = wholeContent(*item);
    // Tests for presence, not length: a text that is present but empty is still written.
    if (content.plainText) {
        writePlainText(*content.plainText);
    }
}

void LibraryItemActions::duplicate(qint64 itemID) {
    const std::optional<qint64> boardID = m_state.selectedBoardID();
    const std::optional<BoardItem> item = findItem(m_state, itemID);
    if (!boardID || !item || !m_environment) {
        return;
    }
    BoardStore& store = m_environment->boardStore();
    ClipItem content = wholeContent(*item);
    // Lists hold thumbnails only; the copy gets the full image.
    if (content.kind == ClipItemKind::image && !content.imageData) {
        // If this read throws, the image data stays unset and the copy is still inserted with what
        // the list held.
        try {
            content.imageData = store.fullImageData(itemID);
        } catch (...) {
        }
    }
    // "Notiz" becomes "Notiz Kopie", and a copy of that "Notiz Kopie Kopie": an earlier suffix is
    // not looked for.
    const std::optional<QString> title =
        item->title ? std::optional<QString>(*item->title + QString::fromUtf8(kCopySuffix))
                    : std::nullopt;
    try {
        store.insertItemAtTop(content, *boardID, title);
    } catch (...) {
    }
    m_state.selectBoard(*m_environment);
}

void LibraryItemActions::move(qint64 itemID, qint64 targetBoardID) {
    if (!m_environment) {
        return;
    }
    // Each id has its own try, so if 5 of {4, 5, 6} fails, 4 and 6 still move. The reload runs
    // once, after the loop.
    for (qint64 id : targetIDs(itemID)) {
        try {
            m_environment->boardStore().moveItem(id, targetBoardID);
        } catch (...) {
        }
    }
    m_state.reload(*m_environment);
}

void LibraryItemActions::deleteItems(qint64 itemID) {
    if (!m_environment) {
        return;
    }
    for (qint64 id : targetIDs(itemID)) {
        try {
            m_environment->boardStore().deleteItem(id);
        } catch (...) {
        }
    }
    m_state.selectBoard(*m_environment);
}

void LibraryItemActions::createSnippet() {
    const std::optional<qint64> boardID = m_state.selectedBoardID();
    if (!boardID || !m_environment) {
        return;
    }
    // Stays empty when the insert throws, and the selection is then left as it is.
    std::optional<qint64> newID;
    try {
        newID = m_environment->boardStore()
                    .addTextItem(QString(), QString::fromUtf8(kNewSnippetTitle), *boardID)
                    .id;
    } catch (...) {
    }
    // Comes before the selection is set, so that the new item is loaded by the time its id is
    // selected.
    m_state.selectBoard(*m_environment);
    if (newID) {
        m_state.setSelectedItemIDs({*newID});
    }
}

QString LibraryItemActions::dragPayload(qint64 itemID) const {
    return LibraryDragPayload::forBoardItems(targetIDs(itemID));
}

QVariantMap LibraryItemActions::titledClipAt(int index) const {
    // With three clips, 0 to 2 are accepted; −1 and 3 give an empty map.
    if (index < 0 || index >= m_state.titledClips().size()) {
        return {};
    }
    const TitledClip& clip = m_state.titledClips()[index];
    return {{QStringLiteral("title"), clip.title}, {QStringLiteral("content"), clip.content}};
}

void LibraryItemActions::copyTitledClip(int index) {
    if (index >= 0 && index < m_state.titledClips().size()) {
        writePlainText(m_state.titledClips()[index].content);
    }
}

void LibraryItemActions::adoptTitledClip(int index, qint64 boardID) {
    if (m_environment) {
        m_state.adoptTitledClip(index, boardID, *m_environment);
    }
}

// The payload holds the position alone, so it fits only as long as the list keeps its order;
// titledClipAt supplies the text to compare.
QString LibraryItemActions::titledClipDragPayload(int index) const {
    return LibraryDragPayload::forTitledClip(index);
}

void LibraryItemActions::writePlainText(const QString& text) {
    Clipboard::Content content;
    // The bytes must stay in the charset that the type names.
    content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), text.toUtf8());
    m_clipboard.write(content);
}
