/*
 * Keeps the settings tabs as one constant table and filters it by hasPage, so the order of the
 * rows here is also the order of the list that SettingsWindowModel::tabs() hands to the view.
 */
#include "SettingsTabs.h"

const QList<SettingsTabInfo>& SettingsTabs::all() {
    // Built once, on the first call; callers may hold on to the returned reference, since the list
    // lives until the program ends.
    static const QList<SettingsTabInfo> tabs = {
        {SettingsTab::general, QStringLiteral("general"), QStringLiteral("Allgemein"),
         QStringLiteral("gearshape"), 0, false},
        {SettingsTab::shortcuts, QStringLiteral("shortcuts"), QStringLiteral("Kurzbefehle"),
         QStringLiteral("keyboard"), 440, true},
        {SettingsTab::placeholders, QStringLiteral("placeholders"), QStringLiteral("Platzhalter"),
         QStringLiteral("curlybraces"), 560, true},
        {SettingsTab::actions, QStringLiteral("actions"), QStringLiteral("Aktionen"),
         QStringLiteral("command"), 480, true},
        {SettingsTab::ai, QStringLiteral("ai"), QStringLiteral("KI"), QStringLiteral("sparkles"),
         500, true},
        {SettingsTab::privacy, QStringLiteral("privacy"), QStringLiteral("Privatsphäre"),
         QStringLiteral("lock.shield"), 590, false},
        {SettingsTab::about, QStringLiteral("about"), QStringLiteral("Über"),
         QStringLiteral("info.circle"), 520, false},
    };
    return tabs;
}

QList<SettingsTabInfo> SettingsTabs::shown() {
    QList<SettingsTabInfo> result;
    for (const SettingsTabInfo& info : all()) {
        if (info.hasPage) {
            result.append(info);
        }
    }
    return result;
}
