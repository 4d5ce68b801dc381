#pragma once

#include "CaptureMode.h"

#include <AppLanguage.h>
#include <BoardGroup.h>
#include <ClipItem.h>

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class AppEnvironment;
class HotKeys;

// What a menu entry does when chosen. The payload of the entry says which clip, mode, work
// context or interval.
enum class MenuCommand {
    none,               // an inactive text, a separator or a section title
    showHistorySaveFailure,  // "Verlauf kann nicht gespeichert werden …": tell the cause
    finishSetup,        // "⚠️ Einrichtung abschließen …" (in a Wayland session "⚠️ Unter
                        // Wayland nur eingeschränkt …"): show the setup window
    cancelStack,        // end the running paste stack
    togglePanel,        // hide the floating panel when visible, else show it
    setUpVoicePaste,    // open the settings window in front
    pasteClip,          // payload: the clip id (qint64)
    setCaptureMode,     // payload: the raw value of the mode
    setContext,         // payload: the group id (qint64), or null for "Alle Boards"
    setForgetInterval,  // payload: seconds (double)
    openLibrary,
    openSettings,
    openSetup,
    checkForUpdates,
    quit,
};

// One entry of the tray menu, as the view shows it.
struct MenuRow {
    enum class Kind {
        action,     // an item that can be chosen; `checkable` ones belong to a picker
        text,       // an inactive item
        separator,
        section,    // the title of an inline picker
        submenu,    // `children` are its items
    };

    Kind kind = Kind::action;
    QString text;
    MenuCommand command = MenuCommand::none;
    QVariant payload;
    // Shown next to the entry ("Ctrl+Q"); empty for none.
    QString shortcut;
    // The symbol's name; the view maps it to an icon or leaves it out.
    QString symbol;
    bool checkable = false;
    bool checked = false;
    // Removes or discards something (drawn in the destructive colour).
    bool destructive = false;
    std::vector<MenuRow> children;

    bool operator==(const MenuRow& other) const = default;
};

// What the menu is built from: a snapshot of the environment at one rebuild.
struct MenuState {
    bool accessibilityGranted = false;
    // A Wayland session: the warning row says the program is limited there, whatever the
    // permission says.
    bool waylandSession = false;
    bool stackActive = false;
    qint64 stackRemaining = 0;
    // Display text of the togglePanel shortcut; none while it has no shortcut.
    std::optional<QString> togglePanelShortcut;
    // Display text of the voicePaste shortcut; none while it has no shortcut.
    std::optional<QString> voicePasteShortcut;
    // The newest clips (pinned first), at most MenuModel::kQuickAccessLimit.
    QList<ClipItem> recentClips;
    CaptureMode captureMode = CaptureMode::active;
    QList<BoardGroup> groups;
    std::optional<qint64> activeContextGroupID;
    double forgetInterval = 3600.0;
    AppLanguage language = AppLanguage::german;
    // Why the history cannot be saved; none while it is saved.
    std::optional<QString> historySaveFailure;

    // Reads the environment: the five newest clips and the board groups synchronously (a failed
    // read gives none), the paste stack, the stored forget interval, the interface language and
    // whether the history can be saved.
    // `hotKeys` may be null: every name then counts as without a shortcut. Main thread only.
    static MenuState read(AppEnvironment& environment, const HotKeys* hotKeys);
};

// The tray menu as a pure function of its state: the rows, top to bottom, with their texts in
// the state's language. Holds no state.
class MenuModel {
public:
    static constexpr int kQuickAccessLimit = 5;
    // A clip title longer than this many characters is cut to it and "…" added.
    static constexpr int kTitleCharacterLimit = 44;

    struct ForgetIntervalChoice {
        const char* label;
        double seconds;
    };
    static const std::vector<ForgetIntervalChoice>& forgetIntervalChoices();

    static std::vector<MenuRow> build(const MenuState& state);

    // The command whose key the menu shows for it ("Strg+Umschalt+B", "Strg+,", "Strg+Q"), or
    // none. The tray answers these keys while the menu or one of the program's windows has the
    // keyboard; they are no global hot keys.
    static MenuCommand commandForKey(QKeyCombination key);

    // What the user is told while the history cannot be saved, `failure` being the cause: the
    // notification when it begins, and again when its menu row is chosen.
    static QString historySaveFailureMessage(const QString& failure, AppLanguage language);

    // The title of a clip in the quick-access list: its display title, else its kind's label;
    // more than 44 characters become the first 44 and "…".
    static QString menuTitle(const ClipItem& clip, AppLanguage language);

    // Label key ("Ein", "Vergesslich", "Aus") and symbol name of a capture mode.
    static QString captureModeLabelKey(CaptureMode mode);
    static QString captureModeSymbol(CaptureMode mode);
};
