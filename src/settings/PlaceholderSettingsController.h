#pragma once

#include <AppLanguage.h>
#include <SalutationForms.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

class SettingsStore;

// The state and actions of the settings window's "Platzhalter" tab: the three built-in
// placeholders, the user's own placeholders ("customPlaceholders": name without braces ->
// replacement text) and the 24 salutation forms with their presets, samples and the switch
// "salutationAutoInsert".
//
// Nothing is written while the tab loads: every write is a user's action, and each writes the
// whole stored value: a placeholder added, removed or its text changed (every keystroke), a form
// changed (every keystroke), a preset chosen, the forms reset, the switch flipped. Typing in the
// add row writes nothing.
//
// Views bind to `revision` (it changes with every state change) and pass it to the invokables
// that read state, so their bindings follow. `customNames`, `builtInRows` and `salutationLayout`
// change only when rows come or go (load, add, remove, language), so a field being typed in is
// never rebuilt under the user's fingers.
//
// Main thread only. The store must outlive the controller.
class PlaceholderSettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QVariantList builtInRows READ builtInRows NOTIFY layoutChanged)
    Q_PROPERTY(QStringList customNames READ customNames NOTIFY customListChanged)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY changed)
    Q_PROPERTY(QString newValue READ newValue WRITE setNewValue NOTIFY changed)
    Q_PROPERTY(bool canAddPlaceholder READ canAddPlaceholder NOTIFY changed)
    Q_PROPERTY(QString nameRuleMessage READ nameRuleMessage NOTIFY changed)
    Q_PROPERTY(QVariantList salutationLayout READ salutationLayout NOTIFY layoutChanged)
    Q_PROPERTY(bool salutationAutoInsert READ salutationAutoInsert WRITE setSalutationAutoInsert
                   NOTIFY changed)

public:
    // One own placeholder as the tab lists it.
    struct Placeholder {
        QString name;
        QString value;
        bool operator==(const Placeholder&) const = default;
    };

    // The made-up recipient of the samples.
    static inline const QString kSampleFirstName = QStringLiteral("Anna");
    static inline const QString kSampleLastName = QStringLiteral("Schmidt");
    // The orange note under the add row.
    static inline const QString kNameRuleMessageKey = QStringLiteral(
        "Nur Buchstaben, Zahlen, - und _ (max. 30 Zeichen); „datum“, „zeit“ und "
        "„zwischenablage“ sind reserviert.");

    explicit PlaceholderSettingsController(SettingsStore& settings, QObject* parent = nullptr);

    // Reads the own placeholders (sorted by name), the forms and the switch afresh; run each time
    // the tab is shown. Writes nothing; leaves the add row and the open groups as they are.
    Q_INVOKABLE void loadSettings();
    // The language of the texts computed here; the window sets it and follows its changes.
    void setLanguage(AppLanguage language);

    int revision() const { return m_revision; }

    // --- Built-in and own placeholders ---------------------------------------------------
    // {placeholder, description} of "{datum}", "{zeit}", "{zwischenablage}", in this order.
    QVariantList builtInRows() const;
    QList<Placeholder> custom() const { return m_custom; }
    QStringList customNames() const;
    Q_INVOKABLE QString customValue(int index, int revision = 0) const;
    QString newName() const { return m_newName; }
    void setNewName(const QString& text);
    QString newValue() const { return m_newValue; }
    void setNewValue(const QString& text);
    // `newName` without spaces and tabs at either end, lower-cased.
    QString normalisedName() const;
    // A valid normalised name not yet listed, and a replacement text that is not empty (a text
    // of spaces counts).
    bool canAddPlaceholder() const;
    // The name rule in the tab's language while the normalised name is not empty and breaks
    // the rule; empty otherwise (a duplicate or a missing text only disables the button).
    QString nameRuleMessage() const;
    // Adds (normalised name, replacement text as typed), keeps the list sorted, empties the add
    // row and saves; does nothing while canAddPlaceholder() is false.
    Q_INVOKABLE void addPlaceholder();
    Q_INVOKABLE void removePlaceholder(int index);
    // The name and the position stay.
    Q_INVOKABLE void setPlaceholderValue(const QString& text, int index);

    // True when `a` comes before `b`: Unicode scalar order of the canonically composed names
    // (so "z…" comes before "ä…"), the raw texts breaking ties.
    static bool nameLess(const QString& a, const QString& b);

    // --- Salutation forms -----------------------------------------------------------------
    // The fixed part of the section in the tab's language, in display order:
    // [{language, name, styles: [{style, label, presets: [name…], genders: [{gender, label}]}]}]
    // with the enums as their int values. Preset names are shown unchanged.
    QVariantList salutationLayout() const;
    SalutationForms forms() const { return m_forms; }
    // The effective form of (language, style, gender) over the tab's forms.
    Q_INVOKABLE QString form(int language, int style, int gender, int revision = 0) const;
    // The sample of the style's female form ("Sehr geehrte Frau Schmidt").
    Q_INVOKABLE QString sample(int language, int style, int revision = 0) const;
    Q_INVOKABLE bool isExpanded(int language, int revision = 0) const;
    Q_INVOKABLE void setExpanded(int language, bool open);
    // Stores `text` (any text, the empty one too) under the key and writes the whole table.
    Q_INVOKABLE void setForm(const QString& text, int language, int style, int gender);
    // The preset's three forms, then one write of the whole table.
    Q_INVOKABLE void applyPreset(int presetIndex, int language, int style);
    // All 24 built-in forms, written explicitly.
    Q_INVOKABLE void resetForms();
    bool salutationAutoInsert() const { return m_salutationAutoInsert; }
    // A user's flip of the switch: stored at once.
    void setSalutationAutoInsert(bool on);

    // "{vorname}" -> Anna, "{nachname}" -> Schmidt, then every two spaces made one in a single
    // pass from the left (three become two), then spaces and tabs cut at both ends.
    static QString samplePreview(const QString& form);

signals:
    void changed();
    void customListChanged();
    void layoutChanged();

private:
    QString text(const QString& key) const;
    void touch();
    void sortCustom();
    void saveCustomPlaceholders();
    void saveForms();

    SettingsStore& m_settings;
    AppLanguage m_language;
    int m_revision = 0;

    QList<Placeholder> m_custom;
    QString m_newName;
    QString m_newValue;
    SalutationForms m_forms{SalutationForms::defaults()};
    bool m_salutationAutoInsert = false;
    // The languages whose group is open, as int values; never stored.
    QSet<int> m_expandedLanguages{int(SalutationLanguage::german)};
};
