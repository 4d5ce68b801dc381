#pragma once

// The cloud provider pointed at a loopback server of the test's: the custom service at
// `baseUrl`, model "m1", a stored key, with cloud protection (masking) as given.

#include <AIService.h>
#include <AppEnvironment.h>
#include <BundleInfo.h>
#include <CloudService.h>
#include <FakeSecretStore.h>
#include <FakeSettingsBackend.h>

#include <QString>

inline void useLoopbackCloud(AppEnvironment& env, FakeSettingsBackend& settings,
                             FakeSecretStore& secrets, const QString& baseUrl, bool masking) {
    settings.setValue(QString(CloudServices::kSelectedServiceKey),
                      CloudServices::rawValue(CloudService::custom));
    settings.setValue(QStringLiteral("aiCustomBaseURL"), baseUrl);
    settings.setValue(QString(CloudServices::kSelectedModelKey), QStringLiteral("m1"));
    secrets.put(BundleInfo::bundleIdentifier(), CloudServices::keyAccount(CloudService::custom),
                QByteArray("sk-loopback"));
    env.aiService().setProvider(AIProviderKind::cloud);
    env.aiService().setCloudMaskingEnabled(masking);
}
