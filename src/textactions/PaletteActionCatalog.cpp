#include "PaletteActionCatalog.h"

#include <SettingsStore.h>

std::vector<PaletteActionCatalog::Category> PaletteActionCatalog::categories() {
    return {};
}

qint64 PaletteActionCatalog::usageCount(const PaletteAction& action,
                                        const QMap<QString, qint64>& usage) {
    return usage.value(action.key(), 0);
}

std::vector<PaletteAction> PaletteActionCatalog::frequentPaletteActions(
    const std::vector<PaletteAction>&, const QString&, bool, const QMap<QString, qint64>&) {
    return {};
}

std::vector<PaletteAction> PaletteActionCatalog::frequentPaletteActions(
    const std::vector<PaletteAction>& actions, const QString& filter, bool submenuOpen,
    const SettingsStore& settings) {
    return frequentPaletteActions(actions, filter, submenuOpen, settings.paletteUsage());
}
