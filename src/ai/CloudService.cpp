/*
 * Maps each cloud service to its fixed strings and its protocol, and reads and writes the user's
 * choice of service and model in the settings. The service is saved as the text of rawValue() and
 * read back through fromRawValue(), so the two must stay inverses. Nothing is cached here: an
 * unknown service or an empty model falls back to a default on each read.
 */
#include "CloudService.h"

#include <AppLanguage.h>
#include <SettingsBackend.h>

// Renaming one of these strings makes a choice saved earlier unreadable, and selectedService()
// then answers Anthropic.
QString CloudServices::rawValue(CloudService service) {
    switch (service) {
    case CloudService::openAI: return QStringLiteral("openAI");
    case CloudService::anthropic: return QStringLiteral("anthropic");
    case CloudService::moonshot: return QStringLiteral("moonshot");
    case CloudService::custom: return QStringLiteral("custom");
    }
    return QStringLiteral("anthropic");
}

// The match is exact, case included: "openAI" is found, "openai" gives none. A service absent from
// kAllCloudServices could be saved but not read back.
std::optional<CloudService> CloudServices::fromRawValue(QStringView raw) {
    for (CloudService service : kAllCloudServices) {
        if (raw == rawValue(service)) {
            return service;
        }
    }
    return std::nullopt;
}

QString CloudServices::keyAccount(CloudService service) {
    switch (service) {
    case CloudService::openAI: return QStringLiteral("openai-api-key");
    case CloudService::anthropic: return QStringLiteral("anthropic-api-key");
    case CloudService::moonshot: return QStringLiteral("moonshot-api-key");
    case CloudService::custom: return QStringLiteral("custom-api-key");
    }
    return QString();
}

QString CloudServices::defaultModel(CloudService service) {
    switch (service) {
    case CloudService::openAI: return QStringLiteral("gpt-5.2-mini");
    case CloudService::anthropic: return QStringLiteral("claude-haiku-4-5-20251001");
    case CloudService::moonshot: return QStringLiteral("kimi-k2-0905-preview");
    // With no default here, selectedModel() stays empty for the custom endpoint until a model is
    // stored.
    case CloudService::custom: return QString();
    }
    return QString();
}

// A service added later counts as OpenAI-compatible unless it is named here.
CloudProtocol CloudServices::protocol(CloudService service) {
    return service == CloudService::anthropic ? CloudProtocol::anthropicMessages
                                              : CloudProtocol::openAICompatible;
}

QString CloudServices::title(CloudService service) {
    switch (service) {
    case CloudService::openAI: return QStringLiteral("OpenAI");
    case CloudService::anthropic: return QStringLiteral("Anthropic");
    case CloudService::moonshot: return QStringLiteral("Moonshot (Kimi)");
    case CloudService::custom: return localized(QStringLiteral("Eigener Endpunkt"));
    }
    return QString();
}

CloudService CloudServices::selectedService(const SettingsBackend& settings) {
    return fromRawValue(settings.stringValue(kSelectedServiceKey)).value_or(CloudService::anthropic);
}

void CloudServices::setSelectedService(SettingsBackend& settings, CloudService service) {
    settings.setValue(kSelectedServiceKey, rawValue(service));
}

QString CloudServices::selectedModel(const SettingsBackend& settings) {
    const QString stored = settings.stringValue(kSelectedModelKey);
    return stored.isEmpty() ? defaultModel(selectedService(settings)) : stored;
}
