#pragma once

#include "PaletteAction.h"

#include <AppLanguage.h>

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

class SettingsStore;

// The palette actions the user may switch off, grouped for the settings, and the use counts
// that put the most used actions on top of the palette. Keys: an action's `usageID` when it has
// one, else its `id` ("ai-translate-recent" counts and switches under its language's child).
namespace PaletteActionCatalog {

struct Entry {
    QString id;     // the key of a palette action
    QString title;  // the label in the settings, looked up

    bool operator==(const Entry& other) const = default;
};

struct Category {
    QString name;  // heading of the group, looked up
    std::vector<Entry> entries;

    bool operator==(const Category& other) const = default;
};

// The catalogue in `language` (none: the interface language), built afresh on every call.
std::vector<Category> categories(std::optional<AppLanguage> language = std::nullopt);

// How many rows the frequently-used section shows at most.
inline constexpr int kFrequentCount = 3;

// The count stored for the action's key; 0 when missing.
qint64 usageCount(const PaletteAction& action, const QMap<QString, qint64>& usage);

// The rows of the section "Häufig verwendet": empty while a submenu is open or the filter holds
// anything but white space; otherwise the three most used of the flattened top-level actions
// ("ai-translate-recent" skipped, a parent contributing its children), highest count first,
// equal counts in list order, each copied as "freq-" + its id with its key as usage id.
std::vector<PaletteAction> frequentPaletteActions(const std::vector<PaletteAction>& actions,
                                                  const QString& filter, bool submenuOpen,
                                                  const QMap<QString, qint64>& usage);
// The same with the counts stored in `settings` ("paletteUsage").
std::vector<PaletteAction> frequentPaletteActions(const std::vector<PaletteAction>& actions,
                                                  const QString& filter, bool submenuOpen,
                                                  const SettingsStore& settings);

}  // namespace PaletteActionCatalog
