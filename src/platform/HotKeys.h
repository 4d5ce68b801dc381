#pragma once

#include "KeyCombination.h"

#include <TavrinError.h>

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

class SettingsBackend;

// The program's named global shortcuts.
namespace HotKeyNames {

inline const QString togglePanel = QStringLiteral("togglePanel");
inline const QString pastePlainLast = QStringLiteral("pastePlainLast");
inline const QString openPalette = QStringLiteral("openPalette");
inline const QString voicePaste = QStringLiteral("voicePaste");
inline const QString voiceDictation = QStringLiteral("voiceDictation");

}  // namespace HotKeyNames

// Global shortcuts by name: each of the five names of HotKeyNames has an optional default,
// and the shortcut the user records replaces it. Handlers run on key-down and key-up of the
// shortcut currently assigned to their name, whichever window has the focus.
//
// A name is grabbed from the desktop while it has a shortcut and at least one handler; a name
// without a shortcut never fires. When the desktop refuses a grab (another program holds the
// combination), the name stays inactive and problem() tells why.
//
// Recorded shortcuts live in the settings under settingsKey(name) as KeyCombination text; an
// empty text means the user removed the shortcut; no stored value means the default.
//
// Everything that shows a shortcut reads it here and follows shortcutChanged().
//
// Main thread only: handlers are registered and called there. A handler may register or
// remove handlers while it runs.
class HotKeys : public QObject {
    Q_OBJECT

public:
    // `escape`: Escape pressed while the shortcut is held down. The shortcut's grab takes every
    // key until the shortcut is let go, so no window sees that Escape.
    enum class Event { keyDown, keyUp, escape };
    using Handler = std::function<void()>;

    // Why a shortcut is not active.
    class Error : public TavrinError {
    public:
        enum class Case {
            taken,           // another program holds the combination, or another name has it
            unsupportedKey,  // the keyboard has no such key
            noDisplay,       // no desktop session to grab keys on
        };
        Error(Case errorCase, const KeyCombination& combination);
        Case errorCase() const noexcept { return m_case; }
        const KeyCombination& combination() const noexcept { return m_combination; }

    private:
        Case m_case;
        KeyCombination m_combination;
    };

    // `settings` holds the recorded shortcuts; none keeps them in memory only. Not owned.
    explicit HotKeys(SettingsBackend* settings);
    virtual ~HotKeys();

    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // The five names, in the order of HotKeyNames.
    static QList<QString> names();
    // togglePanel: Ctrl+Alt+V, voicePaste: Alt+Shift+V, the others none.
    static std::optional<KeyCombination> defaultShortcut(const QString& name);
    // Where the recorded shortcut of `name` is stored ("hotKeyTogglePanel", ...).
    static QString settingsKey(const QString& name);

    // The shortcut now assigned to `name`, or none. Throws std::invalid_argument for an
    // unknown name (as does every member taking a name).
    std::optional<KeyCombination> shortcut(const QString& name) const;
    // The display text of the assigned shortcut in the interface language (or `language`):
    // "Strg+Alt+V", "Ctrl+Alt+V"; empty when none. The stored form is toString()'s.
    QString displayText(const QString& name,
                        std::optional<AppLanguage> language = std::nullopt) const;

    // Adds a handler; the first handler of a name with a shortcut grabs it.
    void onKeyDown(const QString& name, Handler handler);
    void onKeyUp(const QString& name, Handler handler);
    // Adds a handler of Escape while the shortcut of `name` is held; grabs nothing by itself.
    void onEscapeWhileHeld(const QString& name, Handler handler);
    // Drops every handler of `name` and releases its grab.
    void removeHandlers(const QString& name);

    // Assigns a recorded shortcut (none: no shortcut) and stores it. When the name has
    // handlers, the new combination is grabbed first; if that fails, Error is thrown and the
    // previous shortcut stays assigned, stored and grabbed. A combination another name has is
    // refused as taken.
    void setShortcut(const QString& name, std::optional<KeyCombination> combination);
    // Forgets the recorded shortcut; the default applies again. Throws like setShortcut.
    void resetToDefault(const QString& name);

    // Whether the shortcut of `name` is grabbed now.
    bool isActive(const QString& name) const;
    // Why a name with handlers and a shortcut is not active; none when it is (or when it has
    // no handler or no shortcut).
    std::optional<Error> problem(const QString& name) const;

signals:
    // The shortcut assigned to `name` is another now (recorded, removed or back to the
    // default); emitted once the new one is assigned and stored.
    void shortcutChanged(const QString& name);

protected:
    enum class GrabResult { grabbed, taken, unsupportedKey, noDisplay };

    // Takes `combination` from the desktop so its presses reach deliver().
    virtual GrabResult grab(const KeyCombination& combination) = 0;
    // Gives a grabbed combination back.
    virtual void ungrab(const KeyCombination& combination) = 0;

    // Runs the handlers for `event` of the name whose active shortcut is `combination`.
    // Implementations call it once per press and once per release (auto-repeat filtered).
    void deliver(const KeyCombination& combination, Event event);

    // Implementations call it from their destructor: gives every grab back while the derived
    // object still exists.
    void releaseAllGrabs();

    // Implementations call it when the keyboard's layout or key map changed: every shortcut is
    // given back and grabbed anew, since its key may sit elsewhere now. A name whose key the new
    // layout lacks becomes inactive with its problem, one that lacked it may become active;
    // shortcutChanged() is emitted for each name whose state changed.
    void renewGrabs();

private:
    struct Entry {
        std::optional<KeyCombination> shortcut;
        QList<Handler> keyDownHandlers;
        QList<Handler> keyUpHandlers;
        QList<Handler> escapeHandlers;
        bool grabbed = false;
        std::optional<Error::Case> problem;
    };

    Entry& entry(const QString& name);
    const Entry& entry(const QString& name) const;
    std::optional<KeyCombination> loadShortcut(const QString& name) const;
    void storeShortcut(const QString& name, const std::optional<KeyCombination>& combination);
    void addHandler(const QString& name, Event event, Handler handler);
    // Grabs the name's shortcut when it has one and a handler and is not grabbed yet.
    void updateGrab(const QString& name);
    void releaseGrab(Entry& entry);
    std::optional<QString> nameHolding(const KeyCombination& combination,
                                       const QString& except) const;

    SettingsBackend* m_settings;
    std::map<QString, Entry> m_entries;
};
