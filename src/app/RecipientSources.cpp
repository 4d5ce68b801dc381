#include "RecipientSources.h"

#include <ClipStore.h>

RecipientSources RecipientSources::collect(const std::optional<QString>& clipboardText,
                                           ClipStore& store, const QString& templateText) {
    Q_UNUSED(clipboardText);
    Q_UNUSED(store);
    Q_UNUSED(templateText);
    return {};
}
