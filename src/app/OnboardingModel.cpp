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
    connect(&environment, &AppEnvironment::refreshTokenChanged, this, &OnboardingModel::refresh);
    connect(&environment, &AppEnvironment::accessibilityGrantedChanged, this,
            &OnboardingModel::changed);
    connect(&environment, &AppEnvironment::appLanguageChanged, this,
            &OnboardingModel::languageChanged);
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
    return static_cast<int>(m_environment ? m_environment->appLanguage() : AppLanguage::german);
}

QString OnboardingModel::panelShortcut() const {
    return m_hotKeys != nullptr ? m_hotKeys->displayText(HotKeyNames::togglePanel) : QString();
}

QString OnboardingModel::windowTitle() const {
    return text(QString::fromUtf8(kWindowTitleKey));
}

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
        m_capturedCount = 0;
    }
    const SettingsStore& settings = m_environment->settings();
    m_didOpenPanel = settings.didOpenPanel();
    m_didTryPaste = settings.didTryPaste();
    emit changed();
}

void OnboardingModel::checkPermissionAgain() {
    if (m_environment) {
        m_environment->accessibilityPollTick();
    }
}

void OnboardingModel::restart() {
    if (m_environment) {
        m_environment->relaunch();
    }
}

void OnboardingModel::done() {
    emit closeRequested();
}

void OnboardingModel::windowClosed() {
    if (m_environment) {
        m_environment->settings().setDidShowOnboarding(true);
    }
}
