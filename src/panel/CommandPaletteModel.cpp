/*
 * Builds the palette's visible rows from the action list, the filter and the submenu that is open,
 * and runs the chosen row. m_pushed holds a copy of the action whose children are shown, or
 * nothing at the top level. refresh() is the one place that rebuilds m_visible and
 * m_frequentCount, so whatever changes the actions, the filter or the level has to call it before
 * indexes are used again. performAt() either changes the level or records the use, runs the action
 * and passes its result to m_onResult.
 */
#include "CommandPaletteModel.h"

#include <AppLanguage.h>
#include <PaletteActionCatalog.h>
#include <SettingsStore.h>

#include <QVariantMap>
#include <Qt>

namespace {

// Left out of the search over the top level; it still shows in the unfiltered list.
const QString kRecentTranslationID = QStringLiteral("ai-translate-recent");

// White space that is not a line break: tabs and the space separators.
bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start))) ++start;
    while (end > start && isBlank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace

CommandPaletteModel::CommandPaletteModel(SettingsStore& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {}

// Carries no children and nothing to run: performAt() recognises it by its id and returns before
// it would run a row.
PaletteAction CommandPaletteModel::backAction() {
    PaletteAction back;
    back.id = kBackID;
    back.title = localized(QStringLiteral("Zurück"));
    back.symbol = QStringLiteral("chevron.left");
    return back;
}

// An open submenu is looked up again by id, so its children come from the new list. If that action
// is gone or has no children left, the palette falls back to the top level with an empty filter
// and the first row highlighted.
void CommandPaletteModel::setActions(std::vector<PaletteAction> actions) {
    m_actions = std::move(actions);
    if (m_pushed) {
        std::optional<PaletteAction> still;
        for (const PaletteAction& action : m_actions) {
            if (action.id == m_pushed->id && action.hasChildren()) {
                still = action;
                break;
            }
        }
        if (still) {
            m_pushed = std::move(still);
        } else {
            m_pushed.reset();
            m_filter.clear();
            m_selectedIndex = 0;
            emit filterChanged();
            emit selectedIndexChanged();
        }
    }
    refresh();
}

void CommandPaletteModel::setFilter(const QString& filter) {
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    emit filterChanged();
    // The rows are rebuilt before the highlight moves, so listeners to the index already see the
    // new list.
    refresh();
    setSelectedIndex(0);
}

void CommandPaletteModel::setSelectedIndex(int index) {
    if (index == m_selectedIndex) {
        return;
    }
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

QString CommandPaletteModel::query() const {
    return trimmedOfBlanks(m_filter).toLower();
}

// The query is in lower case and only the title is lowered to meet it, so keywords match only
// where they are written in lower case.
bool CommandPaletteModel::matchesFilter(const PaletteAction& action) const {
    const QString q = query();
    return action.title.toLower().contains(q) || action.keywords.contains(q);
}

QString CommandPaletteModel::placeholder() const {
    if (m_pushed) {
        // Works on a copy, so the title in m_pushed keeps its ellipsis: "Move …" is shown as
        // "Move".
        return QString(m_pushed->title).remove(QStringLiteral(" …"));
    }
    return localized(QStringLiteral("Aktion suchen …"));
}

// Has three cases. In a submenu the back row comes first, whatever the filter, followed by the
// matching children. A top-level search lists matching children in place of their parent, which
// never appears itself. With an empty query, also when the filter holds only blanks, the frequent
// actions stand above the full list.
void CommandPaletteModel::refresh() {
    const QString q = query();
    std::vector<PaletteAction> visible;
    int frequent = 0;
    if (m_pushed) {
        visible.push_back(backAction());
        for (const PaletteAction& child : *m_pushed->children) {
            if (q.isEmpty() || matchesFilter(child)) visible.push_back(child);
        }
    } else if (!q.isEmpty()) {
        for (const PaletteAction& action : m_actions) {
            if (action.id == kRecentTranslationID) continue;
            if (action.hasChildren()) {
                for (const PaletteAction& child : *action.children) {
                    if (matchesFilter(child)) visible.push_back(child);
                }
            } else if (matchesFilter(action)) {
                visible.push_back(action);
            }
        }
    } else {
        visible = PaletteActionCatalog::frequentPaletteActions(m_actions, m_filter, false,
                                                               m_settings);
        // Counted before the full list is appended: 3 frequent actions and 10 in all give 13 rows,
        // of which the first 3 form the frequent section. Those actions appear a second time
        // below.
        frequent = int(visible.size());
        visible.insert(visible.end(), m_actions.begin(), m_actions.end());
    }
    m_visible = std::move(visible);
    m_frequentCount = frequent;
    emit rowsChanged();
}

bool CommandPaletteModel::handleKey(int key) {
    switch (key) {
    case Qt::Key_Down:
        // The inner max keeps the limit at 0 when there are no rows; without it the index would
        // become -1.
        setSelectedIndex(std::min(m_selectedIndex + 1, std::max(int(m_visible.size()) - 1, 0)));
        return true;
    case Qt::Key_Up:
        setSelectedIndex(std::max(m_selectedIndex - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        performAt(m_selectedIndex);
        return true;
    case Qt::Key_Backspace:
        // Leaves the submenu only once the filter is empty. Until then false is returned, which
        // leaves the key to the caller.
        if (m_filter.isEmpty() && m_pushed) {
            leaveSubmenu();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CommandPaletteModel::performAt(int index) {
    if (index < 0 || index >= int(m_visible.size())) {
        return;
    }
    // A copy: the handler may replace the rows (or end the palette) while the row runs.
    const PaletteAction row = m_visible[size_t(index)];
    if (row.id == kBackID) {
        leaveSubmenu();
        return;
    }
    if (row.hasChildren()) {
        m_pushed = row;
        m_filter.clear();
        emit filterChanged();
        refresh();
        // Set to -1 without a signal so that setSelectedIndex(0) sees a difference and emits even
        // when row 0 was already highlighted; the rows beneath it have changed.
        m_selectedIndex = -1;
        setSelectedIndex(0);
        return;
    }
    // Recorded before the run, so the use counts whatever result run() returns.
    m_settings.recordPaletteUse(row.key());
    const std::optional<PaletteAction::Result> result = row.run();
    if (m_onResult) {
        m_onResult(result);
    }
    // The counts changed: a palette left open shows its frequent section anew.
    refresh();
}

// Drops the submenu's filter as well, so the top level returns with its full list and the first
// row highlighted, not the row the submenu was opened from.
void CommandPaletteModel::leaveSubmenu() {
    m_pushed.reset();
    m_filter.clear();
    emit filterChanged();
    refresh();
    m_selectedIndex = -1;
    setSelectedIndex(0);
}

// Copies only what a row displays. The position in this list is the index performAt() expects, so
// the order must stay that of m_visible.
QVariantList CommandPaletteModel::rowsValue() const {
    QVariantList rows;
    rows.reserve(qsizetype(m_visible.size()));
    for (const PaletteAction& action : m_visible) {
        rows.append(QVariantMap{{QStringLiteral("id"), action.id},
                                {QStringLiteral("title"), action.title},
                                {QStringLiteral("symbol"), action.symbol},
                                {QStringLiteral("hasChildren"), action.hasChildren()},
                                {QStringLiteral("isBack"), action.id == kBackID}});
    }
    return rows;
}
