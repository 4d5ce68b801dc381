#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppEnvironment;
class HotKeys;

// The state behind the settings window: the five global shortcuts with their labels and
// display texts, and the switch "dictationUsesFnShift" (dictation by holding Super+Shift).
//
// Main thread only. The environment is held without owning it; `hotKeys` may be null (no
// shortcut is then shown) and must otherwise outlive the model.
class SettingsWindowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList shortcutNames READ shortcutNames CONSTANT)
    Q_PROPERTY(bool dictationUsesFnShift READ dictationUsesFnShift WRITE setDictationUsesFnShift
                   NOTIFY changed)
    Q_PROPERTY(int language READ language NOTIFY languageChanged)

public:
    SettingsWindowModel(AppEnvironment& environment, HotKeys* hotKeys, QObject* parent = nullptr);

    // The hot-key names in the order the window lists them.
    QStringList shortcutNames() const;
    // The German label key of a hot key ("Verlauf öffnen:"); empty for an unknown name.
    static QString shortcutLabelKey(const QString& name);

    bool dictationUsesFnShift() const;
    void setDictationUsesFnShift(bool on);
    int language() const;

    // `key` in the interface language; `language` only makes bindings follow a change of it.
    Q_INVOKABLE QString text(const QString& key, int language = 0) const;
    Q_INVOKABLE QString shortcutLabel(const QString& name, int language = 0) const;
    // The display text of the shortcut now assigned ("Ctrl+Alt+V"); "Kein Shortcut" in the
    // interface language when there is none.
    Q_INVOKABLE QString shortcutText(const QString& name, int language = 0) const;

signals:
    void changed();
    void languageChanged();

private:
    QPointer<AppEnvironment> m_environment;
    HotKeys* m_hotKeys;
};
