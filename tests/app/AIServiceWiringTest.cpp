/*
 * Checks that the environment builds the AI service over the settings, secret store and local
 * provider it is given, by comparing the service's state and objects with those parts. One request
 * also runs through the event loop to its failure.
 */
#include "AppTestSupport.h"

#include <AIService.h>
#include <LocalModelProvider.h>

#include <FakeSecretStore.h>

#include <QDeadlineTimer>

namespace {

class AIServiceWiringTest : public AppEnvironmentTest {};

TEST_F(AIServiceWiringTest, theEnvironmentOwnsTheServiceOverItsSettingsAndProviders) {
    // Stored before build(), so the checks below show that the service takes its state from the
    // settings.
    settingsBackend.setValue(QStringLiteral("aiProvider"), QStringLiteral("local"));
    settingsBackend.setValue(QStringLiteral("cloudMaskingEnabled"), false);
    FakeSecretStore secrets;
    AppEnvironmentParts p = parts();
    p.secretStore = &secrets;
    build(std::move(p));

    AIService& service = env->aiService();
    EXPECT_EQ(env->secretStore(), &secrets);
    EXPECT_EQ(service.provider(), AIProviderKind::local);
    EXPECT_FALSE(service.cloudMaskingEnabled());
    EXPECT_EQ(service.currentProvider(), &env->localModelProvider());
    EXPECT_EQ(service.statusText(), std::nullopt);

    // No model selected: a local request ends with "no model loaded".
    auto stream = service.stream(QStringLiteral("Hallo"), std::nullopt, false);
    std::optional<AIError> error;
    QObject::connect(stream.get(), &TextPieceStream::failed, [&](const AIError& e) { error = e; });
    QDeadlineTimer deadline(5000);
    // Events are processed until the failure arrives, for at most five seconds; the assertion then
    // stops the test before an empty error is read.
    while (!error && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), AIError::Kind::noModelSelected);

    service.setProvider(AIProviderKind::cloud);
    EXPECT_EQ(settingsBackend.stringValue(QStringLiteral("aiProvider")), QStringLiteral("cloud"));
}

TEST_F(AIServiceWiringTest, withoutASecretStoreTheEnvironmentHasNone) {
    build();
    EXPECT_EQ(env->secretStore(), nullptr);
}

}  // namespace
