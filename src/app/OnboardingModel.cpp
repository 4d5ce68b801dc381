/*
 * Supplies the setup window with its texts, the permission state and the user's progress. Signals
 * from the environment and the hot keys drive it: permission, language and shortcut changes are
 * passed on at once, while a new refresh token leads to a re-read only as long as the window is
 * shown. Texts go through one lookup in the current language, and the Wayland flag taken at
 * construction chooses between wordings. Methods that use the environment after construction test
 * it for null first.
 */
#include "OnboardingModel.h"

#include "AppEnvironment.h"

#include <ClipStore.h>
#include <HotKeys.h>
#include <SettingsStore.h>

#include <AppLanguage.h>

OnboardingModel::OnboardingModel(AppEnvironment& environment, HotKeys* hotKeys, QObject* parent)
    : QObject(parent),
      m_environment(&environment),
      m_hotKeys(hotKeys),
      m_waylandSession(environment.isWaylandSession()) {
    // While the window is hidden, a token change is ignored, which saves counting the clips each
    // time.
    connect(&environment, &AppEnvironment::refreshTokenChanged, this, [this] {
        if (m_shown) refresh();
    });
    // No refresh is needed here: accessibilityGranted reads the environment at each call, so
    // announcing the change is enough.
    connect(&environment, &AppEnvironment::accessibilityGrantedChanged, this,
            &OnboardingModel::changed);
    connect(&environment, &AppEnvironment::appLanguageChanged, this,
            &OnboardingModel::languageChanged);
    // The key names are words of the language too ("Strg", "Ctrl").
    connect(&environment, &AppEnvironment::appLanguageChanged, this,
            &OnboardingModel::panelShortcutChanged);
    if (hotKeys != nullptr) {
        connect(hotKeys, &HotKeys::shortcutChanged, this, [this](const QString& name) {
            if (name == HotKeyNames::togglePanel) {
                emit panelShortcutChanged();
            }
        });
    }
}

bool OnboardingModel::accessibilityGranted() const {
    return m_environment && m_environment->accessibilityGranted();
}

int OnboardingModel::language() const {
    // Without an environment the language is German, the one the text keys are written in.
    return static_cast<int>(m_environment ? m_environment->appLanguage() : AppLanguage::german);
}

QString OnboardingModel::panelShortcut() const {
    return m_hotKeys != nullptr ? m_hotKeys->displayText(HotKeyNames::togglePanel,
                                                         static_cast<AppLanguage>(language()))
                                : QString();
}

QString OnboardingModel::openPanelKey() const {
    // The hot key does not work in Wayland windows, so no key is given there and openPanelHint
    // names the desktop's own shortcut instead.
    return m_waylandSession ? QString() : panelShortcut();
}

QString OnboardingModel::openPanelHint() const {
    return text(m_waylandSession
                    ? QStringLiteral("Verlauf öffnen – dein Desktop-Kürzel für „tavrin“")
                    : QStringLiteral("Verlauf öffnen – über jeder App"));
}

QString OnboardingModel::pasteHint() const {
    return text(m_waylandSession ? QStringLiteral("legt die Auswahl in die Zwischenablage")
                                 : QStringLiteral("fügt in die zuletzt aktive App ein"));
}

QStringList OnboardingModel::waylandNotes() const {
    if (!m_waylandSession) {
        return {};
    }
    // How late a copy from a native window arrives differs between compositors (one hands
    // every copy over at once, others only the newest once an X11 window gets the focus):
    // the note says what holds on all of them.
    static const char* const notes[] = {
        "Wayland-Sitzung: Tavrin läuft über XWayland und erreicht nur Programme mit "
        "X11-Fenstern.",
        "Geht in X11-Fenstern: Kopieren, direktes Einfügen mit ↩ und das Tastenkürzel.",
        "Geht nicht in Wayland-Fenstern: Das Tastenkürzel wirkt nicht, und ↩ legt die Auswahl "
        "nur in die Zwischenablage (dann Strg+V drücken). Kopien aus Wayland-Fenstern können "
        "Tavrin verspätet erreichen, und nur die neueste.",
        "Woher eine Kopie stammt, ist hier unbekannt: Ausgeschlossene Apps wirken nicht, "
        "Passwort-Manager nur, wenn sie ihre Kopien als vertraulich markieren.",
        "Statt des Tastenkürzels: Ein Kürzel deines Desktops für den Befehl „tavrin“ öffnet das "
        "Panel des laufenden Tavrin.",
    };
    // The lines are translated anew at each call, so a call after a language change gives them in
    // the new language.
    QStringList lines;
    for (const char* note : notes) {
        lines.append(text(QString::fromUtf8(note)));
    }
    return lines;
}

QString OnboardingModel::windowTitle() const {
    return text(QString::fromUtf8(kWindowTitleKey));
}

// The unnamed second argument has no effect on the result; the language comes from language().
QString OnboardingModel::text(const QString& key, int) const {
    return localized(key, static_cast<AppLanguage>(language()));
}

void OnboardingModel::refresh() {
    if (!m_environment) {
        return;
    }
    try {
        m_capturedCount = static_cast<int>(m_environment->store().clipCount());
    } catch (const std::exception&) {
        // A failed read shows as 0 rather than as the last known count, and the rest of the
        // refresh still goes ahead.
        m_capturedCount = 0;
    }
    const SettingsStore& settings = m_environment->settings();
    m_didOpenPanel = settings.didOpenPanel();
    m_didTryPaste = settings.didTryPaste();
    emit changed();
}

void OnboardingModel::setShown(bool shown) {
    // Only sets the flag. Values missed while hidden are not read here, so showing the window
    // needs a call of refresh as well.
    m_shown = shown;
}

void OnboardingModel::checkPermissionAgain() {
    if (m_environment) {
        // Runs the environment's poll step at once; a changed permission reaches the window
        // through accessibilityGrantedChanged, connected in the constructor.
        m_environment->accessibilityPollTick();
    }
}

void OnboardingModel::restart() {
    if (m_environment) {
        m_environment->relaunch();
    }
}

void OnboardingModel::done() {
    // Only asks for the window to be closed. The flag that keeps LaunchSequence::run from showing
    // it again is set in windowClosed, so that call must follow.
    emit closeRequested();
}

void OnboardingModel::windowClosed() {
    if (m_environment) {
        m_environment->settings().setDidShowOnboarding(true);
    }
}
