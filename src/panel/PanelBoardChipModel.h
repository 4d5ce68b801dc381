#pragma once

#include "PanelChipLook.h"

#include <QAbstractListModel>
#include <QList>

// The board chips of the chip bar as a list model. A new list with the same boards in another
// order arrives as row moves, so the views keep the chips they have (a chip being dragged
// stays alive while the others make room); other changes of the set reset the model.
//
// Main thread only.
class PanelBoardChipModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        BoardIDRole = Qt::UserRole + 1,
        TitleRole,
        MarkRole,     // "icon" (the symbol), "dot" or "none"
        SymbolRole,
        ColorRole,    // the mark's colour, or null
        SelectedRole,
        CountRole,    // null when no count is shown
        ScaleRole,
        ChipOpacityRole,
        OutlinedRole,
        LockedRole,
    };

    explicit PanelBoardChipModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PanelChipLook>& chips() const { return m_chips; }
    void setChips(const QList<PanelChipLook>& chips);

private:
    QList<PanelChipLook> m_chips;
};
