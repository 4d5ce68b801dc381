/*
 * Presents settings owned by the environment as indices and switches for the view, and passes the
 * user's choices back. Values are read through the environment on each call, except start at
 * login, which is cached here. Changes to language, display size and accessibility come back as
 * the environment's signals, relayed as changed, while the setters for the login item and the
 * clipboard emit it themselves. The environment is held by a QPointer, so once it is destroyed the
 * getters return fallback values and the actions on it do nothing.
 */
#include "GeneralSettingsController.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>
#include <LoginItem.h>
#include <neighbours/OnboardingController.h>
#include <SettingsStore.h>

GeneralSettingsController::GeneralSettingsController(AppEnvironment& environment,
                                                     QObject* parent)
    : QObject(parent), m_environment(&environment) {
    // Signal to signal: the one changed makes the view read all its notifying properties again,
    // whichever of the three sources moved.
    connect(&environment, &AppEnvironment::appLanguageChanged, this,
            &GeneralSettingsController::changed);
    connect(&environment, &AppEnvironment::displayFontSizeChanged, this,
            &GeneralSettingsController::changed);
    connect(&environment, &AppEnvironment::accessibilityGrantedChanged, this,
            &GeneralSettingsController::changed);
    m_launchAtLogin = readLaunchAtLogin();
}

void GeneralSettingsController::loadSettings() {
    m_launchAtLogin = readLaunchAtLogin();
    emit changed();
}

bool GeneralSettingsController::readLaunchAtLogin() const {
    LoginItem* item = m_environment ? m_environment->loginItem() : nullptr;
    return item != nullptr && item->isEnabled();
}

int GeneralSettingsController::language() const {
    const AppLanguage current = m_environment ? m_environment->appLanguage() : AppLanguage::german;
    for (size_t i = 0; i < kAllAppLanguages.size(); ++i) {
        if (kAllAppLanguages[i] == current) {
            return int(i);
        }
    }
    return 0;
}

void GeneralSettingsController::chooseLanguage(int index) {
    if (m_environment && index >= 0 && size_t(index) < kAllAppLanguages.size()) {
        // No changed is emitted here; it arrives through the relay set up in the constructor.
        m_environment->setAppLanguage(kAllAppLanguages[size_t(index)]);
    }
}

QStringList GeneralSettingsController::languageNames() const {
    // The view hands a name's position to chooseLanguage, so the order must match
    // kAllAppLanguages, and a new language needs an entry in both.
    return {QStringLiteral("Deutsch"), QStringLiteral("English")};
}

void GeneralSettingsController::setLaunchAtLogin(bool on) {
    // Compared with the cached value, not with the login item itself.
    if (on == m_launchAtLogin) {
        return;
    }
    LoginItem* item = m_environment ? m_environment->loginItem() : nullptr;
    if (item == nullptr) {
        // Nothing to register with: the program is not started at login.
        m_launchAtLogin = false;
        // The value held is unchanged, but the user has already flipped the control; the signal
        // makes the view read the real state again.
        emit changed();
        return;
    }
    try {
        if (on) {
            item->registerItem();
        } else {
            item->unregister();
        }
        m_launchAtLogin = on;
    } catch (const TavrinError&) {
        // Dropped on purpose: the switch shows the registration as it really is instead.
        m_launchAtLogin = item->isEnabled();
    }
    emit changed();
}

QStringList GeneralSettingsController::displaySizeTitleKeys() const {
    return {QStringLiteral("Kompakt"), QStringLiteral("Standard"), QStringLiteral("Groß")};
}

int GeneralSettingsController::displaySizeIndexFor(double points) {
    for (size_t i = 0; i < kDisplaySizes.size(); ++i) {
        // Exact comparison works because 13.0, 14.0 and 15.5 have exact binary forms. 15.5 gives
        // 2, while 15.4 matches nothing and gives -1.
        if (kDisplaySizes[i] == points) {
            return int(i);
        }
    }
    return -1;
}

int GeneralSettingsController::displaySizeIndex() const {
    return m_environment ? displaySizeIndexFor(m_environment->displayFontSize()) : -1;
}

void GeneralSettingsController::chooseDisplaySize(int index) {
    // The index is checked for being negative before the cast, since -1 as size_t would be a huge
    // number.
    if (m_environment && index >= 0 && size_t(index) < kDisplaySizes.size()) {
        m_environment->setDisplayFontSize(kDisplaySizes[size_t(index)]);
    }
}

bool GeneralSettingsController::restoreClipboard() const {
    return m_environment && m_environment->settings().restoreClipboard();
}

void GeneralSettingsController::setRestoreClipboard(bool on) {
    if (!m_environment) {
        return;
    }
    m_environment->settings().setRestoreClipboard(on);
    // The constructor connects no signal for this setting, so the view learns of the change only
    // from here.
    emit changed();
}

bool GeneralSettingsController::directPasteReady() const {
    // Both conditions are needed: in a Wayland session the result is false even with accessibility
    // granted.
    return m_environment && m_environment->accessibilityGranted() && !waylandSession();
}

bool GeneralSettingsController::waylandSession() const {
    return m_environment && m_environment->isWaylandSession();
}

void GeneralSettingsController::openSetup() {
    if (m_environment) {
        m_environment->onboardingController().show();
    }
}
