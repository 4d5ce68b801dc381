#include "LibraryItemListModel.h"

#include "LibraryState.h"

#include <AppLanguage.h>
#include <RelativeAge.h>
#include <TemplateFields.h>

LibraryItemListModel::LibraryItemListModel(LibraryState& state, Clock clock, QObject* parent)
    : QAbstractListModel(parent), m_state(state), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    }
    for (const BoardItem& item : m_state.items()) m_rowIDs.append(item.id.value_or(-1));
    connect(&m_state, &LibraryState::itemsChanged, this, &LibraryItemListModel::resetRows);
    connect(&m_state, &LibraryState::selectedItemIDsChanged, this,
            &LibraryItemListModel::refreshRoles);
    connect(&m_state, &LibraryState::sortModeChanged, this, &LibraryItemListModel::refreshRoles);
}

int LibraryItemListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rowIDs.size());
}

QVariant LibraryItemListModel::data(const QModelIndex& index, int role) const {
    // The state's list and the rows agree except inside the state's change notice.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rowIDs.size() ||
        index.row() >= m_state.items().size()) {
        return {};
    }
    const BoardItem& item = m_state.items()[index.row()];
    switch (role) {
    case ItemIDRole:
        return item.id ? QVariant::fromValue(*item.id) : QVariant();
    case TitleRole:
    case Qt::DisplayRole:
        return item.displayTitle();
    case HasTitleRole:
        return item.title.has_value();
    case SecondLineRole:
        return item.title && item.content.plainText ? *item.content.plainText : QString();
    case KindRole:
        return ClipItemKinds::rawValue(item.content.kind);
    case KindSymbolRole:
        return kindSymbol(item.content.kind);
    case IsTemplateRole:
        return isTemplate(item);
    case IsSelectedRole:
        return m_state.selectedItemIDs().contains(item.id.value_or(-1));
    case ShowsUsageRole:
        return m_state.sortMode() == LibraryState::SortMode::rarelyUsed;
    case UsageTextRole:
        return usageText(item, m_clock());
    case NeverUsedRole:
        return !item.lastUsedAt.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryItemListModel::roleNames() const {
    return {
        {ItemIDRole, "itemID"},
        {TitleRole, "title"},
        {HasTitleRole, "hasTitle"},
        {SecondLineRole, "secondLine"},
        {KindRole, "kind"},
        {KindSymbolRole, "kindSymbol"},
        {IsTemplateRole, "isTemplate"},
        {IsSelectedRole, "isSelected"},
        {ShowsUsageRole, "showsUsage"},
        {UsageTextRole, "usageText"},
        {NeverUsedRole, "neverUsed"},
    };
}

QString LibraryItemListModel::kindSymbol(ClipItemKind kind) {
    switch (kind) {
    case ClipItemKind::text: return QStringLiteral("text.alignleft");
    case ClipItemKind::richText: return QStringLiteral("textformat");
    case ClipItemKind::url: return QStringLiteral("link");
    case ClipItemKind::image: return QStringLiteral("photo");
    case ClipItemKind::file: return QStringLiteral("doc");
    case ClipItemKind::color: return QStringLiteral("paintpalette");
    }
    return QStringLiteral("text.alignleft");
}

bool LibraryItemListModel::isTemplate(const BoardItem& item) {
    if (!item.content.plainText) {
        return false;
    }
    const QString& text = *item.content.plainText;
    if (!TemplateFields::templateFieldNames(text).isEmpty()) {
        return true;
    }
    return text.contains(QLatin1String("{{")) &&
           TemplateFields::genderSwitchPattern().match(text).hasMatch();
}

QString LibraryItemListModel::usageText(const BoardItem& item, const QDateTime& now) {
    if (!item.lastUsedAt) {
        return localized(QStringLiteral("Nie eingefügt"));
    }
    const QString when = RelativeAge::format(
        *item.lastUsedAt, now, AppLanguages::localeIdentifier(AppLanguages::current()),
        RelativeAge::Style::named);
    return localized(QStringLiteral("Zuletzt: %@")).replace(QStringLiteral("%@"), when);
}

void LibraryItemListModel::resetRows() {
    const QList<BoardItem>& next = m_state.items();
    QList<qint64> nextIDs;
    nextIDs.reserve(next.size());
    for (const BoardItem& item : next) nextIDs.append(item.id.value_or(-1));
    // The same rows in the same order (an edit was saved): their roles change, so the view
    // keeps its scroll position and row views.
    if (nextIDs == m_rowIDs) {
        if (!m_rowIDs.isEmpty()) {
            emit dataChanged(index(0), index(int(m_rowIDs.size()) - 1));
        }
        return;
    }
    const bool countChanges = m_rowIDs.size() != nextIDs.size();
    beginResetModel();
    m_rowIDs = nextIDs;
    endResetModel();
    if (countChanges) {
        emit countChanged();
    }
}

void LibraryItemListModel::retranslate() {
    if (!m_rowIDs.isEmpty()) {
        emit dataChanged(index(0), index(int(m_rowIDs.size()) - 1));
    }
}

void LibraryItemListModel::refreshRoles() {
    if (m_rowIDs.isEmpty()) {
        return;
    }
    emit dataChanged(index(0), index(int(m_rowIDs.size()) - 1),
                     {IsSelectedRole, ShowsUsageRole, UsageTextRole});
}
