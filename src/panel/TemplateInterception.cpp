/*
 * Narrows a row down by early exits until only templates are left; the setting is read last, so it
 * chooses how a template is handled and never whether a row is one.
 */
#include "TemplateInterception.h"

#include <TemplateFields.h>

namespace TemplateInterception {

Decision decide(const DisplayItem& row, bool salutationAutoInsert) {
    if (row.isHistoryRow() || !row.clip.plainText) {
        return Decision::notHandled;
    }
    const QString& text = *row.clip.plainText;
    const bool hasUserFields = !TemplateFields::customTemplateFieldNames(text).isEmpty();
    if (!hasUserFields) {
        // Spares plain text the switch and field scans below.
        if (!text.contains(QLatin1String("{{"))) {
            return Decision::notHandled;
        }
        const bool hasSwitch = TemplateFields::genderSwitchPattern().match(text).hasMatch();
        bool hasRecipientField = false;
        for (const QString& name : TemplateFields::templateFieldNames(text)) {
            if (TemplateFields::templateFieldKind(name).kind !=
                TemplateFieldKind::Case::custom) {
                hasRecipientField = true;
                break;
            }
        }
        if (!hasSwitch && !hasRecipientField) {
            return Decision::notHandled;
        }
    }
    // User fields rule out the automatic fill because TemplateAutoFill passes no user values to
    // the renderer.
    if (salutationAutoInsert && !hasUserFields) {
        return Decision::tryAutoFill;
    }
    return Decision::openCard;
}

}  // namespace TemplateInterception
