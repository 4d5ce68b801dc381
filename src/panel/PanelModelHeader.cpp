// The model side of the search header: scope and filter chips, placeholder, saving a search,
// the hidden-hits button, the forgetful-mode label and the list divider.
#include "PanelFilterSymbols.h"
#include "PanelModel.h"

#include "PanelToast.h"

#include <AppEnvironment.h>

#include <SettingsBackend.h>
#include <SettingsStore.h>
#include <TextHelpers.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Catalog texts carry "%@" as their placeholder, not Qt's "%1", so QString::arg() cannot fill
// them. The format is copied first because replace() changes the string in place.
QString filled(const QString& format, const QString& value) {
    QString text = format;
    return text.replace(QStringLiteral("%@"), value);
}

// The counterpart for counts: with "+%lld außerhalb" and 12 it yields "+12 außerhalb". The number
// is written without group separators.
QString filled(const QString& format, qint64 value) {
    QString text = format;
    return text.replace(QStringLiteral("%lld"), QString::number(value));
}

// The ID must be one that removeFilterChip() compares against; with an ID it does not know, the
// chip would be shown but could not be removed.
QVariantMap chip(const QString& id, const QString& title, const QString& symbol) {
    return {{QStringLiteral("chip"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("symbol"), symbol}};
}

// The choices of the forget interval: German label and seconds.
const std::array<std::pair<const char*, double>, 7> kForgetIntervalOptions = {{
    {"30 Sekunden", 30},
    {"1 Minute", 60},
    {"5 Minuten", 300},
    {"30 Minuten", 1800},
    {"1 Stunde", 3600},
    {"8 Stunden", 28800},
    {"1 Tag", 86400},
}};

}  // namespace

void PanelModel::removeFilterChip(const QString& chip) {
    // Each branch clears just its own part of the search, so the other chips and the typed query
    // survive. The shared signal and reload follow at the end.
    if (chip == QLatin1String("historyScope")) {
        m_search.scopeHistoryOnly = false;
    } else if (chip == QLatin1String("boardScope")) {
        m_search.scopeBoardID.reset();
        // The flag records the removal apart from the cleared ID, so a scope the user took away
        // can be told from one that was never set.
        m_search.boardScopeRemoved = true;
    } else if (chip == QLatin1String("kind")) {
        m_search.filters.kind.reset();
    } else if (chip == QLatin1String("app")) {
        m_search.filters.appName.reset();
    } else if (chip == QLatin1String("date")) {
        m_search.filters.date.reset();
    } else if (chip == QLatin1String("allContexts")) {
        // The setter emits the signal and reloads itself; falling through to the end would do both
        // twice.
        setIncludeOtherContexts(false);
        return;
    } else {
        // An unknown ID changed nothing, so neither the signal nor the reload is due.
        return;
    }
    emit searchStateChanged();
    reloadItems(false);
}

void PanelModel::setIncludeOtherContexts(bool include) {
    m_search.includeOtherContexts = include;
    emit searchStateChanged();
    reloadItems(false);
}

QVariantList PanelModel::filterChips() const {
    QVariantList chips;
    // At most one scope chip appears, and the history scope wins over a board.
    if (m_search.scopeHistoryOnly) {
        chips.append(chip(QStringLiteral("historyScope"), localized(QStringLiteral("nur Verlauf")),
                          QStringLiteral("clock.arrow.circlepath")));
    } else if (const std::optional<Board> board = searchScopeBoard()) {
        chips.append(chip(QStringLiteral("boardScope"),
                          filled(localized(QStringLiteral("in: %@")), board->name),
                          board->symbolName.value_or(QStringLiteral("square.grid.2x2"))));
    }
    if (m_search.filters.kind) {
        chips.append(chip(QStringLiteral("kind"), ClipItemKinds::label(*m_search.filters.kind),
                          PanelFilterSymbols::forKind(*m_search.filters.kind)));
    }
    if (m_search.filters.appName) {
        chips.append(chip(QStringLiteral("app"), *m_search.filters.appName, QStringLiteral("app")));
    }
    if (m_search.filters.date) {
        chips.append(chip(QStringLiteral("date"), DateFilters::label(*m_search.filters.date),
                          PanelFilterSymbols::forDate(*m_search.filters.date)));
    }
    // The switch alone is not enough for a chip: without an active context group there are no
    // other contexts to include, and with a query of only spaces and tabs nothing is being
    // searched for.
    if (m_search.includeOtherContexts && m_env.activeContextGroupID() &&
        !TextHelpers::trimmingSpacesAndTabs(m_search.query).isEmpty()) {
        chips.append(chip(QStringLiteral("allContexts"), localized(QStringLiteral("alle Kontexte")),
                          QStringLiteral("folder.badge.plus")));
    }
    return chips;
}

QString PanelModel::searchPlaceholder() const {
    // The board is tested first here, while filterChips() tests the history scope first.
    if (const std::optional<Board> board = searchScopeBoard()) {
        return filled(localized(QStringLiteral("In „%@“ suchen …")), board->name);
    }
    if (m_search.scopeHistoryOnly) {
        return localized(QStringLiteral("Im Verlauf suchen …"));
    }
    return localized(QStringLiteral("Überall suchen … ( / für Befehle)"));
}

bool PanelModel::canSaveSearch() const {
    if (!m_search.hasSomethingToSave()) {
        return false;
    }
    // A collection that already describes this search blocks saving it again. With no collections
    // at all, none_of is true and saving is allowed.
    return std::none_of(m_collections.cbegin(), m_collections.cend(),
                        [this](const SmartCollection& c) {
                            return m_search.matchesCurrentSearch(c);
                        });
}

// This does not consult canSaveSearch(), so the caller has to do that. The collection takes the
// trimmed query, the three filters and the history scope; a board scope is not copied into it.
void PanelModel::saveSearchAsCollection() {
    const QString q = TextHelpers::trimmingSpacesAndTabs(m_search.query);
    SmartCollection collection;
    collection.name = SmartCollection::suggestedName(q, m_search.filters.kind,
                                                     m_search.filters.appName,
                                                     m_search.filters.date);
    collection.query = q;
    if (m_search.filters.kind) {
        collection.kindRaw = ClipItemKinds::rawValue(*m_search.filters.kind);
    }
    collection.appName = m_search.filters.appName;
    if (m_search.filters.date) {
        collection.dateRaw = DateFilters::rawValue(*m_search.filters.date);
    }
    collection.historyOnly = m_search.scopeHistoryOnly;
    // The new entry goes into a copy, so m_collections still matches the stored list when the
    // store refuses.
    QList<SmartCollection> collections = m_collections;
    collections.append(collection);
    // The settings store refuses only a list it cannot encode; then nothing was saved and no
    // confirmation is shown.
    if (!m_env.settings().setSmartCollections(collections)) {
        return;
    }
    m_collections = collections;
    emit boardsChanged();
    emit headerChanged();
    showToast(filled(localized(QStringLiteral("Sammlung gesichert: „%@“")), collection.name));
}

QString PanelModel::hiddenHitsLabel() const {
    return filled(localized(QStringLiteral("+%lld außerhalb")), m_hiddenBoardHitCount);
}

QString PanelModel::hiddenHitsTooltip() const {
    return filled(localized(QStringLiteral("Treffer in Boards außerhalb des Kontexts „%@“ anzeigen")),
                  m_env.activeContextGroupName().value_or(QString()));
}

// The seconds are compared exactly, which is sound for whole numbers such as these. A stored 300
// gives "Vergisst nach 5 Minuten"; 90 matches no option and gives the plain "Vergesslich".
QString PanelModel::forgetModeChipText() const {
    const double seconds = m_env.settings().forgetInterval();
    for (const auto& [label, optionSeconds] : kForgetIntervalOptions) {
        if (optionSeconds == seconds) {
            return filled(localized(QStringLiteral("Vergisst nach %@")),
                          localized(QString::fromUtf8(label)));
        }
    }
    return localized(QStringLiteral("Vergesslich"));
}

void PanelModel::setSearchFocused(bool focused) {
    // Signalling only a real change keeps a view that both reads and writes this property from
    // triggering itself again.
    if (focused != m_searchFocused) {
        m_searchFocused = focused;
        emit searchFocusedChanged();
    }
}

double PanelModel::listFraction() const {
    return m_env.settings().defaults().doubleValue(kListFractionKey, kDefaultListFraction);
}

void PanelModel::dragListDivider(double translationX, double listWidth, double totalWidth) {
    // The width is divided by the total below, so a panel without a width yet is ignored.
    if (totalWidth <= 0) {
        return;
    }
    // The translation counts from the start of the drag, so the width at the first call is kept as
    // the base. Starting at 300 with translations of 10 and then 25, the widths are 310 and 325;
    // adding to the current width would give 335.
    const double base = m_dividerDragBase.value_or(listWidth);
    m_dividerDragBase = base;
    double width = std::max(base + translationX, kMinListWidth);
    // The preview's minimum is applied last, so it wins when the total cannot hold both minimums.
    width = std::min(width, totalWidth - kMinPreviewWidth);
    // A share of the total is stored, not a width, so the split follows the panel's size: 450 of
    // 1000 is kept as 0.45.
    m_env.settings().defaults().setValue(kListFractionKey, width / totalWidth);
    emit listFractionChanged();
}

void PanelModel::endListDividerDrag() {
    // Without this reset the next drag would start from the old base and the divider would jump.
    m_dividerDragBase.reset();
}
