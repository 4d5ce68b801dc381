#pragma once

#include <AppLanguage.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class SettingsStore;

// The state of the settings window's "Kurzbefehle" tab beyond its recorders (those are the
// window model's, shared with "Allgemein"): how dictation starts, the notes and the fixed legend
// of the panel's keys.
//
// The dictation choice is held here as the tab shows it: read from "dictationUsesFnShift" each
// time the tab is shown, written only when the user picks an option. The "voiceDictation"
// recorder is shown only with "Eigener Shortcut"; hiding it leaves that shortcut as it is.
//
// Main thread only. The settings store must outlive the controller.
class ShortcutSettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dictationUsesFnShift READ dictationUsesFnShift NOTIFY changed)
    Q_PROPERTY(bool showsDictationRecorder READ showsDictationRecorder NOTIFY changed)
    Q_PROPERTY(QStringList dictationOptionKeys READ dictationOptionKeys CONSTANT)

public:
    // One row of the panel's key legend: its keys written in the key glyphs (⌘ Strg, ⌥ Alt,
    // ⌃ Super, ⇧ Umschalt; alternatives separated by " / ") and the text key of its meaning.
    struct LegendEntry {
        QString glyphs;
        QString meaningKey;
    };

    // The option titles of the dictation picker: holding Super+Shift first (true), then a
    // shortcut of its own (false).
    static inline const QString kHoldOptionKey = QStringLiteral("Umschalt+Super halten (empfohlen)");
    static inline const QString kOwnShortcutOptionKey = QStringLiteral("Eigener Shortcut");

    explicit ShortcutSettingsController(SettingsStore& settings, QObject* parent = nullptr);

    // Reads the stored dictation choice; run each time the tab is shown. Writes nothing.
    Q_INVOKABLE void loadSettings();

    bool dictationUsesFnShift() const { return m_dictationUsesFnShift; }
    // The user picked an option: stored at once.
    Q_INVOKABLE void chooseDictationUsesFnShift(bool on);
    bool showsDictationRecorder() const { return !m_dictationUsesFnShift; }
    // The picker's option keys, in the order above.
    QStringList dictationOptionKeys() const { return {kHoldOptionKey, kOwnShortcutOptionKey}; }

    // The eight rows of the legend, in order.
    static const QList<LegendEntry>& legend();
    // A legend row's keys in `language`, through the key-name table: "⌘⌫" -> "Strg+⌫".
    static QString keysText(const QString& glyphs, AppLanguage language);
    // The legend for the view: {keys, meaning} per row, both in `language` (an AppLanguage).
    Q_INVOKABLE QVariantList legendRows(int language) const;
    // The note under the voice recorder, with the panel's key in `language`.
    Q_INVOKABLE QString voicePasteNote(int language) const;

signals:
    void changed();

private:
    SettingsStore& m_settings;
    bool m_dictationUsesFnShift = true;
};
