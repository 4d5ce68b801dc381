#pragma once

#include "DisplayItem.h"

// Whether a paste of a row is taken over because the row is a board template. Only board rows
// are looked at; history rows paste as they are, whatever they hold.
namespace TemplateInterception {

enum class Decision {
    // Paste as usual.
    notHandled,
    // Open the template card with the row's text.
    openCard,
    // Try the automatic recipient fill first; when it refuses, open the card.
    tryAutoFill,
};

// Decides for a row: a history row or a clip without plain text is not handled; a text with
// fields the user must type always opens the card; a text with a gender switch or a recipient
// field (salutation, first name, last name) is a template; a text whose only fields are the
// built-in values ("datum", "zeit", "zwischenablage") is not. A template is auto-filled only
// with "salutationAutoInsert" on and no user fields.
Decision decide(const DisplayItem& row, bool salutationAutoInsert);

}  // namespace TemplateInterception
