/*
 * Builds the command palette's action list, keeps it current while the palette is open and carries
 * out what a chosen action answers. Overlay changes create or drop the palette model; other
 * signals from the panel model, the environment and the AI service lead to a comparison of inputs,
 * and only a difference rebuilds the list. Actions work on the panel model through a captured
 * pointer, so they must not outlive it.
 */
#include "PanelPalette.h"

#include "CommandPaletteModel.h"
#include "PaletteActionBuilder.h"
#include "PanelItemActions.h"
#include "PanelModel.h"
#include "PanelOverlay.h"

#include <AIService.h>
#include <AppEnvironment.h>
#include <PaletteVocabulary.h>

PanelPalette::PanelPalette(PanelModel& model, AppEnvironment& environment, QObject* parent)
    : QObject(parent), m_model(model), m_env(environment) {
    connect(&m_model, &PanelModel::overlayChanged, this, &PanelPalette::overlayDidChange);
    // These signals also fire when nothing the list depends on has changed. They share one slot
    // that compares inputs first, so a needless signal costs a comparison and not a new list.
    connect(&m_model, &PanelModel::selectionChanged, this, &PanelPalette::inputsMayHaveChanged);
    connect(&m_model, &PanelModel::listChanged, this, &PanelPalette::inputsMayHaveChanged);
    connect(&m_model, &PanelModel::boardsChanged, this, &PanelPalette::inputsMayHaveChanged);
    connect(&m_model, &PanelModel::searchStateChanged, this,
            &PanelPalette::inputsMayHaveChanged);
    connect(&m_env, &AppEnvironment::activeContextGroupIDChanged, this,
            &PanelPalette::inputsMayHaveChanged);
    connect(&m_env.aiService(), &AIService::providerChanged, this,
            &PanelPalette::inputsMayHaveChanged);
}

PanelPalette::~PanelPalette() = default;

std::vector<PaletteAction> PanelPalette::multiSelectionPaletteActions() {
    const qsizetype marked = m_model.multiSelectedIDs().size();
    if (marked < 2) {
        return {};
    }
    // The rows are copied into the actions, so each acts on the selection as it was when the list
    // was made. A changed marking is part of the compared inputs and brings a new list with new
    // copies.
    const QList<DisplayItem> rows = m_model.selectedItems();
    PanelModel* model = &m_model;
    return {
        PaletteVocabulary::action(
            QStringLiteral("multi-stack"),
            PaletteVocabulary::title(u"multi-stack", qint64(marked)),
            [model, rows]() -> std::optional<PaletteAction::Result> {
                model->actions().startPasteStack(rows, false);
                return std::nullopt;
            }),
        PaletteVocabulary::action(
            QStringLiteral("multi-stack-reversed"),
            PaletteVocabulary::title(u"multi-stack-reversed"),
            [model, rows]() -> std::optional<PaletteAction::Result> {
                model->actions().startPasteStack(rows, true);
                return std::nullopt;
            }),
        PaletteVocabulary::action(
            QStringLiteral("multi-join"), PaletteVocabulary::title(u"multi-join", qint64(marked)),
            [model, rows]() -> std::optional<PaletteAction::Result> {
                // Replaces the palette with the join card. Answering nothing afterwards matters: a
                // done result would close the overlay again, and with it the card just opened.
                model->setOverlay(PanelOverlay{PanelOverlay::JoinPaste{rows}});
                return std::nullopt;
            }),
    };
}

std::vector<PaletteAction> PanelPalette::contextPaletteActions() {
    std::vector<PaletteAction> actions;
    const QList<BoardGroup>& groups = m_model.groups();
    if (groups.isEmpty()) {
        return actions;
    }
    const std::optional<qint64> active = m_env.activeContextGroupID();
    PanelModel* model = &m_model;
    for (const BoardGroup& group : groups) {
        // A group without an id cannot be switched to, and the active one is left through
        // "context-off" instead. With groups 3 and 5 and 5 active, the list holds a row for 3 and
        // then "context-off".
        if (!group.id || group.id == active) {
            continue;
        }
        const QString id = PaletteVocabulary::kContextPrefix.toString() + QString::number(*group.id);
        actions.push_back(PaletteVocabulary::action(
            id, PaletteVocabulary::title(id, group.name),
            [model, groupID = *group.id]() -> std::optional<PaletteAction::Result> {
                model->toggleWorkContext(groupID);
                return PaletteAction::Result::done();
            }));
    }
    if (active) {
        actions.push_back(PaletteVocabulary::action(
            QStringLiteral("context-off"), PaletteVocabulary::title(u"context-off"),
            [model]() -> std::optional<PaletteAction::Result> {
                model->toggleWorkContext(std::nullopt);
                return PaletteAction::Result::done();
            }));
    }
    return actions;
}

std::vector<PaletteAction> PanelPalette::paletteActions() {
    std::vector<PaletteAction> actions = multiSelectionPaletteActions();
    PanelModel* model = &m_model;
    // Unlike the multi-selection rows, this reads the selection when the action runs, not when the
    // list is built. An empty selection opens no picker.
    const auto onSaveToBoard = [model] {
        const QList<DisplayItem> rows = model->selectedItems();
        if (!rows.isEmpty()) {
            model->setOverlay(PanelOverlay{PanelOverlay::BoardPicker{rows}});
        }
    };
    // Stays an empty function unless the shown section is a board, because the snippet editor is
    // opened with the id of the board it belongs to.
    PaletteActionBuilder::NewSnippet onNewSnippet;
    if (const std::optional<qint64> boardID = m_model.section().boardID) {
        onNewSnippet = [model, boardID = *boardID] {
            model->setOverlay(PanelOverlay{PanelOverlay::SnippetEditor{boardID, std::nullopt}});
        };
    }
    const auto onAITask = [model](const QString& title, const QString& instruction,
                                  const QString& source) {
        model->setOverlay(PanelOverlay{PanelOverlay::AITask{title, instruction, source}});
    };
    const auto onReply = [model](const QString& source) {
        model->setOverlay(PanelOverlay{PanelOverlay::ReplyComposer{source}});
    };
    std::vector<PaletteAction> built = PaletteActionBuilder::buildPaletteActions(
        m_model.actionTargetItem(), m_env, onSaveToBoard, onNewSnippet, onAITask, onReply);
    actions.insert(actions.end(), std::make_move_iterator(built.begin()),
                   std::make_move_iterator(built.end()));
    std::vector<PaletteAction> contexts = contextPaletteActions();
    actions.insert(actions.end(), std::make_move_iterator(contexts.begin()),
                   std::make_move_iterator(contexts.end()));
    return actions;
}

void PanelPalette::handlePaletteResult(const std::optional<PaletteAction::Result>& result) {
    // The action may have opened a card of its own or left the palette open. The search field gets
    // the focus only when no overlay remains, so that an open card keeps the keyboard.
    if (!result) {
        if (!m_model.overlay()) {
            m_model.setSearchFocused(true);
        }
        return;
    }
    switch (result->kind) {
    case PaletteAction::Result::Kind::pasteText:
        m_model.closeAndPasteText(result->text);
        break;
    case PaletteAction::Result::Kind::draft:
        m_model.openTextOverlay(result->text, QStringLiteral("draft"));
        break;
    case PaletteAction::Result::Kind::done:
        // Closing comes before the reload: once the overlay change has dropped the palette,
        // signals from the reload find no palette and build no list for it.
        m_model.closeOverlay();
        if (result->toast) {
            m_model.showToast(*result->toast, result->failed ? PanelToast::Kind::failure
                                                             : PanelToast::Kind::success);
        }
        m_model.reload(true);
        break;
    }
}

PanelPalette::Inputs PanelPalette::currentInputs() const {
    Inputs inputs;
    if (const std::optional<DisplayItem> target = m_model.actionTargetItem()) {
        inputs.targetID = target->id;
        // The text is compared as well as the id, so editing the target in place also renews the
        // actions made from it.
        inputs.targetText = target->clip.plainText;
    }
    inputs.marked = m_model.multiSelectedIDs();
    inputs.sectionKey = m_model.sectionKey();
    inputs.context = m_env.activeContextGroupID();
    for (const BoardGroup& group : m_model.groups()) {
        // A group without an id still takes part, under -1. The name is included because it
        // appears in the row's title, so a rename must lead to a rebuild.
        inputs.groups.append({group.id.value_or(-1), group.name});
    }
    inputs.provider = int(m_env.aiService().provider());
    return inputs;
}

// Acts only when the palette opens or closes. A further overlay change while it is already open
// keeps the existing model and its list.
void PanelPalette::overlayDidChange() {
    const bool open = m_model.overlay() && m_model.overlay()->as<PanelOverlay::CommandPalette>();
    if (open && !m_palette) {
        m_palette = new CommandPaletteModel(m_env.settings(), this);
        m_palette->setResultHandler(
            [this](std::optional<PaletteAction::Result> result) { handlePaletteResult(result); });
        rebuild();
        emit paletteChanged();
    } else if (!open && m_palette) {
        // Not at once: the palette may be closing from inside one of its own rows.
        m_palette->deleteLater();
        // Deletion is deferred, so the pointer would still lead to the old model for a while.
        // Clearing it before the signal lets listeners see the palette as closed.
        m_palette = nullptr;
        emit paletteChanged();
    }
}

void PanelPalette::inputsMayHaveChanged() {
    if (m_palette && currentInputs() != m_builtFrom) {
        rebuild();
    }
}

// Needs an open palette; both callers make sure of it. The inputs are recorded before the actions
// are built, so a change signal arriving during the build compares equal unless something really
// changed.
void PanelPalette::rebuild() {
    m_builtFrom = currentInputs();
    ++m_buildCount;
    m_palette->setActions(paletteActions());
}
