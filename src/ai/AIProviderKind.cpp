/*
 * Maps each provider choice to its stored text and its picker title; reading goes back through the
 * same mapping, so the two directions cannot drift apart.
 */
#include "AIProviderKind.h"

#include <AppLanguage.h>

QString AIProviderKinds::rawValue(AIProviderKind kind) {
    switch (kind) {
    case AIProviderKind::off: return QStringLiteral("off");
    case AIProviderKind::local: return QStringLiteral("local");
    case AIProviderKind::apple: return QStringLiteral("apple");
    case AIProviderKind::cloud: return QStringLiteral("cloud");
    }
    return QStringLiteral("off");
}

std::optional<AIProviderKind> AIProviderKinds::fromRawValue(QStringView raw) {
    // A new kind must also join this array: otherwise rawValue() could write its text, but reading
    // it back would give none, which AIService turns into off.
    for (AIProviderKind kind : kAllAIProviderKinds) {
        if (raw == rawValue(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString AIProviderKinds::title(AIProviderKind kind) {
    switch (kind) {
    case AIProviderKind::off: return localized(QStringLiteral("Aus"));
    case AIProviderKind::local: return localized(QStringLiteral("Lokales Modell"));
    case AIProviderKind::apple: return localized(QStringLiteral("Systemmodell (auf diesem Computer)"));
    case AIProviderKind::cloud: return localized(QStringLiteral("Cloud (eigener API-Key)"));
    }
    return QString();
}
