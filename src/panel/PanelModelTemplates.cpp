// Board templates pasted from the panel: the automatic fill from the detected recipient and the
// template card of the template overlay.
#include "PanelModel.h"

#include "TemplateAutoFill.h"

#include <AppEnvironment.h>
#include <TemplateFillModel.h>

#include <AppLanguage.h>
#include <BoardStore.h>
#include <SettingsStore.h>

#include <QPointer>

#include <exception>

bool PanelModel::autoFillTemplate(const DisplayItem& row, const QString& templateText,
                                  bool keepOpen) {
    // The same sources as the card's prefill; a store that fails gives no recent copies.
    const RecipientSources sources = m_env.recipientSources(templateText);
    const RecipientGuess guess = m_env.detectRecipient(sources.texts);
    const std::optional<QString> text =
        TemplateAutoFill::render(templateText, guess, m_env.settings().salutationForms(), now(),
                                 m_env.clipboardPlainText());
    if (!text) {
        return false;
    }
    if (row.boardItemID) {
        try {
            m_env.boardStore().markUsed(*row.boardItemID);
        } catch (const std::exception&) {
            // The last-used time stays; the paste goes on.
        }
    }
    // The filled text is a new clip of its own; the selection stays where it is and no
    // delete-after-paste runs: the board item itself was not pasted.
    const ClipItem clip = ClipItem::fromText(*text, now());
    if (!keepOpen) {
        m_neighbours.paste(clip, true, {});
        return true;
    }
    QPointer<PanelModel> model(this);
    m_neighbours.pasteKeepingOpen(clip, true, [model](PasteOutcome outcome) {
        // Like every paste that keeps the panel open: announced only when it was sent.
        if (model && outcome == PasteOutcome::pasted) {
            model->showToast(localized(QStringLiteral("Eingefügt – Panel bleibt offen")));
        }
    });
    return true;
}

QObject* PanelModel::templateFillCard() {
    const auto* fill = m_overlay ? m_overlay->as<PanelOverlay::TemplateFill>() : nullptr;
    if (!fill) {
        return nullptr;
    }
    if (!m_templateFill) {
        m_templateFill = new TemplateFillModel(m_env, fill->text, this);
        connect(m_templateFill, &TemplateFillModel::paste, this,
                [this](const QString& text) { closeAndPasteText(text); });
        connect(m_templateFill, &TemplateFillModel::cancelled, this,
                [this] { closeOverlay(); });
    }
    return m_templateFill;
}

void PanelModel::dropTemplateFillCard() {
    if (m_templateFill) {
        // The card may be reporting its paste right now.
        m_templateFill->disconnect(this);
        m_templateFill->deleteLater();
        m_templateFill = nullptr;
    }
}
