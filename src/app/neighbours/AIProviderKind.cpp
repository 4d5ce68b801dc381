/*
 * Converts provider kinds to and from their stored text. Parsing compares the input with
 * rawValue() of each listed kind, so the spellings live only in the switch.
 */
#include "AIProviderKind.h"

QString AIProviderKinds::rawValue(AIProviderKind kind) {
    switch (kind) {
    case AIProviderKind::off: return QStringLiteral("off");
    case AIProviderKind::local: return QStringLiteral("local");
    case AIProviderKind::apple: return QStringLiteral("apple");
    case AIProviderKind::cloud: return QStringLiteral("cloud");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("off");
}

std::optional<AIProviderKind> AIProviderKinds::fromRawValue(QStringView raw) {
    for (AIProviderKind kind : kAllAIProviderKinds) {
        if (raw == rawValue(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}
