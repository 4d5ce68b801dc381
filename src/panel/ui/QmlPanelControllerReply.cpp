// The reply card of the floating panel's detached window (QmlPanelController).
#include "QmlPanelController.h"

#include <AIDraftModel.h>
#include <AppEnvironment.h>
#include <PanelModel.h>
#include <ReplyComposerModel.h>
#include <SettingsStore.h>

// Builds the reply card's model from the environment's services, the received text and the
// snippets as they are now, while the salutation forms are read anew at each call of their
// closure.
std::unique_ptr<ReplyComposerModel> QmlPanelController::makeReplyComposer(
    const QString& sourceText) {
    AppEnvironment& env = *m_env;
    // The closure keeps this plain pointer, so the settings must outlive the reply model.
    SettingsStore* settings = &env.settings();
    return std::make_unique<ReplyComposerModel>(
        ReplyComposerModel::Services{
            env.aiService(), env.languageRecognizer(),
            [settings] { return settings->salutationForms(); },
            AIDraftModel::Services{env.clipboard(), m_scheduler, AIDraftModel::reviewIn(env)}},
        sourceText, m_model->replySnippets());
}
