#pragma once

#include "DisplayItem.h"
#include "PanelChipLook.h"

#include <MenuModel.h>

#include <Board.h>
#include <Scheduler.h>
#include <SmartCollection.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <optional>
#include <vector>

class PanelBoardChipModel;
class PanelModel;

// The chip bar of the panel: the work-context chip (only with board groups), the history
// chip, one chip per board of the work context, the new-board button and, only with saved
// searches, a separator and one chip per saved search. It decides every chip's look, the
// menus of the chips (as entry lists the views draw and tests read), the short pulse of a
// board chip, and dragging board chips and dropping rows on them.
//
// Dragging: a board chip that is dragged over another one takes its place at once (nothing is
// stored then); the order on screen is stored when the drag ends, wherever that is: dropped on
// a board chip (handleBoardChipDrop() with "board:<id>") or anywhere else (boardDragFinished()).
// Text dropped on a chip is read line by line as row ids; the rows of the list it names are
// filed on that board.
//
// Main thread only. The model and scheduler are not owned and must outlive the bar.
class PanelChipBar : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("PanelBoardChipModel.h")
    // {shown, active, symbol, title, tooltip}
    Q_PROPERTY(QVariantMap contextChip READ contextChipValue NOTIFY changed)
    // {selected, symbol, title}
    Q_PROPERTY(QVariantMap historyChip READ historyChipValue NOTIFY changed)
    Q_PROPERTY(PanelBoardChipModel* boardChips READ boardChipModel CONSTANT)
    Q_PROPERTY(bool showsSavedSearches READ showsSavedSearches NOTIFY changed)
    // Maps {id, title, active, symbol, tooltip}, in stored order.
    Q_PROPERTY(QVariantList collectionChips READ collectionChipsValue NOTIFY changed)
    Q_PROPERTY(bool boardDragActive READ boardDragActive NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kPulseDuration{300};
    static inline const QString kBoardPayloadPrefix = QStringLiteral("board:");

    PanelChipBar(PanelModel& model, Scheduler& scheduler, QObject* parent = nullptr);
    ~PanelChipBar() override;

    // Every chip, left to right.
    QList<PanelChipLook> chips() const;
    // The keys of chips(), for tests and logs.
    QStringList chipKeys() const;
    PanelChipLook boardChip(const Board& board) const;

    // --- Pulse ---------------------------------------------------------------------------
    // The board's chip grows for kPulseDuration; the end is unconditional, so a second pulse
    // within that time is ended by the first one's.
    void pulseBoard(std::optional<qint64> boardID);
    std::optional<qint64> pulsingBoardID() const { return m_pulsingBoardID; }

    // --- Drag and drop -------------------------------------------------------------------
    std::optional<qint64> draggingBoardID() const { return m_draggingBoardID; }
    std::optional<qint64> dropTargetBoardID() const { return m_dropTargetBoardID; }
    bool boardDragActive() const { return m_draggingBoardID.has_value(); }
    // A board chip starts being dragged; returns what the drag carries: "board:<id>".
    Q_INVOKABLE QString beginBoardDrag(qint64 boardID);
    // A drag entered (true) or left (false) the chip of `boardID`: during a board drag the
    // dragged chip takes this one's place; any other drag highlights the chip.
    Q_INVOKABLE void boardChipTargeted(bool targeted, qint64 boardID);
    // Moves the dragged board to the target's place among all boards (not stored).
    void moveBoardChip(qint64 draggedID, qint64 targetID);
    void setChipDropTarget(qint64 boardID, bool targeted);
    // Texts dropped on the chip of `boardID`. Returns whether something was stored or filed.
    Q_INVOKABLE bool handleBoardChipDrop(const QStringList& texts, qint64 boardID);
    // The drag of a board chip ended (dropped anywhere or given up): stores the order on
    // screen unless a drop on a chip did already, and clears the drag state.
    Q_INVOKABLE void boardDragFinished();
    void clearBoardDragState();

    // --- Menus ---------------------------------------------------------------------------
    // "Bearbeiten …", "Löschen".
    std::vector<MenuRow> boardChipMenu(const Board& board) const;
    // The inline picker "Kontext": "Alle Boards", then one entry per group; the active checked.
    std::vector<MenuRow> contextPickerMenu() const;
    // "Umbenennen …", "Löschen".
    std::vector<MenuRow> collectionChipMenu(const SmartCollection& collection) const;
    // The same lists for the views: maps {kind, text, symbol, checkable, checked, destructive,
    // payload}; `kind` is "action", "section" or "separator".
    Q_INVOKABLE QVariantList boardChipMenuEntries(qint64 boardID) const;
    Q_INVOKABLE QVariantList contextMenuEntries() const;
    Q_INVOKABLE QVariantList collectionMenuEntries(const QString& collectionID) const;
    // Runs the entry whose payload this is.
    Q_INVOKABLE void runMenuEntry(const QVariant& payload);
    static QVariantList toVariant(const std::vector<MenuRow>& rows);

    // --- Clicks --------------------------------------------------------------------------
    Q_INVOKABLE void selectHistory();
    Q_INVOKABLE void selectBoard(qint64 boardID);
    // The new-board button: the board editor for a new board, with no rows to file.
    Q_INVOKABLE void newBoard();
    Q_INVOKABLE void applyCollection(const QString& collectionID);
    // "Bearbeiten …": a locked board is unlocked first (a refusal does nothing).
    void editBoard(const Board& board);
    // "Löschen": a locked board is unlocked first (a refusal does nothing).
    void requestBoardDeletion(const Board& board);

    PanelBoardChipModel* boardChipModel() const { return m_boardChips; }
    QVariantMap contextChipValue() const;
    QVariantMap historyChipValue() const;
    bool showsSavedSearches() const;
    QVariantList collectionChipsValue() const;

    // Recomputes the looks; the model calls it when what they read has changed.
    void refresh();

signals:
    void changed();

private:
    std::optional<Board> boardByID(qint64 boardID) const;
    std::optional<SmartCollection> collectionByID(const QString& id) const;
    void storeBoardOrder();


    PanelModel& m_model;
    Scheduler& m_scheduler;
    PanelBoardChipModel* m_boardChips;
    std::optional<qint64> m_pulsingBoardID;
    std::optional<qint64> m_draggingBoardID;
    std::optional<qint64> m_dropTargetBoardID;
};
