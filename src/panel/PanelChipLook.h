#pragma once

#include <QColor>
#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <optional>

// What one chip of the panel's chip bar shows, as the rules decide it; the views only draw it.
struct PanelChipLook {
    enum class Kind { context, history, board, newBoard, separator, collection };
    // The leading mark: a symbol (`icon`), a filled 7-point dot in `color`, or nothing.
    enum class Mark { none, icon, dot };

    Kind kind = Kind::history;
    QString title;
    Mark mark = Mark::none;
    QString symbol;
    // The symbol's tint or the dot's colour; none draws the symbol in the primary style when
    // selected, else the secondary one (the accent when `accentMark`).
    std::optional<QColor> color;
    bool accentMark = false;
    // Selected (history, board) or active (context, saved search): the accent-tinted capsule.
    bool selected = false;
    // Shown only when at least 1.
    std::optional<qint64> count;
    double scale = 1.0;
    double opacity = 1.0;
    // The accent outline of a drop target.
    bool outlined = false;
    bool locked = false;
    std::optional<qint64> boardID;
    std::optional<QUuid> collectionID;
    QString tooltip;

    // "context", "history", "board:<id>", "newBoard", "separator", "collection:<uuid>".
    QString key() const;

    bool operator==(const PanelChipLook& other) const = default;
};
