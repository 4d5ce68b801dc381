/*
 * Copies the user's choices out of the settings once, at construction; a later change to the
 * settings does not reach an existing object.
 */
#include "AIService.h"

#include <SettingsBackend.h>

AIService::AIService(const SettingsBackend& settings)
    : m_provider(AIProviderKinds::fromRawValue(settings.stringValue(kProviderKey))
                     .value_or(AIProviderKind::off)),
      m_savedInstructions(settings.stringListValue(kSavedInstructionsKey)),
      m_cloudMaskingEnabled(settings.boolValue(kCloudMaskingEnabledKey, true)),
      m_maskAmountsEnabled(settings.boolValue(kMaskAmountsKey, true)) {}
