#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class SettingsBackend;

// One voice preset: a name the user speaks in a voice command and the instruction used in
// its place.
struct VoicePreset {
    QString name;
    QString instruction;

    friend bool operator==(const VoicePreset&, const VoicePreset&) = default;
};

// The stored preset table under "voicePresets": a dictionary from preset name to instruction,
// both texts. The "KI" tab's preset section is its only writer; voice commands only read it.
//
// Names are unique by exact, case-sensitive equality of their NFC forms ("Mail" and "mail" are
// two presets; "é" typed precomposed or decomposed is one). Every stored name and instruction
// is non-empty and carries no leading or trailing spaces or tabs; line breaks inside and at
// the ends are kept. No limit on length or count.
//
// An absent key means no presets. A stored value that is not a dictionary, or a dictionary
// holding any value that is not text, reads as no presets and is left as it is by reading.
//
// Stateless: every call reads (and a change writes back) the whole table at once, so a change
// made elsewhere shows on the next read. Reads are safe on any thread; a change is a read
// followed by a write, so changes come from one thread (the settings window's, the main one).
class VoicePresetTable {
public:
    static constexpr QLatin1StringView kSettingsKey{"voicePresets"};

    // The stored presets, sorted by name (see lessByName); names in NFC form. Never fails.
    static QList<VoicePreset> load(const SettingsBackend& settings);

    // Stores `instruction` under `name`, both trimmed of spaces and tabs at both ends,
    // replacing the instruction of a preset whose name has the same NFC form. Returns false,
    // and writes nothing, when either trimmed text is empty. A stored value that does not read
    // as a table is replaced by a table holding only the new preset.
    static bool add(SettingsBackend& settings, const QString& name, const QString& instruction);

    // Removes the preset whose name has the NFC form of `name`, if there is one, and writes
    // the table back (an empty dictionary once the last preset is gone: the key stays). A
    // stored value that does not read as a table is left untouched.
    static void remove(SettingsBackend& settings, const QString& name);

    // The presets of a stored value, sorted; none when it does not read as a table (absent,
    // not a dictionary, or any value not text).
    static std::optional<QList<VoicePreset>> parse(const QVariant& stored);

    // `text` without leading and trailing spaces and tabs (Unicode space separators and
    // U+0009); line breaks stay.
    static QString trimmed(const QString& text);

    // The list order: the names' NFC forms compared scalar by scalar (Unicode code points,
    // case-sensitive, no locale rules), so "B" < "a" < "b".
    static bool lessByName(const QString& first, const QString& second);
};
