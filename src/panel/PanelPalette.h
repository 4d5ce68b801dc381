#pragma once

#include "CommandPaletteModel.h"
#include "DisplayItem.h"

#include <PaletteAction.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class AppEnvironment;
class PanelModel;

// The panel's side of the command palette. While the panel's overlay is the palette it holds
// one CommandPaletteModel over the list made for that opening: the multi-selection rows, then
// the builder's rows for the panel's action target, then the work-context rows. The list is
// made when the palette opens and made again only when what it was made from changes (the
// target item, the marked rows, the shown board, the work context and the board groups, the
// AI provider); other redraws and reloads keep it.
//
// What an action answers is carried out here:
//   pasteText T  the palette closes, the search field is focused, T is pasted as a new
//                plain-text clip; the panel hides
//   draft T      the palette is replaced by the draft of T (the edit window before pasting)
//   done toast   the palette closes, the search field is focused, the toast (if any) shows,
//                the rows reload keeping the selection; a failed action's toast is a failure
//   none         the search field is focused when no overlay is left; an overlay the action
//                opened (or the palette itself) stays
//
// Main thread only. Made and owned by the panel model; the environment outlives it.
class PanelPalette : public QObject {
    Q_OBJECT

public:
    PanelPalette(PanelModel& model, AppEnvironment& environment, QObject* parent = nullptr);
    ~PanelPalette() override;

    // The open palette's model; null while the palette is closed.
    CommandPaletteModel* palette() const { return m_palette; }

    // The three rows for two or more marked rows ("multi-stack", "multi-stack-reversed",
    // "multi-join"), none for fewer.
    std::vector<PaletteAction> multiSelectionPaletteActions();
    // One "context-<id>" row per board group but the active work context's, then
    // "context-off" while a context is active; none without groups.
    std::vector<PaletteAction> contextPaletteActions();
    // The whole list of an opening, in order.
    std::vector<PaletteAction> paletteActions();
    // Carries out what a performed action answered.
    void handlePaletteResult(const std::optional<PaletteAction::Result>& result);

    // How many times the list was made since the panel model exists (for tests).
    int buildCount() const { return m_buildCount; }

signals:
    // The palette opened, closed, or its model was replaced.
    void paletteChanged();

private:
    // What the list is made from, compared to tell whether it must be made again.
    struct Inputs {
        std::optional<QString> targetID;
        std::optional<QString> targetText;
        QStringList marked;
        QString sectionKey;
        std::optional<qint64> context;
        QList<std::pair<qint64, QString>> groups;
        int provider = 0;
        bool operator==(const Inputs& other) const = default;
    };

    Inputs currentInputs() const;
    void overlayDidChange();
    void inputsMayHaveChanged();
    void rebuild();

    PanelModel& m_model;
    AppEnvironment& m_env;
    QPointer<CommandPaletteModel> m_palette;
    Inputs m_builtFrom;
    int m_buildCount = 0;
};
