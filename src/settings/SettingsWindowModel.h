#pragma once

#include "ShortcutRecorderModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

class AppEnvironment;
class HotKeys;

// The state behind the settings window's frame: the tabs shown, the texts, and the five global
// shortcuts with their labels, display texts and recorders (shown on "Kurzbefehle", the panel's
// also on "Allgemein": both show and change the same shortcut).
//
// Main thread only. The environment is held without owning it; `hotKeys` may be null (no
// shortcut is then shown) and must otherwise outlive the model.
class SettingsWindowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList shortcutNames READ shortcutNames CONSTANT)
    Q_PROPERTY(int language READ language NOTIFY languageChanged)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(int windowWidth READ windowWidth CONSTANT)

public:
    SettingsWindowModel(AppEnvironment& environment, HotKeys* hotKeys, QObject* parent = nullptr);

    // The hot-key names in the order the window lists them.
    QStringList shortcutNames() const;
    // The German label key of a hot key ("Verlauf öffnen:"); empty for an unknown name.
    static QString shortcutLabelKey(const QString& name);

    int language() const;

    // The recorder of a hot key's shortcut; null for an unknown name or without hot keys.
    Q_INVOKABLE ShortcutRecorderModel* recorder(const QString& name) const;
    // Whether one of the recorders is recording (the window then takes every key press).
    bool isRecording() const;

    // The tabs with a page, in order: {name, titleKey, symbol, height}. Titles are looked up by
    // the view, so a language switch keeps the tabs and the one shown.
    QVariantList tabs() const;
    int windowWidth() const;

    // `key` in the interface language; `language` only makes bindings follow a change of it.
    Q_INVOKABLE QString text(const QString& key, int language = 0) const;
    Q_INVOKABLE QString shortcutLabel(const QString& name, int language = 0) const;
    // The display text of the shortcut now assigned ("Ctrl+Alt+V"); "Kein Shortcut" in the
    // interface language when there is none.
    Q_INVOKABLE QString shortcutText(const QString& name, int language = 0) const;

signals:
    void languageChanged();
    void recordingChanged();

private:
    QPointer<AppEnvironment> m_environment;
    HotKeys* m_hotKeys;
    QList<ShortcutRecorderModel*> m_recorders;
};
