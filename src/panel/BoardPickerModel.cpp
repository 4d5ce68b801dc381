/*
 * Narrows the given boards by the filter, keeps the highlighted index and turns keys or a direct
 * activation into select or create. Nothing derived is stored: rows(), createIndex() and
 * activate() each call filteredBoards() again, so they agree on which index means which board. The
 * order of the boards is taken as given, and the divider relies on the context's boards standing
 * first.
 */
#include "BoardPickerModel.h"

#include "ColorFromHex.h"

#include <AppLanguage.h>
#include <TextHelpers.h>

namespace {

const QString kID = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kColorHex = QStringLiteral("colorHex");

}  // namespace

BoardPickerModel::BoardPickerModel(QObject* parent) : QObject(parent) {
    // The rows depend on the boards, the context IDs and the filter. Chaining the signals here
    // spares the setters a second emit; setContextBoardIDs() emits boardsChanged for the same
    // reason.
    connect(this, &BoardPickerModel::boardsChanged, this, &BoardPickerModel::rowsChanged);
    connect(this, &BoardPickerModel::filterChanged, this, &BoardPickerModel::rowsChanged);
}

void BoardPickerModel::setBoards(const QVariantList& boards) {
    if (boards != m_boards) {
        m_boards = boards;
        emit boardsChanged();
    }
}

void BoardPickerModel::setContextBoardIDs(const QVariantList& ids) {
    if (ids != m_contextBoardIDs) {
        m_contextBoardIDs = ids;
        emit boardsChanged();
    }
}

void BoardPickerModel::setIsMove(bool isMove) {
    if (isMove != m_isMove) {
        m_isMove = isMove;
        emit isMoveChanged();
    }
}

void BoardPickerModel::setFilter(const QString& filter) {
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    emit filterChanged();
    // Reset after the filter is in place, because the old index would now point at a different
    // board or past the create row.
    setSelectedIndex(0);
}

void BoardPickerModel::setSelectedIndex(int index) {
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        emit selectedIndexChanged();
    }
}

QVariantList BoardPickerModel::filteredBoards() const {
    if (m_filter.isEmpty()) {
        return m_boards;
    }
    QVariantList result;
    for (const QVariant& board : m_boards) {
        if (board.toMap().value(kName).toString().contains(m_filter, Qt::CaseInsensitive)) {
            result.append(board);
        }
    }
    return result;
}

bool BoardPickerModel::isContextBoard(const QVariantMap& board) const {
    // A board that was never stored counts as id -1.
    const QVariant id = board.value(kID);
    const qint64 value = id.isValid() && !id.isNull() ? id.toLongLong() : -1;
    for (const QVariant& contextID : m_contextBoardIDs) {
        if (contextID.toLongLong() == value) {
            return true;
        }
    }
    return false;
}

QVariantList BoardPickerModel::rows() const {
    const QVariantList boards = filteredBoards();
    QVariantList rows;
    bool previousInContext = false;
    for (qsizetype i = 0; i < boards.size(); ++i) {
        QVariantMap row = boards[i].toMap();
        const bool inContext = !m_contextBoardIDs.isEmpty() && isContextBoard(row);
        // Marks the step from inside the context to outside, judged on the filtered rows. With A
        // and B inside and C and D outside, only C gets it; when the filter hides A and B, no row
        // does.
        row.insert(QStringLiteral("dividerBefore"), i > 0 && previousInContext && !inContext);
        const std::optional<QColor> colour = colorFromHex(row.value(kColorHex).toString());
        row.insert(QStringLiteral("dotColor"),
                   colour ? colour->name(QColor::HexArgb) : QString());
        rows.append(row);
        previousInContext = inContext;
    }
    return rows;
}

QString BoardPickerModel::createLabel() const {
    if (m_filter.isEmpty()) {
        return localized(QStringLiteral("Neues Board …"));
    }
    // The placeholder is filled after localized(), so the lookup text does not depend on what was
    // typed.
    return localized(QStringLiteral("Neues Board „%@“ anlegen"))
        .replace(QStringLiteral("%@"), m_filter);
}

QString BoardPickerModel::placeholder() const {
    return localized(m_isMove ? QStringLiteral("Verschieben nach …")
                              : QStringLiteral("Speichern in …"));
}

// With three matches createIndex() is 3: Down goes from 2 to 3 and then stays there. With no match
// it is 0, so Return reports the create row.
bool BoardPickerModel::handleKey(int key) {
    switch (key) {
    case Qt::Key_Down:
        setSelectedIndex(std::min(m_selectedIndex + 1, createIndex()));
        return true;
    case Qt::Key_Up:
        setSelectedIndex(std::max(m_selectedIndex - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate(m_selectedIndex);
        return true;
    default:
        return false;
    }
}

// Matches against the filter as it is now, so the index must come from the current rows. Creating
// trims the name, although the filter itself matches untrimmed.
void BoardPickerModel::activate(int index) {
    const QVariantList boards = filteredBoards();
    if (index >= 0 && index < boards.size()) {
        emit select(boards[index].toMap());
    } else {
        emit create(TextHelpers::trimmingSpacesAndTabs(m_filter));
    }
}
