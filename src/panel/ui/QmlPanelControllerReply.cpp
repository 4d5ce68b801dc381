// The reply card of the floating panel's detached window (QmlPanelController).
#include "QmlPanelController.h"

#include <AIDraftModel.h>
#include <AppEnvironment.h>
#include <PIIReviewModel.h>
#include <PanelModel.h>
#include <ReplyComposerModel.h>
#include <SettingsStore.h>

std::unique_ptr<ReplyComposerModel> QmlPanelController::makeReplyComposer(
    const QString& sourceText) {
    AppEnvironment& env = *m_env;
    SettingsStore* settings = &env.settings();
    const QPointer<AppEnvironment> environment = m_env;
    AIDraftModel::Services draft{
        env.clipboard(), m_scheduler,
        [environment](const std::shared_ptr<MaskingSession>& session, const QString& prompt)
            -> std::shared_ptr<PIIReviewModel> {
            if (!environment) return nullptr;
            return std::make_shared<PIIReviewModel>(*environment, session, prompt);
        }};
    return std::make_unique<ReplyComposerModel>(
        ReplyComposerModel::Services{env.aiService(), env.languageRecognizer(),
                                     [settings] { return settings->salutationForms(); },
                                     std::move(draft)},
        sourceText, m_model->replySnippets());
}
