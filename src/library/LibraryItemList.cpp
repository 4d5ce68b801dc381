/*
 * Derives what the middle column shows from LibraryState and feeds clicks, search text, sort mode
 * and unlocking back into it. The texts and flags are computed on each read; the selected ids live
 * in the state, and only the anchor of the selection is kept here. State signals are passed on as
 * this object's own, grouped by the properties they affect, so a getter that starts to depend on
 * something new needs its signal connected too. Setters store the value first and then have the
 * state rebuild its visible items. Unlocking finishes later, in a callback.
 */
#include "LibraryItemList.h"

#include "LibraryItemListModel.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>
#include <ColorFromHex.h>

#include <QColor>
#include <QPointer>

LibraryItemList::Selection LibraryItemList::selectionAfterClick(const Selection& before,
                                                                const QList<qint64>& shownIDs,
                                                                qint64 clickedID,
                                                                Qt::KeyboardModifiers modifiers) {
    // Tested before Shift, which is what makes Ctrl+Shift toggle instead of extend.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        Selection after = before;
        // removeOne tells whether the id was there: from {3, 5}, a click on 5 leaves {3} and a
        // click on 8 gives {3, 5, 8}.
        if (!after.selectedIDs.removeOne(clickedID)) {
            after.selectedIDs.append(clickedID);
        }
        // An existing anchor stays even when its own row has just been toggled off, so a later
        // Shift click still starts there.
        if (!after.anchor) {
            after.anchor = clickedID;
        }
        return after;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        const qint64 anchorID = before.anchor ? *before.anchor
                                : !before.selectedIDs.isEmpty() ? before.selectedIDs.first()
                                                                : clickedID;
        const qsizetype anchorAt = shownIDs.indexOf(anchorID);
        const qsizetype clickedAt = shownIDs.indexOf(clickedID);
        // A search can hide the anchor's row, for example; without both positions there is no
        // range to build.
        if (anchorAt < 0 || clickedAt < 0) {
            return before;
        }
        Selection after;
        // The minimum and maximum let the range run either way: with 10, 20, 30, 40 shown and the
        // anchor at 30, a click on 10 selects {10, 20, 30}.
        for (qsizetype i = std::min(anchorAt, clickedAt); i <= std::max(anchorAt, clickedAt); ++i) {
            if (shownIDs[i] != -1) {
                after.selectedIDs.append(shownIDs[i]);
            }
        }
        // Keeping the anchor lets the next Shift click draw a new range from the same row,
        // replacing this one.
        after.anchor = anchorID;
        return after;
    }
    return Selection{{clickedID}, clickedID};
}

LibraryItemList::LibraryItemList(AppEnvironment& environment, LibraryState& state,
                                 QObject* parent)
    : QObject(parent), m_environment(&environment), m_state(state),
      m_rows(new LibraryItemListModel(state, [env = QPointer<AppEnvironment>(&environment)] {
          // The model calls this clock later, so it holds a QPointer and falls back to the system
          // time in UTC once the environment is gone.
          return env ? env->now() : QDateTime::currentDateTimeUtc();
      }, this)) {
    // content() and the header getters both read from what these four announce, so each is passed
    // on as both signals.
    for (auto signal : {&LibraryState::showsTitledClipsChanged,
                        &LibraryState::isSelectionLockedChanged,
                        &LibraryState::selectedBoardIDChanged, &LibraryState::boardsChanged}) {
        connect(&m_state, signal, this, &LibraryItemList::contentChanged);
        connect(&m_state, signal, this, &LibraryItemList::headerChanged);
    }
    // New items change the header's count but not which view is shown, so contentChanged is not
    // sent.
    connect(&m_state, &LibraryState::itemsChanged, this, &LibraryItemList::headerChanged);
    connect(&m_state, &LibraryState::searchTextChanged, this,
            &LibraryItemList::searchTextChanged);
    connect(&m_state, &LibraryState::sortModeChanged, this, &LibraryItemList::sortModeChanged);
    connect(&m_state, &LibraryState::selectedItemIDsChanged, this,
            &LibraryItemList::selectionChanged);
    // Translated texts are built when read, so they must be announced again: contentChanged covers
    // the locked title, sortModeChanged the menu labels and selectionChanged the footer count.
    connect(&environment, &AppEnvironment::appLanguageDidChange, this, [this] {
        emit contentChanged();
        emit sortModeChanged();
        emit selectionChanged();
        m_rows->retranslate();
    });
}

LibraryItemList::~LibraryItemList() = default;

// The order of the tests decides: named clips win over any board, and a lock without a chosen
// board ends as "noBoard".
QString LibraryItemList::content() const {
    if (m_state.showsTitledClips()) {
        return QStringLiteral("titledClips");
    }
    const std::optional<Board> board = m_state.selectedBoard();
    if (m_state.isSelectionLocked() && board) {
        return QStringLiteral("locked");
    }
    if (!board) {
        return QStringLiteral("noBoard");
    }
    return QStringLiteral("board");
}

QString LibraryItemList::boardName() const {
    const std::optional<Board> board = m_state.selectedBoard();
    return board ? board->name : QString();
}

bool LibraryItemList::boardHasSymbol() const {
    const std::optional<Board> board = m_state.selectedBoard();
    // A symbol name that is present but empty counts as none.
    return board && board->symbolName && !board->symbolName->isEmpty();
}

QString LibraryItemList::boardSymbol() const {
    if (!boardHasSymbol()) {
        return QString::fromLatin1(kBoardFallbackSymbol);
    }
    // boardHasSymbol has just found both the board and its symbol, so neither is tested again.
    return *m_state.selectedBoard()->symbolName;
}

QString LibraryItemList::boardColor() const {
    const std::optional<Board> board = m_state.selectedBoard();
    if (!board) {
        return {};
    }
    const std::optional<QColor> color = colorFromHex(board->colorHex);
    if (!color) {
        return {};
    }
    // A colour that is not opaque gets its alpha in front: red with alpha 128 gives "#80ff0000".
    return color->alpha() == 255 ? color->name(QColor::HexRgb) : color->name(QColor::HexArgb);
}

int LibraryItemList::shownCount() const { return m_state.itemCount(); }

QString LibraryItemList::searchText() const { return m_state.searchText(); }

void LibraryItemList::setSearchText(const QString& text) {
    m_state.setSearchText(text);
    // Called for its effect on the shown rows; the result is not used. The new text must be stored
    // before it.
    if (m_environment) m_state.visibleItems(*m_environment);
}

bool LibraryItemList::showsClearButton() const { return !m_state.searchText().isEmpty(); }

QString LibraryItemList::sortMode() const { return m_state.sortModeRawValue(); }

void LibraryItemList::setSortMode(const QString& rawValue) {
    const std::optional<LibraryState::SortMode> mode = LibraryState::sortModeFromRawValue(rawValue);
    if (!mode) {
        return;
    }
    m_state.setSortMode(*mode);
    if (m_environment) m_state.visibleItems(*m_environment);
}

QVariantList LibraryItemList::sortModes() const {
    QVariantList list;
    for (LibraryState::SortMode mode : LibraryState::kAllSortModes) {
        list.append(QVariantMap{{QStringLiteral("value"), LibraryState::rawValue(mode)},
                                {QStringLiteral("label"), LibraryState::label(mode)},
                                {QStringLiteral("isCurrent"), mode == m_state.sortMode()}});
    }
    return list;
}

QString LibraryItemList::emptyListHint() const {
    // A search for spaces gets the no-match hint, as the text is not trimmed. The hints need
    // fromUtf8 because they hold characters outside Latin-1.
    return QString::fromUtf8(m_state.searchText().isEmpty() ? kEmptyBoardHint : kNoMatchHint);
}

QString LibraryItemList::selectionCountText() const {
    const qsizetype count = m_state.selectedItemIDs().size();
    if (count < 2) {
        return {};
    }
    // The placeholder is part of the lookup key, so the number goes in only after translation: 3
    // gives "3 ausgewählt" in German.
    return localized(QStringLiteral("%lld ausgewählt"))
        .replace(QStringLiteral("%lld"), QString::number(count));
}

QString LibraryItemList::lockedTitle() const {
    // "locked" implies a chosen board, so its name can be read below without another test.
    if (content() != QLatin1String("locked")) {
        return {};
    }
    return localized(QStringLiteral("„%@“ ist geschützt"))
        .replace(QStringLiteral("%@"), m_state.selectedBoard()->name);
}

QString LibraryItemList::unlockUnavailableReason() const {
    if (content() != QLatin1String("locked") || !m_environment) {
        return {};
    }
    return m_environment->boardUnlockUnavailableReason();
}

// No anchor becomes an invalid QVariant, which QML sees as undefined.
QVariant LibraryItemList::selectionAnchorValue() const {
    return m_selectionAnchor ? QVariant::fromValue(*m_selectionAnchor) : QVariant();
}

void LibraryItemList::select(const QVariant& itemID, int modifiers) {
    bool ok = false;
    const qint64 id = itemID.isNull() ? -1 : itemID.toLongLong(&ok);
    // `ok` stays false for null and for a value that is no number, so both end here, as does −1,
    // the value for a missing id.
    if (!ok || id == -1) {
        return;
    }
    // Rows without an id are kept as −1, so that positions in this list match the rows.
    QList<qint64> shownIDs;
    shownIDs.reserve(m_state.items().size());
    for (const BoardItem& item : m_state.items()) {
        shownIDs.append(item.id.value_or(-1));
    }
    const Selection after =
        selectionAfterClick(Selection{m_state.selectedItemIDs(), m_selectionAnchor}, shownIDs, id,
                            Qt::KeyboardModifiers(modifiers));
    const bool anchorChanges = after.anchor != m_selectionAnchor;
    // Stored before the state's selection changes, so that anyone reacting to that signal already
    // reads the new anchor.
    m_selectionAnchor = after.anchor;
    m_state.setSelectedItemIDs(after.selectedIDs);
    // The anchor can change while the ids stay: with {7} selected and no anchor, a plain click on
    // 7 only sets the anchor.
    if (anchorChanges) {
        emit selectionChanged();
    }
}

void LibraryItemList::clearSearch() { setSearchText(QString()); }

void LibraryItemList::unlock() {
    const std::optional<Board> board = m_state.selectedBoard();
    if (!board || !m_environment) {
        return;
    }
    // Taken before asking, because another board may be chosen by the time the answer comes; the
    // answer counts for the board that was asked about.
    const qint64 boardID = board->id.value_or(-1);
    // The answer may arrive after this object is gone; the QPointer is null then and the callback
    // returns.
    QPointer<LibraryItemList> self(this);
    m_environment->authenticateBoardUnlock(board->name, [self, boardID](bool authenticated) {
        if (!self || !self->m_environment) {
            return;
        }
        if (!authenticated) {
            emit self->contentChanged();
            return;
        }
        AppEnvironment& environment = *self->m_environment;
        // Adds to a copy of the set and stores it whole, so boards unlocked earlier stay unlocked.
        QSet<qint64> unlocked = environment.unlockedBoardIDs();
        unlocked.insert(boardID);
        environment.setUnlockedBoardIDs(unlocked);
        // Must follow the stored set, so that the state sees the board as unlocked when it loads
        // the items. It loads the board chosen at that moment.
        self->m_state.selectBoard(environment);
    });
}
