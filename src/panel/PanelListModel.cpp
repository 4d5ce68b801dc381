/*
 * Serves the panel's rows to a Qt view and announces changes in small steps where it can, so that
 * the view keeps its delegates. setRows() compares the new list with the old one and chooses
 * between a row-by-row update, an overwrite in place and a full reset. Selection, stack marks and
 * the new flag are not stored per row: decorationFor() works them out from ids for both data() and
 * setDecorations(). Ages are likewise computed on reading, from m_ageNow.
 */
#include "PanelListModel.h"

#include "PanelRowFormatter.h"

#include <AppLanguage.h>
#include <RelativeAge.h>
#include <TextHelpers.h>

#include <algorithm>
#include <limits>

PanelListModel::PanelListModel(QObject* parent) : QAbstractListModel(parent) {}

int PanelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> PanelListModel::roleNames() const {
    return {
        {RowIDRole, "rowId"},
        {TitleRole, "title"},
        {KindRole, "kind"},
        {KindLabelRole, "kindLabel"},
        {PlainTextRole, "plainText"},
        {ShortcutIndexRole, "shortcutIndex"},
        {IsSelectedRole, "isSelected"},
        {IsCurrentRow, "isCurrent"},
        {StackIndexRole, "stackIndex"},
        {IsNewRole, "isNew"},
        {IsPinnedRole, "isPinned"},
        {IsBoardRowRole, "isBoardRow"},
        {BadgeNameRole, "badgeName"},
        {BadgeColorRole, "badgeColor"},
        {BadgeSymbolRole, "badgeSymbol"},
        {SourceAppNameRole, "sourceAppName"},
        {SourceAppBundleIDRole, "sourceAppBundleID"},
        {CreatedAtRole, "createdAt"},
        {ExpiresAtRole, "expiresAt"},
        {LastUsedAtRole, "lastUsedAt"},
        {HasThumbnailRole, "hasThumbnail"},
        {SectionHeaderRole, "sectionHeader"},
        {AgeRole, "age"},
    };
}

namespace {

template <typename T>
QVariant optionalValue(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

}  // namespace

PanelListModel::Decoration PanelListModel::decorationFor(int index) const {
    const DisplayItem& row = m_rows[index];
    Decoration d;
    d.isCurrent = m_selectedID == row.id;
    d.isSelected = d.isCurrent || m_multiSelected.contains(row.id);
    // indexOf() gives -1 for a row that is not in the stack, which makes 0 the number for
    // unmarked; the first mark gets 1.
    d.stackIndex = int(m_stackIDs.indexOf(row.id)) + 1;
    // With m_newSinceID at 40, history clip 41 is new and clip 40 is not. A clip listed in
    // m_restoredIDs is not new, however high its id.
    d.isNew = row.isHistoryRow() && m_newSinceID < row.clip.id.value_or(0) &&
              !m_restoredIDs.contains(*row.clip.id);
    return d;
}

QVariant PanelListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const int i = index.row();
    const DisplayItem& row = m_rows[i];
    const ClipItem& clip = row.clip;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title();
    case RowIDRole:
        return row.id;
    case KindRole:
        return ClipItemKinds::rawValue(clip.kind);
    case KindLabelRole:
        return ClipItemKinds::label(clip.kind);
    case PlainTextRole: {
        if (!clip.plainText) {
            return QString();
        }
        if (TextHelpers::hasMoreCharactersThan(*clip.plainText, kPlainTextCharacterLimit)) {
            return TextHelpers::prefixCharacters(*clip.plainText, kPlainTextCharacterLimit);
        }
        return *clip.plainText;
    }
    case ShortcutIndexRole:
        return i < kShortcutRows ? QVariant(i + 1) : QVariant();
    case IsSelectedRole:
        return decorationFor(i).isSelected;
    case IsCurrentRow:
        return decorationFor(i).isCurrent;
    case StackIndexRole: {
        const int stackIndex = decorationFor(i).stackIndex;
        return stackIndex > 0 ? QVariant(stackIndex) : QVariant();
    }
    case IsNewRole:
        return decorationFor(i).isNew;
    case IsPinnedRole:
        return clip.isPinned;
    case IsBoardRowRole:
        return row.isBoardRow();
    case BadgeNameRole:
        return row.badge ? QVariant(row.badge->name) : QVariant();
    case BadgeColorRole:
        return row.badge ? QVariant(row.badge->colorHex) : QVariant();
    case BadgeSymbolRole:
        return row.badge ? optionalValue(row.badge->symbolName) : QVariant();
    case SourceAppNameRole:
        return optionalValue(clip.sourceAppName);
    case SourceAppBundleIDRole:
        return optionalValue(clip.sourceAppBundleID);
    case CreatedAtRole:
        return clip.createdAt;
    case ExpiresAtRole:
        return optionalValue(clip.expiresAt);
    case LastUsedAtRole:
        return optionalValue(row.lastUsedAt);
    case HasThumbnailRole:
        return clip.thumbnailData.has_value() && !clip.thumbnailData->isEmpty();
    case SectionHeaderRole:
        // The first m_recentCount rows are the recent ones: with 3, row 0 carries the first header
        // and row 3 the second. When the recent rows fill the list, the second header does not
        // appear.
        if (m_recentCount >= 1 && i == 0) {
            return localized(QStringLiteral("Zuletzt verwendet"));
        }
        if (m_recentCount >= 1 && i == m_recentCount) {
            return localized(QStringLiteral("Alle"));
        }
        return QString();
    case AgeRole:
        // Uses m_ageNow and not the clock, so an age stays put until setAgeNow() or tickAges()
        // moves the time.
        return RelativeAge::format(
            clip.createdAt, m_ageNow, AppLanguages::localeIdentifier(AppLanguages::current()));
    default:
        return {};
    }
}

namespace {

bool sameIDs(const QList<DisplayItem>& a, qsizetype aFrom, const QList<DisplayItem>& b,
             qsizetype bFrom, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        if (a[aFrom + i].id != b[bFrom + i].id) {
            return false;
        }
    }
    return true;
}

}  // namespace

void PanelListModel::setRows(const QList<DisplayItem>& rows, int recentCount) {
    const qsizetype before = m_rows.size();
    // A changed recentCount moves the section headers, and an empty list has no first row to look
    // for, so both cases go to the reset at the end.
    if (recentCount == m_recentCount && !m_rows.isEmpty() && !rows.isEmpty()) {
        // The usual reload lists what was listed, perhaps below new clips at the top and with
        // the oldest cut off at the end. Such a change is published row by row, so that a view
        // keeps the delegates of the rows it already shows.
        const qsizetype added = DisplayItems::indexOf(rows, m_rows.first().id);
        // Counts the old rows that survive: [c, b, a] becoming [d, c, b] gives added = 1 and kept
        // = min(3, 3 - 1) = 2. Once the old first row is found, kept is at least 1.
        const qsizetype kept = added < 0 ? 0 : std::min(before, rows.size() - added);
        // New rows on top are taken this way only without recent rows: they would shift the rows
        // under the section headers, and moved rows are announced for the shortcut role alone.
        if (added >= 0 && (added == 0 || recentCount == 0) &&
            sameIDs(rows, added, m_rows, 0, kept)) {
            // The tail goes before the new rows come in, while the row numbers are still those of
            // the old list.
            if (kept < before) {
                beginRemoveRows({}, int(kept), int(before - 1));
                m_rows.resize(kept);
                endRemoveRows();
            }
            if (added > 0) {
                beginInsertRows({}, 0, int(added - 1));
                QList<DisplayItem> next = rows.mid(0, added);
                next += m_rows;
                m_rows = std::move(next);
                endInsertRows();
            }
            // The same ids do not mean the same contents. A row that differs is announced without
            // a role list, which tells the view that all roles may have changed.
            for (qsizetype i = added; i < added + kept; ++i) {
                if (!(m_rows[i] == rows[i])) {
                    m_rows[i] = rows[i];
                    emit dataChanged(index(int(i)), index(int(i)));
                }
            }
            if (added > 0) {
                // The shortcut numbers follow the position.
                const int last =
                    int(std::min<qsizetype>(added + kShortcutRows, m_rows.size())) - 1;
                // The old rows that had a shortcut number now start at `added`, and each has a
                // higher number or none. The rows inserted above them are new to the view and need
                // no signal.
                if (last >= added) {
                    emit dataChanged(index(int(added)), index(last), {ShortcutIndexRole});
                }
            }
            if (rows.size() > added + kept) {
                beginInsertRows({}, int(added + kept), int(rows.size() - 1));
                m_rows = rows;
                endInsertRows();
            }
            if (m_rows.size() != before) {
                emit countChanged();
            }
            return;
        }
        // Other rows (a new search, another filter): the rows both lists have are announced
        // as changed, the rest as removed or inserted, so that a view binds the row views it
        // has instead of destroying and building every one again.
        const qsizetype common = std::min(before, rows.size());
        if (common < before) {
            beginRemoveRows({}, int(common), int(before - 1));
            m_rows.resize(common);
            endRemoveRows();
        }
        std::copy(rows.begin(), rows.begin() + common, m_rows.begin());
        emit dataChanged(index(0), index(int(common - 1)));
        if (common < rows.size()) {
            beginInsertRows({}, int(common), int(rows.size() - 1));
            m_rows = rows;
            endInsertRows();
        }
        if (m_rows.size() != before) {
            emit countChanged();
        }
        emit rowsReplaced();
        return;
    }
    beginResetModel();
    m_rows = rows;
    m_recentCount = recentCount;
    endResetModel();
    if (m_rows.size() != before) {
        emit countChanged();
    }
}

void PanelListModel::swapRows(int first, int second) {
    if (first == second || first < 0 || second < 0 || first >= m_rows.size() ||
        second >= m_rows.size()) {
        return;
    }
    const int low = std::min(first, second);
    const int high = std::max(first, second);
    // Moving the lower row below the higher one and the higher one up is one swap for
    // neighbours; other pairs are swapped by two moves.
    beginMoveRows({}, low, low, {}, high + 1);
    // QList::move() takes the final position, whereas beginMoveRows() names the row to land in
    // front of, hence high here and high + 1 there.
    m_rows.move(low, high);
    endMoveRows();
    if (high - low > 1) {
        // After the first move the former high row sits at high - 1. Swapping 0 and 2 in [a, b, c]
        // first gives [b, c, a]; then c goes from 1 to 0, which gives [c, b, a].
        beginMoveRows({}, high - 1, high - 1, {}, low);
        m_rows.move(high - 1, low);
        endMoveRows();
    }
    // Shortcut numbers and section headers follow the position.
    emit dataChanged(index(low), index(high));
}

void PanelListModel::setDecorations(const std::optional<QString>& selectedID,
                                    const QStringList& multiSelectedIDs,
                                    const QStringList& stackIDs, qint64 newSinceID,
                                    const QSet<qint64>& restoredIDs) {
    // Taken before the fields change, so that each row can be compared with its new state.
    // Removing the first of three stack marks renumbers the other two, and the comparison finds
    // all three rows.
    QList<Decoration> before;
    before.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        before.append(decorationFor(i));
    }
    m_selectedID = selectedID;
    m_multiSelected = QSet<QString>(multiSelectedIDs.cbegin(), multiSelectedIDs.cend());
    m_stackIDs = stackIDs;
    m_newSinceID = newSinceID;
    m_restoredIDs = restoredIDs;
    static const QList<int> roles = {IsSelectedRole, IsCurrentRow, StackIndexRole, IsNewRole};
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!(decorationFor(i) == before[i])) {
            emit dataChanged(index(i), index(i), roles);
        }
    }
}

void PanelListModel::setAgeNow(const QDateTime& now) {
    m_ageNow = now;
    if (!m_rows.isEmpty()) {
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {AgeRole});
    }
}

// Announces the age only for the rows last reported by setVisibleRows(), or for the whole list
// when none were reported. The others need no signal to be right later: data() uses the new time
// whenever they are read.
void PanelListModel::tickAges(const QDateTime& now) {
    m_ageNow = now;
    const int count = int(m_rows.size());
    int first = 0;
    int last = count - 1;
    if (m_visibleRows) {
        // The reported range can be older than the rows, so it is cut to the list. An empty list
        // gives last = -1 and no signal.
        first = std::max(m_visibleRows->first, 0);
        last = std::min(m_visibleRows->second, count - 1);
    }
    if (first <= last) {
        emit dataChanged(index(first), index(last), {AgeRole});
    }
}

void PanelListModel::setVisibleRows(int first, int last) {
    m_visibleRows = std::pair{first, last};
}

int PanelListModel::indexOfRow(const QString& rowID) const {
    return int(DisplayItems::indexOf(m_rows, rowID));
}

QString PanelListModel::rowIDAt(int index) const {
    // An index outside the list gives a null string.
    return index >= 0 && index < m_rows.size() ? m_rows[index].id : QString();
}
