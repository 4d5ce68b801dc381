#pragma once

#include <AppLanguage.h>
#include <PaletteActionCatalog.h>

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <vector>

class SettingsStore;

// The state and actions of the settings window's "Aktionen" tab: one switch per action of the
// command palette's catalogue, grouped by category, with its use count from the palette.
// Switching an action off only hides it in the palette.
//
// The tab writes "disabledActionIDs" and nothing else, always whole and sorted, and only on a
// user's action (a switch flipped, "Alle aktivieren"); ids the catalogue no longer lists stay
// stored. The use counts ("paletteUsage") are read when the tab is shown, never written.
//
// Views bind to `revision` (it changes with every state change) and pass it to the invokables
// that read state; `categories` changes only when the catalogue is built again (load,
// language), so a switch is never rebuilt while it is being flipped.
//
// Main thread only. The store must outlive the controller.
class ActionSettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY catalogueChanged)
    Q_PROPERTY(bool canEnableAll READ canEnableAll NOTIFY changed)
    Q_PROPERTY(QString introduction READ introduction NOTIFY changed)

public:
    explicit ActionSettingsController(SettingsStore& settings, QObject* parent = nullptr);

    // Builds the catalogue again and reads the switched-off ids and the use counts afresh; run
    // each time the tab is shown. Writes nothing.
    Q_INVOKABLE void loadSettings();
    // The language of the texts computed here (the catalogue's too); the window sets it and
    // follows its changes.
    void setLanguage(AppLanguage language);

    int revision() const { return m_revision; }
    // [{name, entries: [{id, title}]}] in catalogue order, names and titles shown unchanged.
    QVariantList categories() const;
    // The explanation at the top, with the palette's shortcut in the key names of the language.
    QString introduction() const;

    QSet<QString> disabled() const { return m_disabled; }
    Q_INVOKABLE bool isEnabled(const QString& actionID, int revision = 0) const;
    // On removes the id from the switched-off set, off adds it; then the whole set is stored.
    Q_INVOKABLE void setEnabled(bool on, const QString& actionID);
    // Switches everything on: stores an empty array (not an absent key).
    Q_INVOKABLE void enableAll();
    // True while anything is switched off, ids the catalogue does not list included.
    bool canEnableAll() const { return !m_disabled.isEmpty(); }
    // "%lld × genutzt" with the action's count from 1 on; empty for a missing count or one of 0
    // or less.
    Q_INVOKABLE QString usageText(const QString& actionID, int revision = 0) const;

signals:
    void changed();
    void catalogueChanged();

private:
    QString text(const QString& key) const;
    void touch();
    void save();

    SettingsStore& m_settings;
    AppLanguage m_language;
    int m_revision = 0;
    std::vector<PaletteActionCatalog::Category> m_catalogue;
    QSet<QString> m_disabled;
    QMap<QString, qint64> m_usage;
};
