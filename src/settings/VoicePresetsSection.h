#pragma once

#include <AppLanguage.h>
#include <VoicePresetTable.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class SettingsBackend;

// The voice presets of the "KI" tab ("Voice-Presets – nur wenn du den Namen SPRICHST"): one
// row per stored preset with its remove button, and an editor line of name, instruction and
// "Hinzufügen". Shown whatever provider is chosen.
//
// The stored table (VoicePresetTable) is the truth: the list is read again when the tab is
// shown and after every add and remove, so presets changed elsewhere show on the next opening.
// The two fields are the section's own state; they keep their text until an add succeeds.
// Nothing here fails visibly: a stored value that is no table of texts shows as no presets.
//
// Main thread only. The settings must outlive the section.
class VoicePresetsSection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString namePrompt READ namePrompt NOTIFY changed)
    Q_PROPERTY(QString instructionPrompt READ instructionPrompt NOTIFY changed)
    Q_PROPERTY(QString addText READ addText NOTIFY changed)
    Q_PROPERTY(QString newPresetName READ newPresetName WRITE setNewPresetName NOTIFY changed)
    Q_PROPERTY(QString newPresetInstruction READ newPresetInstruction WRITE
                   setNewPresetInstruction NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString removeSymbol READ removeSymbol CONSTANT)

public:
    // The remove button's symbol.
    static constexpr const char* kRemoveSymbol = "minus.circle";

    explicit VoicePresetsSection(SettingsBackend& settings, QObject* parent = nullptr);

    void setLanguage(AppLanguage language);

    // Reads the stored table again; run each time the tab is shown. Writes nothing.
    Q_INVOKABLE void load();

    QString header() const;
    QString intro() const;
    // The listed presets, in list order (VoicePresetTable::lessByName).
    QList<VoicePreset> presets() const { return m_presets; }
    // Each row: name (the key for remove), quotedName („name“, shown unchanged), instruction.
    QVariantList rows() const;
    QString namePrompt() const;
    QString instructionPrompt() const;
    QString addText() const;
    static QString removeSymbol() { return QString::fromLatin1(kRemoveSymbol); }

    QString newPresetName() const { return m_newPresetName; }
    void setNewPresetName(const QString& text);
    QString newPresetInstruction() const { return m_newPresetInstruction; }
    void setNewPresetInstruction(const QString& text);
    // False while either field, without its leading and trailing spaces and tabs, is empty.
    bool canAdd() const;

    // "Hinzufügen": stores the trimmed pair (replacing the instruction of a preset of that
    // name), clears both fields and reads the list again. Does nothing while canAdd is false.
    Q_INVOKABLE void add();
    // A row's remove button: at once, without asking; the list is read again.
    Q_INVOKABLE void remove(const QString& name);

signals:
    void changed();

private:
    QString text(const QString& key) const;

    SettingsBackend& m_settings;
    AppLanguage m_language;
    QList<VoicePreset> m_presets;
    QString m_newPresetName;
    QString m_newPresetInstruction;
};
