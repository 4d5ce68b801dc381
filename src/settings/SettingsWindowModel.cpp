/*
 * Supplies the frame of the settings window with texts, tabs and shortcut recorders. With hot keys
 * present, the constructor makes one recorder per name in shortcutNames() and links them so that a
 * starting one cancels the rest; lookups and isRecording() then walk that list. Changes of
 * language and of recording are passed on as the model's own signals, on which the QML bindings
 * and SettingsWindowController rely.
 */
#include "SettingsWindowModel.h"

#include "AppEnvironment.h"
#include "SettingsTabs.h"
#include "ShortcutRecorderModel.h"

#include <HotKeys.h>

#include <AppLanguage.h>

SettingsWindowModel::SettingsWindowModel(AppEnvironment& environment, HotKeys* hotKeys,
                                         QObject* parent)
    : QObject(parent), m_environment(&environment), m_hotKeys(hotKeys) {
    connect(&environment, &AppEnvironment::appLanguageChanged, this, [this] {
        // The shortcuts' key names are words of the language too.
        for (ShortcutRecorderModel* recorder : std::as_const(m_recorders)) {
            // The recorders come first, so that whoever reacts to languageChanged() already reads
            // their new key names.
            recorder->languageDidChange();
        }
        emit languageChanged();
    });
    // Without hot keys the recorder list stays empty: recorder() then returns null, isRecording()
    // false and shortcutText() the "Kein Shortcut" text.
    if (m_hotKeys == nullptr) {
        return;
    }
    for (const QString& name : shortcutNames()) {
        auto* recorder = new ShortcutRecorderModel(*m_hotKeys, name, this);
        // One recorder at a time: starting one stops the others.
        connect(recorder, &ShortcutRecorderModel::recordingChanged, this, [this, recorder] {
            // If a cancelled recorder reports its change, this handler runs again for that one,
            // finds it not recording and skips the loop, so the chain ends there.
            if (recorder->isRecording()) {
                for (ShortcutRecorderModel* other : std::as_const(m_recorders)) {
                    if (other != recorder) {
                        other->cancelRecording();
                    }
                }
            }
            // Sent for a start as well as a stop, even when the overall answer stays the same;
            // receivers ask isRecording().
            emit recordingChanged();
        });
        m_recorders.append(recorder);
    }
}

ShortcutRecorderModel* SettingsWindowModel::recorder(const QString& name) const {
    for (ShortcutRecorderModel* recorder : m_recorders) {
        if (recorder->name() == name) {
            return recorder;
        }
    }
    return nullptr;
}

bool SettingsWindowModel::isRecording() const {
    for (const ShortcutRecorderModel* recorder : m_recorders) {
        if (recorder->isRecording()) {
            return true;
        }
    }
    return false;
}

// This list decides which recorders exist and which names shortcutText() accepts. A name added
// here also needs a label in shortcutLabelKey().
QStringList SettingsWindowModel::shortcutNames() const {
    return {HotKeyNames::togglePanel, HotKeyNames::pastePlainLast, HotKeyNames::openPalette,
            HotKeyNames::voicePaste, HotKeyNames::voiceDictation};
}

QString SettingsWindowModel::shortcutLabelKey(const QString& name) {
    if (name == HotKeyNames::togglePanel) {
        return QStringLiteral("Verlauf öffnen:");
    }
    if (name == HotKeyNames::pastePlainLast) {
        return QStringLiteral("Letzten Clip als reinen Text einfügen:");
    }
    if (name == HotKeyNames::openPalette) {
        return QStringLiteral("Aktionen-Palette öffnen:");
    }
    if (name == HotKeyNames::voicePaste) {
        return QStringLiteral("Voice Paste – Anweisung (halten):");
    }
    if (name == HotKeyNames::voiceDictation) {
        return QStringLiteral("Diktat-Shortcut (halten):");
    }
    return {};
}

int SettingsWindowModel::language() const {
    // Once the environment is destroyed the QPointer is null, and the texts fall back to German.
    return static_cast<int>(m_environment ? m_environment->appLanguage() : AppLanguage::german);
}

QVariantList SettingsWindowModel::tabs() const {
    QVariantList rows;
    for (const SettingsTabInfo& info : SettingsTabs::shown()) {
        rows.append(QVariantMap{{QStringLiteral("name"), info.name},
                                {QStringLiteral("titleKey"), info.titleKey},
                                {QStringLiteral("symbol"), info.symbol},
                                {QStringLiteral("height"), info.height}});
    }
    return rows;
}

int SettingsWindowModel::windowWidth() const { return SettingsTabs::kWindowWidth; }

// The second parameter is unnamed because its value is ignored: the language comes from language()
// on each call.
QString SettingsWindowModel::text(const QString& key, int) const {
    return localized(key, static_cast<AppLanguage>(language()));
}

QString SettingsWindowModel::shortcutLabel(const QString& name, int) const {
    return text(shortcutLabelKey(name));
}

QString SettingsWindowModel::shortcutText(const QString& name, int) const {
    // The checks run in this order: hot keys present, name among the five, shortcut assigned. The
    // first that fails leads to the "Kein Shortcut" text.
    if (m_hotKeys != nullptr && shortcutNames().contains(name) && m_hotKeys->shortcut(name)) {
        return m_hotKeys->displayText(name);
    }
    return text(QStringLiteral("Kein Shortcut"));
}
