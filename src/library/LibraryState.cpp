/*
 * Keeps the state behind a library view: boards, the loaded items of the chosen board, the shown
 * subset, and the selection. Reading runs from reload() to selectBoard() to visibleItems(), each
 * step relying on fields the one before has set. Searching and sorting work on positions in the
 * loaded list, with search keys held in a parallel list that must be rebuilt whenever the loaded
 * items change. Keys are also cached by item id, and copies share their collation key and last
 * store answer, so work done for one keystroke serves later ones. Store exceptions are caught here
 * and do not reach the caller.
 */
#include "LibraryState.h"

#include <AppEnvironment.h>
#include <BoardStore.h>
#include <ClipStore.h>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Spaces and tabs only: a search text's line breaks are part of it.
QString trimmedOfSpacesAndTabs(const QString& text) {
    // Half-open range: a text of blanks alone moves begin up to end, so the result is empty and
    // the search counts as no search.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// A missing last use sorts as the earliest moment there is.
qint64 lastUseKey(const BoardItem& item) {
    // A date that is present but invalid counts as missing too, so it cannot land at an arbitrary
    // place in the order.
    return item.lastUsedAt && item.lastUsedAt->isValid()
               ? item.lastUsedAt->toMSecsSinceEpoch()
               : std::numeric_limits<qint64>::min();
}

// An item without a valid creation date gets the smallest key and so comes last under newest.
qint64 createdKey(const BoardItem& item) {
    return item.content.createdAt.isValid() ? item.content.createdAt.toMSecsSinceEpoch()
                                            : std::numeric_limits<qint64>::min();
}

}  // namespace

QString LibraryState::rawValue(SortMode mode) {
    switch (mode) {
    case SortMode::manual: return QStringLiteral("manual");
    case SortMode::newest: return QStringLiteral("newest");
    case SortMode::title: return QStringLiteral("title");
    case SortMode::lastUsed: return QStringLiteral("lastUsed");
    case SortMode::rarelyUsed: return QStringLiteral("rarelyUsed");
    }
    // Reached only by a value outside the enumerators, such as a cast integer. The switch has no
    // default, so a compiler can warn when a new mode is left out.
    return QStringLiteral("manual");
}

std::optional<LibraryState::SortMode> LibraryState::sortModeFromRawValue(const QString& raw) {
    // Tries the text of each mode instead of keeping a second table, so the two directions cannot
    // drift apart. A new mode has to be added to kAllSortModes as well, or its text is not
    // recognised here.
    for (SortMode mode : kAllSortModes) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

QString LibraryState::labelKey(SortMode mode) {
    switch (mode) {
    case SortMode::manual: return QStringLiteral("Manuell");
    case SortMode::newest: return QStringLiteral("Neueste zuerst");
    case SortMode::title: return QStringLiteral("Titel");
    case SortMode::lastUsed: return QStringLiteral("Zuletzt verwendet");
    case SortMode::rarelyUsed: return QStringLiteral("Selten genutzt");
    }
    return QStringLiteral("Manuell");
}

QString LibraryState::label(SortMode mode) { return localized(labelKey(mode)); }

LibraryState::LibraryState(QObject* parent) : QObject(parent) {}

// --- Fields ------------------------------------------------------------------------------

void LibraryState::setGroups(const QList<BoardGroup>& groups) {
    // The list setters announce without comparing, so listeners hear of a reload even when the
    // list came back equal. The setters for single values and for the selection return early when
    // nothing changed.
    m_groups = groups;
    emit groupsChanged();
}

void LibraryState::setBoards(const QList<Board>& boards) {
    m_boards = boards;
    emit boardsChanged();
}

void LibraryState::setSelectedBoardID(std::optional<qint64> boardID) {
    if (m_selectedBoardID == boardID) {
        return;
    }
    m_selectedBoardID = boardID;
    emit selectedBoardIDChanged();
}

QVariant LibraryState::selectedBoardIDValue() const {
    // An invalid QVariant stands for no board, which keeps it distinct from a board whose id is 0.
    return m_selectedBoardID ? QVariant::fromValue(*m_selectedBoardID) : QVariant();
}

void LibraryState::setItems(const QList<BoardItem>& items) {
    m_items = items;
    emit itemsChanged();
}

void LibraryState::setLoadedItems(const QList<BoardItem>& items) {
    m_loadedItems = items;
    // Keys are matched to items by position, so keys of the old list must not outlive it. The
    // cache by id stays, which lets unchanged items get their keys back cheaply.
    m_searchKeysValid = false;
    m_searchKeys.clear();
}

void LibraryState::setSelectedItemIDs(const QList<qint64>& itemIDs) {
    // The comparison includes the order: going from [1, 2] to [2, 1] is a change and is announced.
    if (m_selectedItemIDs == itemIDs) {
        return;
    }
    m_selectedItemIDs = itemIDs;
    emit selectedItemIDsChanged();
}

QVariantList LibraryState::selectedItemIDList() const {
    QVariantList list;
    list.reserve(m_selectedItemIDs.size());
    for (qint64 id : m_selectedItemIDs) {
        list.append(QVariant::fromValue(id));
    }
    return list;
}

void LibraryState::setSearchText(const QString& text) {
    if (m_searchText == text) {
        return;
    }
    m_searchText = text;
    emit searchTextChanged();
}

void LibraryState::setSortMode(SortMode mode) {
    if (m_sortMode == mode) {
        return;
    }
    m_sortMode = mode;
    emit sortModeChanged();
}

void LibraryState::setTitledClips(const QList<TitledClip>& clips) {
    m_titledClips = clips;
    emit titledClipsChanged();
}

QVariantList LibraryState::titledClipList() const {
    QVariantList list;
    list.reserve(m_titledClips.size());
    for (const TitledClip& clip : m_titledClips) {
        list.append(QVariantMap{{QStringLiteral("title"), clip.title},
                                {QStringLiteral("content"), clip.content}});
    }
    return list;
}

void LibraryState::setShowsTitledClips(bool shows) {
    if (m_showsTitledClips == shows) {
        return;
    }
    m_showsTitledClips = shows;
    emit showsTitledClipsChanged();
}

void LibraryState::setIsSelectionLocked(bool locked) {
    if (m_isSelectionLocked == locked) {
        return;
    }
    m_isSelectionLocked = locked;
    emit isSelectionLockedChanged();
}

// --- Derived -----------------------------------------------------------------------------

std::optional<Board> LibraryState::selectedBoard() const {
    // Needed before the loop: a board's id is optional, so a board without one would compare equal
    // to an empty selection.
    if (!m_selectedBoardID) {
        return std::nullopt;
    }
    for (const Board& board : m_boards) {
        if (board.id == m_selectedBoardID) {
            return board;
        }
    }
    return std::nullopt;
}

std::optional<BoardItem> LibraryState::selectedItem() const {
    if (m_selectedItemIDs.size() != 1) {
        return std::nullopt;
    }
    const qint64 id = m_selectedItemIDs.first();
    // Looks in the shown items, not the loaded ones, so a selected id that the search has hidden
    // gives none.
    for (const BoardItem& item : m_items) {
        if (item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

// --- Operations --------------------------------------------------------------------------

void LibraryState::reload(AppEnvironment& environment) {
    // Each of the three reads has its own try block, so a failure in one leaves just that list
    // empty and the others are still read.
    QList<BoardGroup> groups;
    try {
        groups = environment.boardStore().groups();
    } catch (...) {
    }
    setGroups(groups);

    QList<Board> boards;
    try {
        boards = environment.boardStore().boards();
    } catch (...) {
    }
    setBoards(boards);

    QList<TitledClip> clips;
    try {
        const auto named = environment.store().namedClips(kTitledClipLimit);
        clips.reserve(named.size());
        for (const auto& [title, content] : named) {
            clips.append(TitledClip{title, content});
        }
    } catch (...) {
    }
    setTitledClips(clips);

    // Checked against the boards just set, so setBoards() has to come first.
    const bool stillThere =
        m_selectedBoardID && std::any_of(m_boards.cbegin(), m_boards.cend(), [&](const Board& b) {
            return b.id == m_selectedBoardID;
        });
    if (!stillThere) {
        setSelectedBoardID(m_boards.isEmpty() ? std::nullopt : m_boards.first().id);
    }
    // Runs even when the chosen board is unchanged, because its items may have changed in the
    // store.
    selectBoard(environment);
}

void LibraryState::selectBoard(AppEnvironment& environment) {
    if (!m_selectedBoardID) {
        setLoadedItems({});
        setItems({});
        setIsSelectionLocked(false);
        return;
    }
    const std::optional<Board> board = selectedBoard();
    // Decided before the read, so the items of a locked board are not fetched at all.
    // Dereferencing the board's id is fine here: the board was found by matching a selected id
    // that is set.
    if (board && board->isProtected && !environment.unlockedBoardIDs().contains(*board->id)) {
        setLoadedItems({});
        setItems({});
        setSelectedItemIDs({});
        setIsSelectionLocked(true);
        return;
    }
    setIsSelectionLocked(false);
    QList<BoardItem> loaded;
    try {
        loaded = environment.boardStore().items(*m_selectedBoardID, ContentForm::listed);
    } catch (...) {
    }
    setLoadedItems(loaded);
    // Fills the shown items from the new loaded list, announces them and repairs the selection;
    // until then items() still holds the earlier ones.
    visibleItems(environment);
}

LibraryState::SearchKey LibraryState::searchKey(const BoardItem& item) {
    SearchKey key;
    key.label = item.displayTitle();
    key.lowerLabel = key.label.toLower();
    if (item.content.plainText) {
        key.lowerText = item.content.plainText->toLower();
    }
    // The pointer is set only for a cut file list, and the empty optional inside means the store
    // has not been asked yet. For other items the null pointer tells shownOrder() that lowerText
    // is already everything there is to search.
    if (item.content.wholeFileCount) {
        key.wholeText = std::make_shared<std::optional<WholeTextAnswer>>();
    }
    return key;
}

bool LibraryState::CachedKey::madeFrom(const BoardItem& item) const {
    // Dates are left out on purpose: an item that was merely used again keeps its key, since
    // sorting by date reads the item itself.
    return title == item.title && kind == item.content.kind &&
           plainText == item.content.plainText && fileURLs == item.content.fileURLs &&
           wholeFileCount == item.content.wholeFileCount;
}

const QList<LibraryState::SearchKey>& LibraryState::searchKeys() {
    // Labels of untitled images and empty texts are kind labels in the interface language.
    const AppLanguage language = AppLanguages::current();
    // Both levels have to go: the cached keys carry labels in the old language, and madeFrom()
    // would not notice because the item's own fields are the same.
    if (m_searchKeysLanguage != language) {
        m_keyCache.clear();
        m_searchKeysValid = false;
    }
    if (!m_searchKeysValid) {
        m_searchKeys.clear();
        m_searchKeys.reserve(m_loadedItems.size());
        // Keys of other boards stay for a later return, up to a bound.
        if (m_keyCache.size() > kKeyCacheLimit) {
            // Checked before the new items are added, so the cache can pass the limit by one load:
            // with 49,000 entries, a board of 2,000 new items makes 51,000, and the next rebuild
            // empties it first.
            m_keyCache.clear();
        }
        for (const BoardItem& item : m_loadedItems) {
            // Without an id there is nothing to look the key up by, so it is made anew on each
            // rebuild.
            if (!item.id) {
                m_searchKeys.append(searchKey(item));
                continue;
            }
            auto found = m_keyCache.find(*item.id);
            if (found != m_keyCache.end() && found->madeFrom(item)) {
                // The copy shares its sortKey and wholeText with the cached key, so collation keys
                // and store answers from earlier loads remain usable.
                m_searchKeys.append(found->key);
            } else {
                const SearchKey key = searchKey(item);
                m_searchKeys.append(key);
                // Replaces an outdated entry with the same id, so an edited item does not leave
                // its old key behind.
                m_keyCache.insert(*item.id, CachedKey{item.title, item.content.kind,
                                                      item.content.plainText,
                                                      item.content.fileURLs,
                                                      item.content.wholeFileCount, key});
            }
        }
        m_searchKeysValid = true;
        m_searchKeysLanguage = language;
    }
    return m_searchKeys;
}

std::vector<qsizetype> LibraryState::shownOrder(const QList<BoardItem>& loaded,
                                               const QList<SearchKey>& keys,
                                               const QString& searchText, SortMode mode,
                                               const WholeTextSearch& searchWhole) {
    // Lowercased like the keys it is compared with. Blanks inside stay: " Foo Bar" becomes "foo
    // bar", which must then occur exactly so.
    const QString query = trimmedOfSpacesAndTabs(searchText).toLower();
    std::vector<bool> shown(size_t(loaded.size()), false);
    QList<qsizetype> askStore;
    // Keys are read by the item's position, so the caller must pass one key per loaded item in the
    // same order.
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        const SearchKey& key = keys[i];
        if (query.isEmpty() || key.lowerLabel.contains(query) || key.lowerText.contains(query)) {
            shown[size_t(i)] = true;
        } else if (key.wholeText && searchWhole && loaded[i].id) {
            // A text without the query has none of the longer ones that contain it either.
            const std::optional<WholeTextAnswer>& answer = *key.wholeText;
            // Example: after "ab" was not found, "abc" contains it, so the item stays hidden
            // without asking. After "ab" was found, "abc" may still be absent, so the store is
            // asked. After "abc" was not found, the shorter "ab" could still occur, so it is asked
            // too.
            if (answer && answer->query == query) {
                shown[size_t(i)] = answer->found;
            } else if (!answer || answer->found || !query.contains(answer->query)) {
                askStore.append(i);
            }
        }
    }
    // Open items are collected first so that one store call answers for all of them, instead of
    // one call per item.
    if (!askStore.isEmpty()) {
        QList<qint64> ids;
        for (qsizetype i : std::as_const(askStore)) ids.append(*loaded[i].id);
        // After a failed read the asked items stay hidden and no answer is recorded, so the next
        // pass asks again instead of taking the failure for a miss.
        if (const std::optional<QSet<qint64>> found = searchWhole(ids, query)) {
            for (qsizetype i : std::as_const(askStore)) {
                // The answer is written through the shared pointer, so although the key list is
                // const it also reaches the copies in the cache.
                shown[size_t(i)] = found->contains(*loaded[i].id);
                *keys[i].wholeText = WholeTextAnswer{query, shown[size_t(i)]};
            }
        }
    }
    // Positions are sorted rather than items, which avoids moving whole items about and lets the
    // caller recognise an unchanged order.
    std::vector<qsizetype> order;
    order.reserve(size_t(loaded.size()));
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (shown[size_t(i)]) order.push_back(i);
    }

    switch (mode) {
    case SortMode::manual:
        break;
    case SortMode::newest:
        // The sorts are stable throughout, so items with equal keys keep their loaded order and do
        // not jump between keystrokes.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return createdKey(loaded[a]) > createdKey(loaded[b]);
        });
        break;
    case SortMode::title: {
        // The current locale's collation with case ignored; an item's collation key is made
        // once and kept with its search key. The C locale has no collation of its own (Qt then
        // compares code points and its keys keep case): there the lowercased labels are
        // compared instead.
        std::vector<size_t> positions(order.size());
        // Sorted here are positions within order, because sortKeys runs parallel to order and not
        // to loaded. With order [4, 7, 9] and positions sorted to [2, 0, 1], the result is [9, 4,
        // 7].
        std::iota(positions.begin(), positions.end(), size_t(0));
        QCollator collator;
        if (collator.locale().language() == QLocale::C) {
            std::stable_sort(positions.begin(), positions.end(), [&](size_t a, size_t b) {
                return keys[order[a]].lowerLabel < keys[order[b]].lowerLabel;
            });
        } else {
            // Has to be set before the first sortKey() call, since a key is built with the
            // collator's settings of that moment.
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            const QString localeName = collator.locale().name();
            std::vector<const QCollatorSortKey*> sortKeys;
            sortKeys.reserve(order.size());
            for (qsizetype i : order) {
                SortKeySlot& slot = *keys[i].sortKey;
                // A key made under another locale does not compare meaningfully with the new ones,
                // so the slot is refilled when the locale name differs.
                if (!slot.key || slot.localeName != localeName) {
                    slot.key = collator.sortKey(keys[i].label);
                    slot.localeName = localeName;
                }
                // The pointers lead into slots owned by keys, which outlives the sort.
                sortKeys.push_back(&*slot.key);
            }
            std::stable_sort(positions.begin(), positions.end(), [&](size_t a, size_t b) {
                return sortKeys[a]->compare(*sortKeys[b]) < 0;
            });
        }
        std::vector<qsizetype> sorted;
        sorted.reserve(order.size());
        for (size_t p : positions) sorted.push_back(order[p]);
        order.swap(sorted);
        break;
    }
    case SortMode::lastUsed:
        // Items never used have the smallest key and come last here; under rarelyUsed the reversed
        // comparison puts them first.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return lastUseKey(loaded[a]) > lastUseKey(loaded[b]);
        });
        break;
    case SortMode::rarelyUsed:
        // Rarity is judged by how long ago the last use was, not by a count of uses.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return lastUseKey(loaded[a]) < lastUseKey(loaded[b]);
        });
        break;
    }

    return order;
}

QList<BoardItem> LibraryState::filteredAndSorted(const QList<BoardItem>& loaded,
                                                 const QString& searchText, SortMode mode) {
    QList<SearchKey> keys;
    keys.reserve(loaded.size());
    for (const BoardItem& item : loaded) {
        // Keys are made fresh and dropped afterwards; the cache belongs to an instance, and this
        // method is static.
        keys.append(searchKey(item));
    }
    const std::vector<qsizetype> order = shownOrder(loaded, keys, searchText, mode);
    QList<BoardItem> result;
    result.reserve(qsizetype(order.size()));
    for (qsizetype i : order) {
        result.append(loaded[i]);
    }
    return result;
}

void LibraryState::visibleItems(AppEnvironment& environment) {
    // An empty set means that no item matched, while none means that the read failed. shownOrder()
    // records answers only in the first case.
    const WholeTextSearch searchWhole = [&environment](const QList<qint64>& ids,
                                                       const QString& query)
        -> std::optional<QSet<qint64>> {
        try {
            return environment.boardStore().itemsWhosePlainTextContains(ids, query);
        } catch (...) {
            return std::nullopt;
        }
    };
    const std::vector<qsizetype> order =
        shownOrder(m_loadedItems, searchKeys(), m_searchText, m_sortMode, searchWhole);
    // Same length is not enough: with two items, the order [1, 0] has full length but still needs
    // a rebuild.
    bool everyItemAsLoaded = qsizetype(order.size()) == m_loadedItems.size();
    for (size_t i = 0; everyItemAsLoaded && i < order.size(); ++i) {
        everyItemAsLoaded = order[i] == qsizetype(i);
    }
    if (everyItemAsLoaded) {
        // QList shares its data implicitly, so this assignment copies no items.
        m_items = m_loadedItems;
    } else {
        // Rebuilt in place: a keystroke reuses the list's memory instead of taking megabytes
        // of fresh pages for a large board.
        m_items.clear();
        m_items.reserve(qsizetype(order.size()));
        for (qsizetype i : order) {
            m_items.append(m_loadedItems[i]);
        }
    }
    // Announced before the selection is repaired below, so a listener can still see selected ids
    // that are no longer shown.
    emit itemsChanged();

    // Surviving ids keep their order. With [5, 8] selected and items 8 and 3 shown, [8] remains;
    // with 3 and 2 shown nothing survives, and the first shown item gives [3].
    QList<qint64> kept;
    for (qint64 id : m_selectedItemIDs) {
        const bool shown = std::any_of(m_items.cbegin(), m_items.cend(),
                                       [id](const BoardItem& item) { return item.id == id; });
        if (shown) {
            kept.append(id);
        }
    }
    if (kept.isEmpty() && !m_items.isEmpty() && m_items.first().id) {
        kept.append(*m_items.first().id);
    }
    setSelectedItemIDs(kept);
}

bool LibraryState::adoptTitledClip(int index, qint64 boardID, AppEnvironment& environment,
                                   const std::optional<TitledClip>& expected) {
    if (index < 0 || index >= m_titledClips.size()) {
        return false;
    }
    const TitledClip clip = m_titledClips[index];
    // A position may point to another clip after a reload, so the title and content are compared
    // before anything is inserted.
    if (expected && *expected != clip) {
        return false;
    }
    try {
        environment.boardStore().insertItemAtTop(ClipItem::fromText(clip.content, environment.now()),
                                                 boardID, clip.title);
    } catch (...) {
    }
    // Runs after a failed insertion too, and refreshes the chosen board, which need not be the one
    // that received the clip.
    reload(environment);
    return true;
}

void LibraryState::replaceItem(QList<BoardItem>& list, qint64 itemID,
                               const std::optional<QString>& title,
                               const std::optional<QString>& text) {
    for (BoardItem& item : list) {
        if (item.id == itemID) {
            item.title = title;
            // No text means leave the text alone, whereas no title in the line above clears the
            // title.
            if (text) {
                item.content.plainText = *text;
            }
            return;
        }
    }
}

void LibraryState::replaceItemEverywhere(qint64 itemID, const std::optional<QString>& title,
                                         const std::optional<QString>& text) {
    // Edits a copy and hands it to setItems() so that the change is announced.
    QList<BoardItem> shown = m_items;
    replaceItem(shown, itemID, title, text);
    setItems(shown);
    replaceItem(m_loadedItems, itemID, title, text);
    // The loaded list was edited in place, past setLoadedItems(), so the flag is reset by hand. On
    // the next rebuild madeFrom() rejects the key of an item whose title or text changed, and the
    // others come from the cache. The item keeps its place in the shown list until visibleItems()
    // runs.
    m_searchKeysValid = false;
}

void LibraryState::showBoard(qint64 boardID, AppEnvironment& environment) {
    setShowsTitledClips(false);
    setSelectedBoardID(boardID);
    // Runs last because it reads the chosen board set just above.
    selectBoard(environment);
}

void LibraryState::showTitledClips() {
    setShowsTitledClips(true);
    setSelectedBoardID(std::nullopt);
    // The selected ids are left as they were, but selectedItem() gives none from here on, since it
    // searches the shown items.
    setItems({});
    setIsSelectionLocked(false);
}
