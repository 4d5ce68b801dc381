#include "RecordingProvider.h"

#include <AIProviderKind.h>
#include <AIService.h>
#include <AppLanguage.h>
#include <Prompts.h>

#include <FakeSettingsBackend.h>
#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QVariantList>
#include <EventLoopWait.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("AIServiceTest"));

const QString kOffText = QStringLiteral("KI ist ausgeschaltet.");
const QString kBlockedText =
    QStringLiteral("Cloud-Schutz: Diese Anfrage wurde nicht geprüft und deshalb blockiert.");

// What the caller of AIService::stream saw.
struct Answer {
    QStringList pieces;
    bool finished = false;
    std::optional<AIError> error;

    explicit Answer(TextPieceStream& stream) {
        QObject::connect(&stream, &TextPieceStream::piece,
                         [this](const QString& text) { pieces << text; });
        QObject::connect(&stream, &TextPieceStream::finished, [this] { finished = true; });
        QObject::connect(&stream, &TextPieceStream::failed,
                         [this](const AIError& e) { error = e; });
    }
    bool ended() const { return finished || error.has_value(); }
};

class AIServiceTest : public ::testing::Test {
protected:
    FakeSettingsBackend settings;
    RecordingProvider local;
    RecordingProvider apple;
    RecordingProvider cloud;

    std::unique_ptr<AIService> makeService() {
        return std::make_unique<AIService>(settings,
                                           AIService::Providers{&local, &apple, &cloud});
    }
    RecordingProvider& providerFor(AIProviderKind kind) {
        switch (kind) {
        case AIProviderKind::local: return local;
        case AIProviderKind::apple: return apple;
        default: return cloud;
        }
    }
    void TearDown() override { AppLanguages::setSettingReader({}); }
};

TEST_F(AIServiceTest, readsItsSettingsWithTheirFallbacks) {
    struct Case {
        const char* name;
        QVariantMap stored;
        AIProviderKind provider;
        QStringList instructions;
        bool masking;
        bool amounts;
    };
    const Case cases[] = {
        {"nothing stored", {}, AIProviderKind::off, {}, true, true},
        {"all stored",
         {{"aiProvider", "cloud"},
          {"aiSavedInstructions", QVariantList{"Kurz", "Du-Form"}},
          {"cloudMaskingEnabled", false},
          {"cloudMaskAmounts", false}},
         AIProviderKind::cloud,
         {"Kurz", "Du-Form"},
         false,
         false},
        {"each raw value: local", {{"aiProvider", "local"}}, AIProviderKind::local, {}, true, true},
        {"each raw value: apple", {{"aiProvider", "apple"}}, AIProviderKind::apple, {}, true, true},
        {"each raw value: off", {{"aiProvider", "off"}}, AIProviderKind::off, {}, true, true},
        {"provider in another letter case", {{"aiProvider", "Cloud"}}, AIProviderKind::off, {},
         true, true},
        {"provider upper case", {{"aiProvider", "LOCAL"}}, AIProviderKind::off, {}, true, true},
        {"unknown provider", {{"aiProvider", "gemini"}}, AIProviderKind::off, {}, true, true},
        {"provider not a text", {{"aiProvider", 2}}, AIProviderKind::off, {}, true, true},
        {"masking keys hold texts",
         {{"cloudMaskingEnabled", "nein"}, {"cloudMaskAmounts", "false"}},
         AIProviderKind::off, {}, true, true},
        {"masking keys hold numbers",
         {{"cloudMaskingEnabled", 0}, {"cloudMaskAmounts", qint64(0)}},
         AIProviderKind::off, {}, true, true},
        {"masking keys hold lists",
         {{"cloudMaskingEnabled", QVariantList{false}}, {"cloudMaskAmounts", QVariantMap{}}},
         AIProviderKind::off, {}, true, true},
        {"only amounts off", {{"cloudMaskAmounts", false}}, AIProviderKind::off, {}, true, false},
        {"instructions kept with blanks and empty entries",
         {{"aiSavedInstructions", QVariantList{" a ", ""}}},
         AIProviderKind::off, {" a ", ""}, true, true},
        {"instructions not a list", {{"aiSavedInstructions", "Kurz"}}, AIProviderKind::off, {},
         true, true},
    };
    for (const Case& c : cases) {
        FakeSettingsBackend stored;
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it) {
            stored.setValue(it.key(), it.value());
        }
        const AIService service(stored);
        EXPECT_EQ(service.provider(), c.provider) << c.name;
        EXPECT_EQ(service.savedInstructions(), c.instructions) << c.name;
        EXPECT_EQ(service.cloudMaskingEnabled(), c.masking) << c.name;
        EXPECT_EQ(service.maskAmountsEnabled(), c.amounts) << c.name;
    }
}

TEST_F(AIServiceTest, eachPropertyWritesThroughToItsKeyAndPublishes) {
    auto service = makeService();
    QSignalSpy providerSpy(service.get(), &AIService::providerChanged);
    QSignalSpy maskingSpy(service.get(), &AIService::cloudMaskingEnabledChanged);
    QSignalSpy amountsSpy(service.get(), &AIService::maskAmountsEnabledChanged);
    QSignalSpy instructionsSpy(service.get(), &AIService::savedInstructionsChanged);

    service->setProvider(AIProviderKind::apple);
    service->setCloudMaskingEnabled(false);
    service->setMaskAmountsEnabled(false);
    service->setSavedInstructions({QStringLiteral("Du-Form"), QStringLiteral("Kurz")});

    EXPECT_EQ(settings.value(QStringLiteral("aiProvider")), QVariant(QStringLiteral("apple")));
    EXPECT_EQ(settings.value(QStringLiteral("cloudMaskingEnabled")), QVariant(false));
    EXPECT_EQ(settings.value(QStringLiteral("cloudMaskAmounts")), QVariant(false));
    EXPECT_EQ(settings.stringListValue(QStringLiteral("aiSavedInstructions")),
              QStringList({QStringLiteral("Du-Form"), QStringLiteral("Kurz")}));
    EXPECT_EQ(providerSpy.count(), 1);
    EXPECT_EQ(maskingSpy.count(), 1);
    EXPECT_EQ(amountsSpy.count(), 1);
    EXPECT_EQ(instructionsSpy.count(), 1);

    // Through the published property, as a view would.
    EXPECT_TRUE(service->setProperty("cloudMaskingEnabled", true));
    EXPECT_EQ(settings.value(QStringLiteral("cloudMaskingEnabled")), QVariant(true));
    EXPECT_TRUE(service->setProperty("provider", QVariant::fromValue(AIProviderKind::cloud)));
    EXPECT_EQ(settings.value(QStringLiteral("aiProvider")), QVariant(QStringLiteral("cloud")));

    // A new service reads what the first one wrote.
    const AIService reread(settings);
    EXPECT_EQ(reread.provider(), AIProviderKind::cloud);
    EXPECT_TRUE(reread.cloudMaskingEnabled());
    EXPECT_FALSE(reread.maskAmountsEnabled());
    EXPECT_EQ(reread.savedInstructions(), service->savedInstructions());
}

TEST_F(AIServiceTest, providerKindsKeepTheirRawValuesAndTitles) {
    struct Row {
        AIProviderKind kind;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {AIProviderKind::off, "off", "Aus"},
        {AIProviderKind::local, "local", "Lokales Modell"},
        {AIProviderKind::apple, "apple", "Systemmodell (auf diesem Computer)"},
        {AIProviderKind::cloud, "cloud", "Cloud (eigener API-Key)"},
    };
    ASSERT_EQ(std::size(rows), kAllAIProviderKinds.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kAllAIProviderKinds[i], rows[i].kind) << rows[i].raw;
        EXPECT_EQ(AIProviderKinds::rawValue(rows[i].kind), QString::fromUtf8(rows[i].raw));
        EXPECT_EQ(AIProviderKinds::fromRawValue(QString::fromUtf8(rows[i].raw)), rows[i].kind);
        EXPECT_EQ(AIProviderKinds::title(rows[i].kind), QString::fromUtf8(rows[i].title));
    }
}

// provider × masking × reviewed: only cloud with masking on refuses an unreviewed request, and
// then the provider is never asked.
TEST_F(AIServiceTest, theGateAsAMatrix) {
    for (AIProviderKind kind : kAllAIProviderKinds) {
        for (bool masking : {false, true}) {
            for (bool reviewed : {false, true}) {
                const std::string name = AIProviderKinds::rawValue(kind).toStdString() +
                                         (masking ? " masking" : " open") +
                                         (reviewed ? " reviewed" : " unreviewed");
                local.calls.clear();
                apple.calls.clear();
                cloud.calls.clear();
                for (RecordingProvider* p : {&local, &apple, &cloud}) {
                    p->pieces = {QStringLiteral("Hallo"), QStringLiteral(" Welt")};
                }
                settings.removeAll();
                auto service = makeService();
                service->setProvider(kind);
                service->setCloudMaskingEnabled(masking);
                EXPECT_EQ(service->isCloudMaskingActive(), kind == AIProviderKind::cloud && masking)
                    << name;

                auto stream = service->stream(QStringLiteral("Prompt"), std::nullopt, reviewed);
                Answer answer(*stream);
                ASSERT_TRUE(waitUntil([&] { return answer.ended(); })) << name;

                const bool off = kind == AIProviderKind::off;
                const bool blocked = kind == AIProviderKind::cloud && masking && !reviewed;
                if (off || blocked) {
                    ASSERT_TRUE(answer.error.has_value()) << name;
                    EXPECT_EQ(answer.error->kind(), AIError::Kind::providerUnavailable) << name;
                    EXPECT_EQ(answer.error->description(), off ? kOffText : kBlockedText) << name;
                    EXPECT_TRUE(answer.pieces.isEmpty()) << name;
                } else {
                    EXPECT_FALSE(answer.error.has_value()) << name;
                    EXPECT_TRUE(answer.finished) << name;
                    EXPECT_EQ(answer.pieces,
                              QStringList({QStringLiteral("Hallo"), QStringLiteral(" Welt")}))
                        << name;
                }
                for (AIProviderKind other :
                     {AIProviderKind::local, AIProviderKind::apple, AIProviderKind::cloud}) {
                    const bool asked = other == kind && !blocked;
                    ASSERT_EQ(providerFor(other).calls.size(), asked ? 1u : 0u)
                        << name << " / " << AIProviderKinds::rawValue(other).toStdString();
                    if (asked) {
                        EXPECT_EQ(providerFor(other).calls[0].prompt, QStringLiteral("Prompt"));
                        EXPECT_EQ(providerFor(other).calls[0].system,
                                  Prompts::systemPrompt({}, std::nullopt));
                    }
                }
            }
        }
    }
}

TEST_F(AIServiceTest, addsTheSystemPromptWithSavedInstructionsAndTone) {
    auto service = makeService();
    service->setProvider(AIProviderKind::local);
    service->setSavedInstructions({QStringLiteral("A"), QStringLiteral("B")});
    auto stream = service->stream(QStringLiteral("P"), TonePreset::brief, false);
    Answer answer(*stream);
    ASSERT_TRUE(waitUntil([&] { return answer.ended(); }));
    ASSERT_EQ(local.calls.size(), 1u);
    EXPECT_EQ(local.calls[0].system,
              Prompts::systemPrompt({QStringLiteral("A"), QStringLiteral("B")}, TonePreset::brief));
    EXPECT_EQ(local.calls[0].system, service->systemPrompt(TonePreset::brief));
    EXPECT_TRUE(local.calls[0].system.endsWith(
        QStringLiteral("\nA\nB\nFasse dich sehr kurz – maximal wenige Sätze.")));
}

TEST_F(AIServiceTest, errorsPassThroughUnchangedAfterThePieces) {
    auto service = makeService();
    service->setProvider(AIProviderKind::cloud);
    cloud.pieces = {QStringLiteral("Teil")};
    cloud.error = AIError::httpError(401, QStringLiteral("invalid x-api-key"));
    auto stream = service->stream(QStringLiteral("P"), std::nullopt, true);
    Answer answer(*stream);
    ASSERT_TRUE(waitUntil([&] { return answer.ended(); }));
    EXPECT_EQ(answer.pieces, QStringList({QStringLiteral("Teil")}));
    ASSERT_TRUE(answer.error.has_value());
    EXPECT_EQ(answer.error->kind(), AIError::Kind::httpError);
    EXPECT_EQ(answer.error->statusCode(), 401);
    EXPECT_EQ(answer.error->description(), QStringLiteral("API-Fehler 401: invalid x-api-key"));
    EXPECT_FALSE(answer.finished);
}

TEST_F(AIServiceTest, aConsumerCancellingAfterTwoPiecesStopsTheProvider) {
    auto service = makeService();
    service->setProvider(AIProviderKind::local);
    local.endless = true;
    auto stream = service->stream(QStringLiteral("P"), std::nullopt, false);
    Answer answer(*stream);
    TextPieceStream* raw = stream.get();
    QObject::connect(raw, &TextPieceStream::piece, [&] {
        if (answer.pieces.size() == 2) {
            raw->cancel();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return local.producerStopped.load(); }));
    const int producedWhenStopped = local.produced.load();
    waitUntil([] { return false; }, 30);
    EXPECT_EQ(answer.pieces, QStringList({QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_FALSE(answer.ended());  // cancelled: no error, and no end that looks complete
    EXPECT_EQ(local.produced.load(), producedWhenStopped);
}

TEST_F(AIServiceTest, aConsumerThatGoesAwayStopsTheProvider) {
    auto service = makeService();
    service->setProvider(AIProviderKind::apple);
    apple.endless = true;
    auto stream = service->stream(QStringLiteral("P"), std::nullopt, false);
    int received = 0;
    QObject::connect(stream.get(), &TextPieceStream::piece, [&] { ++received; });
    ASSERT_TRUE(waitUntil([&] { return received >= 1; }));
    stream.reset();
    EXPECT_TRUE(waitUntil([&] { return apple.producerStopped.load(); }));
}

TEST_F(AIServiceTest, aServiceGoneBeforeTheAnswerStartsEndsTheStreamWithoutError) {
    auto service = makeService();
    service->setProvider(AIProviderKind::local);
    local.pieces = {QStringLiteral("nie")};
    auto stream = service->stream(QStringLiteral("P"), std::nullopt, false);
    Answer answer(*stream);
    service.reset();
    ASSERT_TRUE(waitUntil([&] { return answer.ended(); }));
    EXPECT_TRUE(answer.finished);
    EXPECT_FALSE(answer.error.has_value());
    EXPECT_TRUE(answer.pieces.isEmpty());
}

TEST_F(AIServiceTest, statusTextPerProvider) {
    auto service = makeService();
    cloud.reason = QStringLiteral("Noch kein API-Key verbunden.");
    struct Case {
        AIProviderKind kind;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {AIProviderKind::off, kOffText},
        {AIProviderKind::local, std::nullopt},
        {AIProviderKind::apple, std::nullopt},
        {AIProviderKind::cloud, QStringLiteral("Noch kein API-Key verbunden.")},
    };
    for (const Case& c : cases) {
        service->setProvider(c.kind);
        EXPECT_EQ(service->statusText(), c.expected) << AIProviderKinds::rawValue(c.kind).toStdString();
    }
    service->setProvider(AIProviderKind::off);
    EXPECT_EQ(service->currentProvider(), nullptr);
    service->setProvider(AIProviderKind::cloud);
    EXPECT_EQ(service->currentProvider(), &cloud);
}

TEST_F(AIServiceTest, theSystemModelIsUnavailableOnThisComputer) {
    // No provider for the system model handed in: the service's own one answers.
    FakeSettingsBackend stored;
    stored.setValue(QStringLiteral("aiProvider"), QStringLiteral("apple"));
    AIService service(stored, AIService::Providers{&local, nullptr, &cloud});
    ASSERT_TRUE(service.statusText().has_value());
    EXPECT_TRUE(service.statusText()->contains(QStringLiteral("diesem Computer")));
    auto stream = service.stream(QStringLiteral("P"), std::nullopt, false);
    Answer answer(*stream);
    ASSERT_TRUE(waitUntil([&] { return answer.ended(); }));
    ASSERT_TRUE(answer.error.has_value());
    EXPECT_EQ(answer.error->kind(), AIError::Kind::providerUnavailable);
    EXPECT_EQ(answer.error->description(), *service.statusText());
}

TEST_F(AIServiceTest, textsFollowTheInterfaceLanguage) {
    AppLanguages::setSettingReader([] { return QStringLiteral("en"); });
    auto service = makeService();
    EXPECT_EQ(service->statusText(), QStringLiteral("AI is turned off."));
    service->setProvider(AIProviderKind::cloud);
    auto stream = service->stream(QStringLiteral("P"), std::nullopt, false);
    Answer answer(*stream);
    ASSERT_TRUE(waitUntil([&] { return answer.ended(); }));
    ASSERT_TRUE(answer.error.has_value());
    EXPECT_EQ(answer.error->description(),
              QStringLiteral("Cloud protection: this request was not reviewed and was therefore "
                             "blocked."));
}

}  // namespace
