#pragma once

#include "AIProviderKind.h"

#include <QLatin1StringView>
#include <QStringList>

class SettingsBackend;

// The facade of the language-model providers. So far it holds the user's choices as read at
// construction; requests and providers come with the AI features.
//
// Main thread only.
class AIService {
public:
    static constexpr QLatin1StringView kProviderKey{"aiProvider"};
    static constexpr QLatin1StringView kSavedInstructionsKey{"aiSavedInstructions"};
    static constexpr QLatin1StringView kCloudMaskingEnabledKey{"cloudMaskingEnabled"};
    static constexpr QLatin1StringView kMaskAmountsKey{"cloudMaskAmounts"};

    // Reads the four settings; starts no request and never fails. An absent or unknown provider
    // gives off, absent instructions an empty list, absent or non-boolean flags true.
    explicit AIService(const SettingsBackend& settings);

    AIProviderKind provider() const { return m_provider; }
    const QStringList& savedInstructions() const { return m_savedInstructions; }
    bool cloudMaskingEnabled() const { return m_cloudMaskingEnabled; }
    bool maskAmountsEnabled() const { return m_maskAmountsEnabled; }

private:
    AIProviderKind m_provider = AIProviderKind::off;
    QStringList m_savedInstructions;
    bool m_cloudMaskingEnabled = true;
    bool m_maskAmountsEnabled = true;
};
