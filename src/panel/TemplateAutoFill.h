#pragma once

#include <RecipientGuess.h>
#include <SalutationForms.h>

#include <QDateTime>
#include <QString>
#include <optional>

// Filling a board template without asking: the recipient fields and gender switches take the
// recipient detected in the clipboard and the latest copies. Pure; safe on any thread.
namespace TemplateAutoFill {

// The filled template, or none when the guess leaves a question open (a gender the salutation
// or a switch needs, a name a field or the salutation uses) and the template card must ask.
// A missing gender renders as neutral and a missing language as German; missing names as "".
// No user values are passed: a template with user fields never gets here.
std::optional<QString> render(const QString& templateText, const RecipientGuess& guess,
                              const SalutationForms& forms, const QDateTime& now,
                              const std::optional<QString>& clipboard);

}  // namespace TemplateAutoFill
