/*
 * Turns the optional guess into a complete recipient for renderTemplate, but only after
 * canAutoFillRecipientFields has accepted the template together with that guess.
 */
#include "TemplateAutoFill.h"

#include <TemplateFields.h>

std::optional<QString> TemplateAutoFill::render(const QString& templateText,
                                                const RecipientGuess& guess,
                                                const SalutationForms& forms,
                                                const QDateTime& now,
                                                const std::optional<QString>& clipboard) {
    if (!TemplateFields::canAutoFillRecipientFields(templateText, guess, forms)) {
        return std::nullopt;
    }
    // Must stay behind the check above: the defaults would otherwise hide a question that is still
    // open. For example, a guess without a language renders in German.
    const TemplateRecipient recipient{guess.gender.value_or(SalutationGender::neutral),
                                      guess.language.value_or(SalutationLanguage::german),
                                      guess.firstName.value_or(QString()),
                                      guess.lastName.value_or(QString()), forms};
    return TemplateFields::renderTemplate(templateText, {}, recipient, now, clipboard);
}
