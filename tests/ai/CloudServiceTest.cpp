/*
 * Pins what the cloud service choices mean to the rest of the program: the stored name, the
 * keyring account, the default model, the protocol and the title of each service, and how the
 * choices read back from the settings. The first test compares every service with a table, in the
 * order of kAllCloudServices. The others work on a fresh in-memory settings backend, writing raw
 * values first and reading them through CloudServices. The raw names and accounts are persistent
 * identifiers, so a change here would lose choices and keys already stored.
 */
#include <CloudService.h>

#include <FakeSettingsBackend.h>

#include <QVariant>
#include <gtest/gtest.h>

namespace {

TEST(CloudServiceTest, eachServiceHasItsAccountDefaultModelAndProtocol) {
    struct Row {
        CloudService service;
        const char* raw;
        const char* account;
        const char* model;
        CloudProtocol protocol;
        const char* title;
    };
    const Row rows[] = {
        {CloudService::openAI, "openAI", "openai-api-key", "gpt-5.2-mini",
         CloudProtocol::openAICompatible, "OpenAI"},
        {CloudService::anthropic, "anthropic", "anthropic-api-key", "claude-haiku-4-5-20251001",
         CloudProtocol::anthropicMessages, "Anthropic"},
        {CloudService::moonshot, "moonshot", "moonshot-api-key", "kimi-k2-0905-preview",
         CloudProtocol::openAICompatible, "Moonshot (Kimi)"},
        {CloudService::custom, "custom", "custom-api-key", "", CloudProtocol::openAICompatible,
         "Eigener Endpunkt"},
    };
    // A service added to kAllCloudServices without a row here fails at once, and the loop below
    // cannot run past either list.
    ASSERT_EQ(std::size(rows), kAllCloudServices.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(kAllCloudServices[i], row.service) << row.raw;
        EXPECT_EQ(CloudServices::rawValue(row.service), QString::fromUtf8(row.raw));
        // Together with the line above this is a round trip: the raw name leads back to the very
        // service it came from.
        EXPECT_EQ(CloudServices::fromRawValue(QString::fromUtf8(row.raw)), row.service);
        EXPECT_EQ(CloudServices::keyAccount(row.service), QString::fromUtf8(row.account));
        EXPECT_EQ(CloudServices::defaultModel(row.service), QString::fromUtf8(row.model));
        EXPECT_EQ(CloudServices::protocol(row.service), row.protocol) << row.raw;
        EXPECT_EQ(CloudServices::title(row.service), QString::fromUtf8(row.title));
    }
}

TEST(CloudServiceTest, storedChoicesReadWithTheirFallbacks) {
    struct Case {
        const char* name;
        QVariant service;  // invalid: nothing stored
        QVariant model;
        CloudService expectedService;
        const char* expectedModel;
    };
    // The service name is matched with its letter case, and whatever does not match gives
    // Anthropic. An empty model counts as none chosen and gives the service's default, while a
    // single blank is kept as it is.
    const Case cases[] = {
        {"nothing stored", {}, {}, CloudService::anthropic, "claude-haiku-4-5-20251001"},
        {"openAI, no model", "openAI", {}, CloudService::openAI, "gpt-5.2-mini"},
        {"other letter case", "OpenAI", {}, CloudService::anthropic, "claude-haiku-4-5-20251001"},
        {"unknown service", "gemini", {}, CloudService::anthropic, "claude-haiku-4-5-20251001"},
        {"not a text", 3, {}, CloudService::anthropic, "claude-haiku-4-5-20251001"},
        {"empty model", "moonshot", "", CloudService::moonshot, "kimi-k2-0905-preview"},
        {"model kept as stored", "moonshot", " ", CloudService::moonshot, " "},
        {"own model", "openAI", "gpt-x", CloudService::openAI, "gpt-x"},
        {"custom has no default", "custom", {}, CloudService::custom, ""},
    };
    for (const Case& c : cases) {
        FakeSettingsBackend settings;
        // An invalid QVariant leaves the key unset. That differs from a stored empty text, which
        // the "empty model" case covers.
        if (c.service.isValid()) {
            settings.setValue(CloudServices::kSelectedServiceKey, c.service);
        }
        if (c.model.isValid()) {
            settings.setValue(CloudServices::kSelectedModelKey, c.model);
        }
        EXPECT_EQ(CloudServices::selectedService(settings), c.expectedService) << c.name;
        EXPECT_EQ(CloudServices::selectedModel(settings), QString::fromUtf8(c.expectedModel))
            << c.name;
    }
}

TEST(CloudServiceTest, choosingAServiceStoresItsRawValue) {
    FakeSettingsBackend settings;
    CloudServices::setSelectedService(settings, CloudService::moonshot);
    // The key is spelled out here on purpose of the check: reading back through the same constant
    // would still pass if the constant were renamed, though earlier settings would no longer be
    // found.
    EXPECT_EQ(settings.value(QStringLiteral("aiCloudService")).toString(), "moonshot");
    EXPECT_EQ(CloudServices::selectedService(settings), CloudService::moonshot);
}

}  // namespace
