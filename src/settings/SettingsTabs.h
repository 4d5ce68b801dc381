#pragma once

#include <QList>
#include <QString>

// The tabs of the settings window in their fixed order. A tab's title is a German text key, its
// symbol a name of the icon table. A tab whose page is not built yet stays out of the window.
enum class SettingsTab { general, shortcuts, placeholders, actions, ai, privacy, about };

struct SettingsTabInfo {
    SettingsTab tab;
    // The page's name ("shortcuts"); the view picks the page by it.
    QString name;
    QString titleKey;
    QString symbol;
    // Height of the tab's content in pixels; 0 leaves it to the content.
    int height = 0;
    bool hasPage = false;
};

namespace SettingsTabs {

// Width of the window on every tab, in pixels.
inline constexpr int kWindowWidth = 520;

// All seven, in the window's order.
const QList<SettingsTabInfo>& all();
// The tabs the window shows: those with a page, in the same order.
QList<SettingsTabInfo> shown();

}  // namespace SettingsTabs
