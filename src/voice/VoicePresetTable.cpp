#include "VoicePresetTable.h"

#include <SettingsBackend.h>
#include <TextHelpers.h>

#include <QHash>
#include <QVariantMap>

#include <algorithm>

namespace {

QString composed(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

// The stored dictionary when every value in it is text; none for anything else.
std::optional<QVariantMap> storedTable(const QVariant& stored) {
    if (!stored.isValid()) return QVariantMap();
    if (stored.typeId() != QMetaType::QVariantMap) return std::nullopt;
    QVariantMap table = stored.toMap();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return std::nullopt;
    }
    return table;
}

// Removes every entry whose name has the composed form `name`.
void removeComposed(QVariantMap& table, const QString& name) {
    for (auto it = table.begin(); it != table.end();) {
        if (composed(it.key()) == name) {
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

QList<VoicePreset> VoicePresetTable::load(const SettingsBackend& settings) {
    return parse(settings.value(QString(kSettingsKey))).value_or(QList<VoicePreset>());
}

bool VoicePresetTable::add(SettingsBackend& settings, const QString& name,
                           const QString& instruction) {
    const QString trimmedName = composed(trimmed(name));
    const QString trimmedInstruction = trimmed(instruction);
    if (trimmedName.isEmpty() || trimmedInstruction.isEmpty()) return false;
    // A value this program never writes could not be listed, so there is nothing in it the
    // user could see or keep; the preset the user adds now is worth more.
    QVariantMap table = storedTable(settings.value(QString(kSettingsKey))).value_or(QVariantMap());
    removeComposed(table, trimmedName);
    table.insert(trimmedName, trimmedInstruction);
    settings.setValue(QString(kSettingsKey), table);
    return true;
}

void VoicePresetTable::remove(SettingsBackend& settings, const QString& name) {
    std::optional<QVariantMap> table = storedTable(settings.value(QString(kSettingsKey)));
    // Nothing of an unreadable value was listed, so nothing of it can be meant.
    if (!table) return;
    removeComposed(*table, composed(name));
    settings.setValue(QString(kSettingsKey), *table);
}

std::optional<QList<VoicePreset>> VoicePresetTable::parse(const QVariant& stored) {
    const std::optional<QVariantMap> table = storedTable(stored);
    if (!table) return std::nullopt;
    // Only another program can store two spellings of one composed name; the one already
    // composed wins, else the first met.
    QHash<QString, qsizetype> byName;
    QList<VoicePreset> presets;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const QString name = composed(it.key());
        const auto known = byName.constFind(name);
        if (known == byName.cend()) {
            byName.insert(name, presets.size());
            presets.append({name, it.value().toString()});
        } else if (it.key() == name) {
            presets[*known].instruction = it.value().toString();
        }
    }
    std::sort(presets.begin(), presets.end(), [](const VoicePreset& a, const VoicePreset& b) {
        return lessByName(a.name, b.name);
    });
    return presets;
}

QString VoicePresetTable::trimmed(const QString& text) {
    return TextHelpers::trimmingSpacesAndTabs(text);
}

bool VoicePresetTable::lessByName(const QString& first, const QString& second) {
    const QList<uint> a = composed(first).toUcs4();
    const QList<uint> b = composed(second).toUcs4();
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}
