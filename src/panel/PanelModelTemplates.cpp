// Board templates pasted from the panel: the automatic fill from the detected recipient and the
// template card of the template overlay.
#include "PanelModel.h"

#include "TemplateAutoFill.h"

#include <AppEnvironment.h>
#include <RecipientFieldsView.h>
#include <TemplateFillModel.h>

#include <AppLanguage.h>
#include <BoardStore.h>
#include <SettingsStore.h>

#include <QPointer>

#include <exception>
#include <utility>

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
        if (m_closedTemplateFill) {
            m_closedTemplateFill->deleteLater();
            m_closedTemplateFill = nullptr;
        }
        m_templateFill = new TemplateFillModel(m_env, fill->text, this);
        connect(m_templateFill, &TemplateFillModel::paste, this,
                [this](const QString& text) { closeAndPasteText(text); });
        connect(m_templateFill, &TemplateFillModel::cancelled, this,
                [this] { closeOverlay(); });
    }
    return m_templateFill;
}

void PanelModel::dropTemplateFillCard() {
    if (!m_templateFill) {
        return;
    }
    // It may be reporting its paste right now, and its view stays on screen while the overlay
    // fades out: it reports nothing more, stops its detection and goes when the next card is
    // made (whose making replaces that view).
    m_closedTemplateFill = std::exchange(m_templateFill, nullptr);
    m_closedTemplateFill->disconnect(this);
    m_closedTemplateFill->recipient().disappear();
}
