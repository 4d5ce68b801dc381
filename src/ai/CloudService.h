#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class SettingsBackend;

// The cloud chat services the cloud provider speaks to with the user's own key. Stored under
// "aiCloudService" by its raw value, which equals the case name.
enum class CloudService { openAI, anthropic, moonshot, custom };

inline constexpr std::array<CloudService, 4> kAllCloudServices = {
    CloudService::openAI, CloudService::anthropic, CloudService::moonshot, CloudService::custom};

// How a service is asked: Anthropic's messages protocol or OpenAI-compatible chat completions.
enum class CloudProtocol { anthropicMessages, openAICompatible };

namespace CloudServices {

// The chosen service's raw value; absent, unknown or differently cased text reads as anthropic.
inline constexpr QLatin1StringView kSelectedServiceKey{"aiCloudService"};
// The chosen model id, used as stored (not trimmed); absent or empty reads as the service's
// default model.
inline constexpr QLatin1StringView kSelectedModelKey{"aiCloudModel"};

QString rawValue(CloudService service);
// Exact, case-sensitive; none for any other text.
std::optional<CloudService> fromRawValue(QStringView raw);

// The secret-store account of the service's API key ("openai-api-key", ...).
QString keyAccount(CloudService service);
// The model asked when the user chose none; empty for the custom endpoint.
QString defaultModel(CloudService service);
CloudProtocol protocol(CloudService service);
// The name in the service picker, in the interface language.
QString title(CloudService service);

// The stored choice, with the fallbacks above. Never fails.
CloudService selectedService(const SettingsBackend& settings);
void setSelectedService(SettingsBackend& settings, CloudService service);
// The stored model when it is a non-empty text, else the selected service's default model.
QString selectedModel(const SettingsBackend& settings);

}  // namespace CloudServices
