/*
 * Prepares what the preview pane shows and the quick actions offered beside it, and opens web
 * links from it. Signals that could affect either mark the state dirty and update it at once; the
 * getters call the same update, so they also give current values when no signal came before. The
 * presentation is remade only when its row or its inputs differ from those it was last built from.
 */
#include "PanelPreview.h"

#include "PanelModel.h"

#include <AIService.h>
#include <AppEnvironment.h>
#include <UrlOpener.h>

namespace {

bool isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

PanelPreview::PanelPreview(PanelModel& model, AppEnvironment& environment, QObject* parent)
    : QObject(parent), m_model(model), m_env(&environment) {
    connect(&model, &PanelModel::previewChanged, this, &PanelPreview::invalidate);
    connect(&model, &PanelModel::selectionChanged, this, &PanelPreview::invalidate);
    connect(&environment, &AppEnvironment::appLanguageChanged, this, &PanelPreview::invalidate);
    connect(&environment, &AppEnvironment::displayFontSizeChanged, this,
            &PanelPreview::invalidate);
    connect(&environment.aiService(), &AIService::providerChanged, this,
            &PanelPreview::invalidate);
}

void PanelPreview::invalidate() {
    m_dirty = true;
    // Every binding to the presentation hands the view a new value, and the view lays out its
    // rows anew: only a presentation made anew is announced.
    if (update()) {
        emit changed();
    }
}

// Const because the getters call it; it changes only cached state. The result tells whether the
// presentation was made anew, not whether anything was dirty: the actions can be recomputed and
// the answer still be false.
bool PanelPreview::update() const {
    if (!m_dirty) {
        return false;
    }
    m_dirty = false;
    const AppLanguage language = m_env ? m_env->appLanguage() : AppLanguage::german;
    const bool aiOn = m_env && m_env->aiService().provider() != AIProviderKind::off;
    // The actions follow the selected row, while the presentation below follows the model's
    // preview item; the two are read separately.
    const std::optional<DisplayItem> selected = m_model.selectedItem();
    // File lists keep their paths as text; they and images have no text to act on.
    const bool hasText = selected && selected->clip.kind != ClipItemKind::file &&
                         selected->clip.kind != ClipItemKind::image;
    m_actions = hasText ? PanelQuickActions::forText(selected->clip.plainText, aiOn, language)
                        : QList<QuickAction>();

    PreviewPresentation::Inputs inputs;
    const std::optional<DisplayItem>& row = m_model.previewItem();
    if (row) {
        inputs.item = row->clip;
        inputs.hasResolvedImage = m_model.previewImages().contains(row->id);
    }
    inputs.characterLimit = PanelModel::kPreviewCharacterLimit;
    inputs.truncatedFrom = m_model.previewFullCount();
    QList<PreviewPresentation::Suggestion> suggestions;
    for (const QuickAction& action : m_actions) {
        suggestions.append({action.title, action.symbol});
    }
    inputs.suggestions = suggestions;
    // One less than the display size, so a setting of 14 previews at 13. The quick look uses the
    // full size.
    inputs.fontSize = (m_env ? m_env->displayFontSize() : AppEnvironment::kInitialDisplayFontSize) - 1;
    inputs.language = language;
    const QString rowID = row ? row->id : QString();
    // The row id is compared apart from the inputs because they do not contain it: two rows with
    // equal clips would otherwise share a presentation whose image row points to the first.
    if (m_builtFrom && m_builtFrom->first == rowID && m_builtFrom->second == inputs) {
        return false;
    }
    m_presentation = PreviewPresentation::make(inputs);
    if (row) {
        m_presentation.setImageRow(rowID);
    }
    // The inputs are moved away here, so nothing after this line may read them.
    m_builtFrom.emplace(rowID, std::move(inputs));
    return true;
}

PreviewPresentation PanelPreview::presentation() const {
    update();
    return m_presentation;
}

QList<QuickAction> PanelPreview::quickActions() const {
    update();
    return m_actions;
}

// Built afresh on each call and kept out of the cache, so showing a quick look leaves the pane's
// presentation untouched. It carries no suggestions and has its own character limit.
PreviewPresentation PanelPreview::quickLookPresentation(const ClipItem& clip,
                                                        const QString& rowID) const {
    PreviewPresentation::Inputs inputs;
    inputs.item = clip;
    inputs.hasResolvedImage = m_model.previewImages().contains(rowID);
    inputs.characterLimit = kQuickLookCharacterLimit;
    inputs.fontSize = m_env ? m_env->displayFontSize() : AppEnvironment::kInitialDisplayFontSize;
    inputs.language = m_env ? m_env->appLanguage() : AppLanguage::german;
    PreviewPresentation presentation = PreviewPresentation::make(inputs);
    presentation.setImageRow(rowID);
    return presentation;
}

void PanelPreview::runQuickAction(int index) {
    update();
    // The index comes from a list the view was given earlier; the update above may have shortened
    // it, so a stale index does nothing.
    if (index < 0 || index >= m_actions.size()) {
        return;
    }
    // A copy: the action may change the selection and with it the list.
    const QuickAction action = m_actions[index];
    PanelQuickActions::run(action, m_model);
}

// False means the link was refused, no opener was available, or the opener itself reported
// failure.
bool PanelPreview::openLink(const QUrl& url) {
    if (!isOpenableLink(url) || !m_env || m_env->urlOpener() == nullptr) {
        return false;
    }
    return m_env->urlOpener()->open(url);
}
