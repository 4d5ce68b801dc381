#pragma once

#include <MenuActions.h>
#include <MenuModel.h>
#include <TrayIconState.h>

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class AppEnvironment;
class HotKeys;
class NoticeWindow;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QWidget;
class UpdateChecker;
class WindowSystem;

// The program's permanent face: the tray icon with its menu, or, on a desktop without a tray,
// a small window offering the same menu.
//
// The menu is read from the environment (MenuModel) each time it is about to open, and after
// every change the environment or the hot keys announce, closed or open (a desktop's tray may
// read a closed menu); the newest clips and the boards, which change with every copy (the
// refresh token), are read again for an open menu only. A new state that keeps the menu's
// layout, as new clips do, updates the changed entries in place; only a new layout builds the
// entries again. The icon follows the capture mode and the paste stack and bounces once per
// stored capture (TrayIconState).
//
// A left click on the icon opens the menu at the pointer, as the right click does; a middle
// click does nothing.
//
// "Nach Updates suchen …" makes the update checker on its first use and runs a check; a newer
// version opens its release page, and the outcome is shown as a tray message.
//
// While the history cannot be saved, the icon carries its warning badge, the menu its row, and
// one tray message tells the cause when the state begins.
//
// Main thread only. The environment, window system and hot keys (may be null) must outlive
// the controller.
class TrayController : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> openSettings;
        std::function<void()> quit;
        // Opens a newer version's release page; the desktop's browser when empty.
        std::function<void(const QUrl&)> openReleasePage;
    };

    static constexpr int kBounceFrameMilliseconds = 40;

    TrayController(AppEnvironment& environment, WindowSystem& windowSystem, HotKeys* hotKeys,
                   Callbacks callbacks, QObject* parent = nullptr);
    ~TrayController() override;

    // Shows the tray icon when the desktop offers a tray, else the small window.
    void show();
    bool usesTray() const { return m_usesTray; }

    QMenu& menu() const { return *m_menu; }
    QSystemTrayIcon& trayIcon() const { return *m_trayIcon; }
    // None unless shown without a tray.
    QWidget* fallbackWindow() const { return m_fallbackWindow.get(); }
    // None before the first line told without a balloon.
    QWidget* noticeWindow() const;
    const TrayIconState& iconState() const { return m_iconState; }
    // None before the first update check.
    UpdateChecker* updateChecker() const { return m_updateChecker; }

    void rebuildMenu();
    void checkForUpdates();

protected:
    // The keys the menu shows for its commands, while the menu or any window of the program
    // has the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A tray message was shown with `text`; without a tray balloon, a message box (an answer
    // to the user's command) or the notice window (a line the program tells on its own).
    void messageShown(const QString& text);

private:
    // Indices from the top rows down to one row (into a submenu's children).
    using RowPath = std::vector<std::size_t>;

    // The same kinds of rows in the same places: the built menu can take `rows` in place.
    static bool sameLayout(const std::vector<MenuRow>& rows, const std::vector<MenuRow>& built);
    // Brings the entries of `menu`, built from `built`, to `rows` of the same layout.
    static void updateRows(QMenu& menu, const std::vector<MenuRow>& rows,
                           const std::vector<MenuRow>& built);
    static QString actionText(const MenuRow& row);
    const MenuRow* rowAt(const RowPath& path) const;
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void scheduleRebuild();
    void updateIcon();
    void showBounceFrame();
    QIcon iconFor(TrayIconState::Symbol symbol, qreal lift) const;
    // Gives the tray the icon unless it shows that one already: a copy in a mode that does not
    // bounce changes nothing on the icon, and every icon set is painted again, with a round trip
    // to the X server, on the main thread.
    void showIcon(TrayIconState::Symbol symbol, qreal lift);
    // A menu entry's symbol from the icon table, in the menu's text colour.
    static QIcon menuSymbol(const QString& symbol);
    bool showsBalloons() const;
    // An answer to a command the user gave in the program's menu: without a balloon, a message
    // box, which takes the keyboard (the user is in the program's window already).
    void showMessage(const QString& text, bool warning = false);
    // A line the program tells on its own: without a balloon, the notice window, which leaves
    // the keyboard with the window the user works in.
    void showNotice(const QString& text, bool warning = false);
    // A balloon is placed beside the icon; until the tray host has embedded it (the icon has no
    // place yet, as right after the start) the balloon would stand in the screen's corner, so it
    // waits for a place (a few seconds at most).
    void showBalloonWhenPlaced(const QString& text, bool warning, int triesLeft);
    void tellHistorySaveFailure();
    // The small window's texts in the interface language of the moment.
    void translateFallbackWindow();

    AppEnvironment& m_environment;
    HotKeys* m_hotKeys;
    Callbacks m_callbacks;
    MenuActions m_actions;
    MenuState m_state;
    // The rows the menu shows now.
    std::vector<MenuRow> m_rows;
    bool m_menuBuilt = false;
    TrayIconState m_iconState;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_trayIcon;
    std::unique_ptr<QWidget> m_fallbackWindow;
    QLabel* m_fallbackNote = nullptr;
    QPushButton* m_fallbackButton = nullptr;
    std::unique_ptr<NoticeWindow> m_noticeWindow;
    QTimer* m_bounceTimer;
    // Drawn icons by symbol, lift, warning and colour.
    mutable QHash<QString, QIcon> m_icons;
    // The key in m_icons of the icon the tray shows.
    QString m_shownIcon;
    int m_bounceFrame = -1;
    bool m_rebuildPending = false;
    bool m_usesTray = false;
    // The current failure to save the history was told; cleared when saving works again.
    bool m_toldHistorySaveFailure = false;
    UpdateChecker* m_updateChecker = nullptr;
};
