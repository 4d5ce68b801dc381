#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppEnvironment;
class HotKeys;

// The state of the setup window ("Tavrin einrichten"), which leads a new user through three
// steps and shows which are done while it is open:
//   1. copying: done once the history holds a clip;
//   2. direct pasting: done while the environment counts synthetic input as trusted, never in
//      a Wayland session, where the program reaches X11 windows only (the step then says what
//      works there and what does not);
//   3. trying it: done once the panel was opened and a paste was tried. Its two hints say how
//      the panel opens and what ↩ does; in a Wayland session they name the desktop's key
//      binding to `tavrin` and the clipboard, since neither the hot key nor a direct paste
//      reaches a native window.
// The counts and flags are read afresh by refresh(): when the window comes on screen and, while
// it is shown, after every change of the environment's refresh token (a copy changes it; the
// count of clips is not read for a window nobody sees). Step 2 follows the environment directly.
//
// Closing the window, by any means, records "didShowOnboarding", so the window no longer opens
// by itself at launch.
//
// Main thread only. The environment is held without owning it; once it is gone the model keeps
// its last values and its actions do nothing. `hotKeys` may be null (the panel then counts as
// without a shortcut) and must otherwise outlive the model.
class OnboardingModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int capturedCount READ capturedCount NOTIFY changed)
    Q_PROPERTY(bool didOpenPanel READ didOpenPanel NOTIFY changed)
    Q_PROPERTY(bool didTryPaste READ didTryPaste NOTIFY changed)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY changed)
    Q_PROPERTY(bool waylandSession READ waylandSession CONSTANT)
    Q_PROPERTY(bool step1Done READ step1Done NOTIFY changed)
    Q_PROPERTY(bool step2Done READ step2Done NOTIFY changed)
    Q_PROPERTY(bool step3Done READ step3Done NOTIFY changed)
    // The display text of the panel's shortcut (togglePanel, "Strg+Alt+V") in the interface
    // language; empty while it has none. Follows every change of it and of the language.
    Q_PROPERTY(QString panelShortcut READ panelShortcut NOTIFY panelShortcutChanged)
    // Changes with the interface language; texts bound through text() follow it.
    Q_PROPERTY(int language READ language NOTIFY languageChanged)
    // Step 3's key cap for opening the panel: the panel's shortcut, none in a Wayland session.
    Q_PROPERTY(QString openPanelKey READ openPanelKey NOTIFY panelShortcutChanged)
    // Step 3's hints beside the key caps, in the interface language.
    Q_PROPERTY(QString openPanelHint READ openPanelHint NOTIFY languageChanged)
    Q_PROPERTY(QString pasteHint READ pasteHint NOTIFY languageChanged)
    // What works where in a Wayland session, one note a line, in the interface language;
    // empty in an X11 session.
    Q_PROPERTY(QStringList waylandNotes READ waylandNotes NOTIFY languageChanged)

public:
    static constexpr const char* kWindowTitleKey = "Tavrin einrichten";

    explicit OnboardingModel(AppEnvironment& environment, HotKeys* hotKeys = nullptr,
                             QObject* parent = nullptr);

    int capturedCount() const { return m_capturedCount; }
    bool didOpenPanel() const { return m_didOpenPanel; }
    bool didTryPaste() const { return m_didTryPaste; }
    bool accessibilityGranted() const;
    bool step1Done() const { return m_capturedCount > 0; }
    bool waylandSession() const { return m_waylandSession; }
    bool step2Done() const { return accessibilityGranted() && !waylandSession(); }
    bool step3Done() const { return m_didOpenPanel && m_didTryPaste; }
    int language() const;
    QString panelShortcut() const;
    QString openPanelKey() const;
    QString openPanelHint() const;
    QString pasteHint() const;
    QStringList waylandNotes() const;

    // The window title in the environment's interface language.
    QString windowTitle() const;
    // `key` in the interface language. `language` is only there so a QML binding that passes
    // the property is evaluated again when the language changes.
    Q_INVOKABLE QString text(const QString& key, int language = 0) const;

    // Reads the clip count (0 when it cannot be read) and the two onboarding flags.
    Q_INVOKABLE void refresh();
    // Checks at once whether synthetic input is trusted now, instead of waiting for the next
    // periodic check.
    Q_INVOKABLE void checkPermissionAgain();
    // Starts the program anew.
    Q_INVOKABLE void restart();
    // "Fertig": asks the window to close (closeRequested()).
    Q_INVOKABLE void done();

    // The window was closed, by "Fertig" or its close button: records "didShowOnboarding".
    void windowClosed();
    // Whether the window is on screen; while not, changes of the refresh token are not read.
    // True at creation.
    void setShown(bool shown);

signals:
    void changed();
    void languageChanged();
    void panelShortcutChanged();
    void closeRequested();

private:
    QPointer<AppEnvironment> m_environment;
    HotKeys* m_hotKeys;
    bool m_waylandSession;
    int m_capturedCount = 0;
    bool m_shown = true;
    bool m_didOpenPanel = false;
    bool m_didTryPaste = false;
};
