/*
 * Looks up interface texts and shortcut names in the environment's current language, and counts
 * language changes in a revision so that bindings which read it run again.
 */
#include "PanelTexts.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>
#include <KeyNames.h>

PanelTexts::PanelTexts(AppEnvironment& environment, QObject* parent)
    : QObject(parent), m_environment(&environment) {
    connect(&environment, &AppEnvironment::appLanguageChanged, this, [this] {
        ++m_revision;
        emit revisionChanged();
    });
}

// The environment is held weakly: once it is gone, the lookup is passed no language.
QString PanelTexts::t(const QString& key) const {
    return localized(key, m_environment ? std::optional(m_environment->appLanguage())
                                        : std::nullopt);
}

QString PanelTexts::format(const QString& key, const QString& argument) const {
    return t(key).arg(argument);
}

QString PanelTexts::shortcut(int modifiers, const QString& key) const {
    return KeyNames::shortcut(Qt::KeyboardModifiers::fromInt(modifiers), key,
                              m_environment ? std::optional(m_environment->appLanguage())
                                            : std::nullopt);
}
