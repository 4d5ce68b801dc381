// The model side of the row menu, the item actions, the footer and the empty state.
#include "PanelModel.h"

#include "PanelEmptyState.h"
#include "PanelFooter.h"
#include "PanelItemActions.h"
#include "PanelRowMenu.h"

#include <AppEnvironment.h>
#include <neighbours/OnboardingController.h>
#include <neighbours/PanelController.h>

// An ID that matches no current row gives an empty list, so a caller needs no separate check for a
// row that is gone.
QVariantList PanelModel::rowMenu(const QString& rowID) const {
    const std::optional<DisplayItem> row = rowByID(rowID);
    if (!row) {
        return {};
    }
    return PanelRowMenu::toVariantList(m_actions->itemContextMenu(*row));
}

void PanelModel::runMenuEntry(const QVariantMap& payload) {
    m_actions->runMenuEntry(payload);
}

void PanelModel::setPendingItemsForNewBoard(const QList<DisplayItem>& rows) {
    m_pendingItemsForNewBoard = rows;
}

void PanelModel::openAccessibilitySetup() {
    m_env.panelController().hidePanel();
    m_env.onboardingController().show();
}

// Takes a fresh snapshot on each call. Its inputs are the ones whose change signals
// connectStatus() forwards, so a value added here needs its signal there too, or statusChanged
// would not follow it.
QVariantMap PanelModel::footerValue() const {
    PanelFooter::State state;
    state.pasteTrusted = m_env.accessibilityGranted();
    state.controlHeld = m_commandHeld;
    state.markedCount = int(m_multiSelectedIDs.size());
    state.stackCount = int(m_stackIDs.size());
    // True only while the shown section carries a board ID.
    state.boardShown = m_search.section.boardID.has_value();
    state.language = m_env.appLanguage();
    return PanelFooter::toVariantMap(PanelFooter::build(state));
}

QVariantMap PanelModel::emptyStateValue() const {
    return PanelEmptyState::toVariantMap(
        PanelEmptyState::build(int(items().size()), m_search.query,
                               m_search.section.boardID.has_value(), m_env.appLanguage()));
}

// Meant to run once per model: a second call would double the connections and emit statusChanged
// twice for each change.
void PanelModel::connectStatus() {
    // The braced list compiles only while these signals share one signature, so a signal with
    // other parameters needs its own connect call.
    for (auto signal : {&PanelModel::listChanged, &PanelModel::searchStateChanged,
                        &PanelModel::selectionChanged, &PanelModel::stackIDsChanged,
                        &PanelModel::commandHeldChanged}) {
        connect(this, signal, this, &PanelModel::statusChanged);
    }
    connect(&m_env, &AppEnvironment::accessibilityGrantedChanged, this,
            &PanelModel::statusChanged);
    connect(&m_env, &AppEnvironment::appLanguageChanged, this, &PanelModel::statusChanged);
}
