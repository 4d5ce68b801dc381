// The "KI" tab's controller: sections and notes per provider, cloud access against a loopback
// service ("/models"), the own model, the provider test and the style rules.

#include <AIService.h>
#include <AISettingsController.h>
#include <BundleInfo.h>
#include <CloudProvider.h>
#include <FakeSecretStore.h>
#include <FakeSettingsBackend.h>
#include <IconTable.h>
#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>
#include <QtTaskRunner.h>
#include <RecordingProvider.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
inline void PrintTo(const QColor& colour, std::ostream* os) { *os << colour.name().toStdString(); }
QT_END_NAMESPACE

namespace {

const ::testing::Environment* const kQtApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("ai-settings-controller-test"));

using Response = LoopbackHttpServer::Response;

const QString kModelsOK = QStringLiteral(
    R"({"data":[{"type":"model","id":"claude-b"},{"type":"model","id":"claude-a"}]})");

class AISettingsControllerTest : public ::testing::Test {
protected:
    FakeSettingsBackend settings;
    FakeSecretStore secrets;
    QtTaskRunner tasks;
    RecordingProvider local;
    const QString bundle = BundleInfo::bundleIdentifier();

    std::unique_ptr<CloudProvider> cloud;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<AISettingsController> tab;

    // Service, provider and tab; the fixed services point at `server` when there is one.
    void build(const LoopbackHttpServer* server = nullptr) {
        tab.reset();
        ai.reset();
        cloud.reset();
        CloudProvider::Endpoints endpoints;
        if (server != nullptr) {
            endpoints.anthropic = QUrl(server->url());
            endpoints.openAI = QUrl(server->url("/openai/v1"));
            endpoints.moonshot = QUrl(server->url("/moonshot/v1"));
        }
        cloud = std::make_unique<CloudProvider>(settings, secrets, tasks, endpoints);
        int presenceAnswers = 0;
        const QObject counting;
        QObject::connect(cloud.get(), &CloudProvider::apiKeyPresenceChanged, &counting,
                         [&presenceAnswers] { ++presenceAnswers; });
        ai = std::make_unique<AIService>(settings,
                                         AIService::Providers{&local, nullptr, cloud.get()});
        tab = std::make_unique<AISettingsController>(*ai, cloud.get(), settings);
        tab->loadSettings();
        // Whether a key is stored comes from the key store's thread: once at the provider's
        // start and once at loading. Until both answered, "Verbinden" may still be disabled.
        ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return presenceAnswers >= 2; }));
        settle();
    }
    void settle() {
        // Presence answers come back from a background thread through the task runner.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 150) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
    void storeKey(CloudService service, const QByteArray& key) {
        secrets.put(bundle, CloudServices::keyAccount(service), key);
    }
    QString storedModel() const {
        return settings.stringValue(QString(CloudServices::kSelectedModelKey));
    }
    void connectAndWait() {
        tab->connectService();
        ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return !tab->isConnecting(); }));
        settle();
    }
};

TEST_F(AISettingsControllerTest, SectionsNotesAndChoicesFollowTheProvider) {
    struct Row {
        AIProviderKind provider;
        QList<int> sections;
        const char* privacy;
        bool appleRow;
        bool statusShown;
    } const rows[] = {
        {AIProviderKind::off, {1, 4, 5}, "", false, false},
        {AIProviderKind::local, {1, 2, 4, 5, 6, 7}, "local", false, false},
        {AIProviderKind::apple, {1, 4, 5, 6, 7}, "local", true, true},
        {AIProviderKind::cloud, {1, 3, 4, 5, 6, 7}, "cloud", false, true},
    };
    build();
    for (const Row& row : rows) {
        SCOPED_TRACE(AIProviderKinds::rawValue(row.provider).toStdString());
        tab->setProvider(int(row.provider));
        EXPECT_EQ(ai->provider(), row.provider);
        EXPECT_EQ(settings.stringValue(QStringLiteral("aiProvider")),
                  AIProviderKinds::rawValue(row.provider));
        EXPECT_EQ(tab->sections(), row.sections);
        EXPECT_EQ(tab->privacyBlock(), QString::fromUtf8(row.privacy));
        QList<int> values;
        for (const QVariant& choice : tab->providerChoices()) {
            values.append(choice.toMap().value(QStringLiteral("value")).toInt());
        }
        QList<int> expected{int(AIProviderKind::off), int(AIProviderKind::local)};
        if (row.appleRow) {
            expected.append(int(AIProviderKind::apple));
        }
        expected.append(int(AIProviderKind::cloud));
        EXPECT_EQ(values, expected);
        EXPECT_EQ(!tab->statusText().isEmpty(), row.statusShown) << tab->statusText().toStdString();
    }
    // No key stored for the chosen cloud service.
    tab->setProvider(int(AIProviderKind::cloud));
    EXPECT_EQ(tab->statusText(), QStringLiteral("Noch kein API-Key verbunden."));
}

TEST_F(AISettingsControllerTest, TheCloudNoteNamesTheRecipientInTheColourOfItsProtection) {
    struct Row {
        CloudService service;
        bool masking;
        const char* note;
        const char* symbol;
        QColor colour;
    } const rows[] = {
        {CloudService::anthropic, true,
         "Cloud-Modus mit Cloud-Schutz: Sensible Daten (Namen, IBANs, Beträge …) werden vor dem "
         "Senden lokal maskiert – du prüfst jede Anfrage, bevor sie diesen Computer verlässt. "
         "Empfänger: Anthropic.",
         "shield.lefthalf.filled", AISettingsController::kGreen},
        {CloudService::moonshot, false,
         "Cloud-Modus UNGESCHÜTZT: Ausgewählte Inhalte verlassen diesen Computer im Klartext und "
         "werden an Moonshot (Kimi) gesendet.",
         "exclamationmark.triangle.fill", AISettingsController::kOrange},
        {CloudService::custom, true,
         "Cloud-Modus mit Cloud-Schutz: Sensible Daten (Namen, IBANs, Beträge …) werden vor dem "
         "Senden lokal maskiert – du prüfst jede Anfrage, bevor sie diesen Computer verlässt. "
         "Empfänger: Eigener Endpunkt.",
         "shield.lefthalf.filled", AISettingsController::kGreen},
    };
    build();
    tab->setProvider(int(AIProviderKind::cloud));
    for (const Row& row : rows) {
        tab->chooseCloudService(int(row.service));
        tab->setCloudMaskingEnabled(row.masking);
        EXPECT_EQ(settings.value(QStringLiteral("cloudMaskingEnabled")).toBool(), row.masking);
        EXPECT_EQ(tab->cloudModeNote(), QString::fromUtf8(row.note));
        EXPECT_EQ(tab->cloudModeSymbol(), QString::fromUtf8(row.symbol));
        EXPECT_TRUE(IconTable::hasSymbol(tab->cloudModeSymbol()));
        EXPECT_EQ(tab->cloudModeColor(), row.colour);
    }
}

TEST_F(AISettingsControllerTest, LoadingReadsTheStoredChoicesAndWritesNothing) {
    settings.setValue(QString(CloudServices::kSelectedServiceKey), QStringLiteral("Mistral"));
    settings.setValue(QString(CloudProvider::kCustomBaseURLKey), QStringLiteral(" http://x "));
    storeKey(CloudService::anthropic, "sk-ant-stored");
    build();
    EXPECT_EQ(tab->cloudService(), int(CloudService::anthropic));
    EXPECT_EQ(tab->cloudModel(), CloudServices::defaultModel(CloudService::anthropic));
    EXPECT_EQ(tab->customBaseURL(), QStringLiteral(" http://x "));
    EXPECT_TRUE(tab->hasStoredAPIKey());
    // What was read stays as it was stored.
    EXPECT_EQ(settings.stringValue(QString(CloudServices::kSelectedServiceKey)),
              QStringLiteral("Mistral"));
    EXPECT_FALSE(settings.hasStoredValue(QString(CloudServices::kSelectedModelKey)));
    EXPECT_EQ(settings.stringValue(QString(CloudProvider::kCustomBaseURLKey)),
              QStringLiteral(" http://x "));
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("aiProvider")));

    // A key stored elsewhere is seen when the tab is shown again.
    storeKey(CloudService::openAI, "sk-other");
    tab->chooseCloudService(int(CloudService::openAI));
    settle();
    EXPECT_TRUE(tab->hasStoredAPIKey());
    tab->chooseCloudService(int(CloudService::moonshot));
    settle();
    EXPECT_FALSE(tab->hasStoredAPIKey());
}

TEST_F(AISettingsControllerTest, ConnectListsTheModelsWithTheTypedOrTheStoredKey) {
    struct Row {
        const char* name;
        QByteArray storedKey;
        QString typedKey;
        QString modelBefore;
        Response answer;
        QByteArray keySent;
        QStringList models;
        QString modelAfter;
        QString status;
        QColor colour;
    };
    const QString failed = QStringLiteral("Verbindung fehlgeschlagen: ");
    const Row rows[] = {
        {"stored key, unknown model replaced by the first listed",
         "sk-ant-stored",
         QString(),
         QStringLiteral("gone-model"),
         Response::ok(kModelsOK.toUtf8()),
         "sk-ant-stored",
         {QStringLiteral("claude-a"), QStringLiteral("claude-b")},
         QStringLiteral("claude-a"),
         QStringLiteral("✓ Verbunden – 2 Modelle verfügbar"),
         AISettingsController::kGreen},
        {"typed key with spaces replaces the stored one, listed model stays",
         "sk-ant-old",
         QStringLiteral("  sk-ant-new\t"),
         QStringLiteral("claude-b"),
         Response::ok(kModelsOK.toUtf8()),
         "sk-ant-new",
         {QStringLiteral("claude-a"), QStringLiteral("claude-b")},
         QStringLiteral("claude-b"),
         QStringLiteral("✓ Verbunden – 2 Modelle verfügbar"),
         AISettingsController::kGreen},
        {"empty list keeps the model",
         "sk-ant-stored",
         QString(),
         QStringLiteral("mine"),
         Response::ok(R"({"data":[]})"),
         "sk-ant-stored",
         {},
         QStringLiteral("mine"),
         QStringLiteral("✓ Verbunden – 0 Modelle verfügbar"),
         AISettingsController::kGreen},
        {"refused key",
         "sk-ant-stored",
         QString(),
         QStringLiteral("mine"),
         Response::status(401, R"({"error":{"message":"invalid x-api-key"}})"),
         "sk-ant-stored",
         {},
         QStringLiteral("mine"),
         failed + QStringLiteral("API-Fehler 401: invalid x-api-key"),
         AISettingsController::kRed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings.removeAll();
        secrets.removeAll(bundle);
        LoopbackHttpServer server(row.answer);
        storeKey(CloudService::anthropic, row.storedKey);
        settings.setValue(QString(CloudServices::kSelectedModelKey), row.modelBefore);
        build(&server);
        ASSERT_TRUE(tab->hasStoredAPIKey());
        tab->setApiKeyInput(row.typedKey);
        connectAndWait();

        const QList<LoopbackHttpServer::Request> requests = server.requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].path(), QByteArray("/v1/models"));
        EXPECT_EQ(requests[0].header("x-api-key"), row.keySent);
        EXPECT_EQ(secrets.stored(bundle, CloudServices::keyAccount(CloudService::anthropic)),
                  std::optional<QByteArray>(row.keySent));
        EXPECT_EQ(tab->availableModels(), row.models);
        EXPECT_EQ(tab->cloudModel(), row.modelAfter);
        EXPECT_EQ(storedModel(), row.modelAfter);
        EXPECT_EQ(tab->connectStatus(), row.status);
        EXPECT_EQ(tab->connectStatusColor(), row.colour);
        EXPECT_TRUE(tab->apiKeyInput().isEmpty());
        EXPECT_TRUE(tab->hasStoredAPIKey());
        EXPECT_EQ(settings.stringValue(QString(CloudServices::kSelectedServiceKey)),
                  QStringLiteral("anthropic"));
    }
}

TEST_F(AISettingsControllerTest, AConnectThatCannotStoreTheKeyAsksNothingAndSaysWhy) {
    struct Row {
        const char* name;
        QString typed;
        std::int32_t addFailure;
    } const rows[] = {
        {"key with a line break inside", QStringLiteral("sk-ant-a\nb"), 0},
        {"key with a non-ASCII character", QStringLiteral("sk-ant-ä"), 0},
        {"secret store refuses", QStringLiteral("sk-ant-fine"), -25293},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings.removeAll();
        secrets.removeAll(bundle);
        secrets.setAddFailure(row.addFailure);
        LoopbackHttpServer server(Response::ok(kModelsOK.toUtf8()));
        build(&server);
        tab->setApiKeyInput(row.typed);
        connectAndWait();
        EXPECT_EQ(server.requestCount(), 0);
        EXPECT_EQ(secrets.itemCount(), 0);
        EXPECT_FALSE(tab->connectStatus().isEmpty());
        EXPECT_FALSE(tab->connectStatus().contains(row.typed));
        EXPECT_EQ(tab->connectStatusColor(), AISettingsController::kRed);
        EXPECT_TRUE(tab->availableModels().isEmpty());
        EXPECT_FALSE(tab->hasStoredAPIKey());
        secrets.setAddFailure(0);
    }
}

TEST_F(AISettingsControllerTest, NothingTypedAndNothingStoredCannotConnect) {
    LoopbackHttpServer server(Response::ok(kModelsOK.toUtf8()));
    build(&server);
    EXPECT_FALSE(tab->canConnect());
    tab->setApiKeyInput(QStringLiteral(" \t "));
    EXPECT_FALSE(tab->canConnect());
    tab->connectService();
    settle();
    EXPECT_EQ(server.requestCount(), 0);
    tab->setApiKeyInput(QStringLiteral("sk-x"));
    EXPECT_TRUE(tab->canConnect());
}

TEST_F(AISettingsControllerTest, TheOwnEndpointIsStoredAsTypedAndTrimmedAtConnect) {
    LoopbackHttpServer server(Response::ok(R"({"data":[{"id":"llama3"}]})"));
    build(&server);
    tab->chooseCloudService(int(CloudService::custom));
    EXPECT_TRUE(tab->keyLinkUrl().isEmpty());
    const QString typed = QStringLiteral(" ") + server.url("/v1") + QStringLiteral("\t");
    tab->editCustomBaseURL(typed);
    EXPECT_EQ(settings.stringValue(QString(CloudProvider::kCustomBaseURLKey)), typed);
    tab->setApiKeyInput(QStringLiteral("own-key"));
    connectAndWait();
    EXPECT_EQ(settings.stringValue(QString(CloudProvider::kCustomBaseURLKey)), server.url("/v1"));
    EXPECT_EQ(tab->customBaseURL(), typed);
    EXPECT_EQ(tab->availableModels(), QStringList{QStringLiteral("llama3")});
    EXPECT_EQ(tab->cloudModel(), QStringLiteral("llama3"));

    tab->editCustomBaseURL(QStringLiteral("http://example.com/v1"));
    connectAndWait();
    EXPECT_EQ(tab->connectStatus(),
              QStringLiteral("Verbindung fehlgeschlagen: ") + CloudProvider::invalidBaseURLText());
    EXPECT_TRUE(tab->availableModels().isEmpty());
    EXPECT_EQ(tab->cloudModel(), QStringLiteral("llama3"));
}

TEST_F(AISettingsControllerTest, ChangingTheServiceClearsKeyModelsAndStatus) {
    storeKey(CloudService::anthropic, "sk-ant-stored");
    LoopbackHttpServer server(Response::ok(kModelsOK.toUtf8()));
    build(&server);
    connectAndWait();
    ASSERT_EQ(tab->availableModels().size(), 2);
    tab->setApiKeyInput(QStringLiteral("half typed"));
    tab->chooseCloudService(int(CloudService::openAI));
    settle();
    EXPECT_EQ(settings.stringValue(QString(CloudServices::kSelectedServiceKey)),
              QStringLiteral("openAI"));
    EXPECT_TRUE(tab->apiKeyInput().isEmpty());
    EXPECT_TRUE(tab->availableModels().isEmpty());
    EXPECT_TRUE(tab->connectStatus().isEmpty());
    EXPECT_FALSE(tab->hasStoredAPIKey());
    // The shared model key keeps the id chosen under the other service.
    EXPECT_EQ(tab->cloudModel(), QStringLiteral("claude-a"));
    EXPECT_EQ(tab->keyLinkText(), QStringLiteral("API-Key bei OpenAI erstellen ↗"));
}

TEST_F(AISettingsControllerTest, AnOwnModelIsChosenThroughTheCustomRow) {
    storeKey(CloudService::anthropic, "sk-ant-stored");
    settings.setValue(QString(CloudServices::kSelectedModelKey), QStringLiteral("claude-b"));
    LoopbackHttpServer server(Response::ok(kModelsOK.toUtf8()));
    build(&server);
    EXPECT_FALSE(tab->showsCustomModelRow()) << "no row before a list";
    connectAndWait();
    EXPECT_EQ(tab->modelChoices(),
              (QStringList{QStringLiteral("claude-a"), QStringLiteral("claude-b"),
                           AISettingsController::kCustomModelTag}));
    EXPECT_EQ(tab->modelSelection(), QStringLiteral("claude-b"));
    EXPECT_FALSE(tab->showsCustomModelRow());

    // The row opens empty while the model is listed, and nothing changes before "Übernehmen".
    tab->setModelSelection(AISettingsController::kCustomModelTag);
    EXPECT_TRUE(tab->showsCustomModelRow());
    EXPECT_TRUE(tab->customModelInput().isEmpty());
    EXPECT_EQ(tab->cloudModel(), QStringLiteral("claude-b"));
    tab->setCustomModelInput(QStringLiteral("  \t"));
    EXPECT_FALSE(tab->canApplyCustomModel());
    tab->applyCustomModel();
    EXPECT_EQ(storedModel(), QStringLiteral("claude-b"));

    tab->setCustomModelInput(QStringLiteral(" claude-next "));
    tab->applyCustomModel();
    EXPECT_EQ(tab->cloudModel(), QStringLiteral("claude-next"));
    EXPECT_EQ(storedModel(), QStringLiteral("claude-next"));
    EXPECT_EQ(tab->modelSelection(), AISettingsController::kCustomModelTag);
    EXPECT_TRUE(tab->showsCustomModelRow()) << "an unlisted model keeps the row open";
    EXPECT_EQ(tab->customModelInput(), QStringLiteral(" claude-next "));

    // Choosing the own row again offers the unlisted id; a listed pick closes the row.
    tab->setModelSelection(AISettingsController::kCustomModelTag);
    EXPECT_EQ(tab->customModelInput(), QStringLiteral("claude-next"));
    tab->setModelSelection(QStringLiteral("claude-a"));
    EXPECT_EQ(storedModel(), QStringLiteral("claude-a"));
    EXPECT_FALSE(tab->showsCustomModelRow());

    // A later connect whose list lacks the applied id replaces it.
    tab->setModelSelection(AISettingsController::kCustomModelTag);
    tab->setCustomModelInput(QStringLiteral("claude-next"));
    tab->applyCustomModel();
    connectAndWait();
    EXPECT_EQ(tab->cloudModel(), QStringLiteral("claude-a"));
}

TEST_F(AISettingsControllerTest, TheProviderTestShowsTheStartOfTheAnswerOrWhatWentWrong) {
    const AIError failure = AIError::httpError(500, QStringLiteral("kaputt"));
    struct Row {
        const char* name;
        QStringList pieces;
        std::optional<AIError> error;
        QString german;
        QString english;
        QColor colour;
    } const rows[] = {
        {"OK and a line break",
         {QStringLiteral("O"), QStringLiteral("K\n")},
         std::nullopt,
         QStringLiteral("✓ Antwort: OK"),
         QStringLiteral("✓ Answer: OK"),
         AISettingsController::kGreen},
        {"long answer",
         {QStringLiteral("  ") + QString(50, QLatin1Char('a')), QString(50, QLatin1Char('b'))},
         std::nullopt,
         QStringLiteral("✓ Antwort: ") + QString(40, QLatin1Char('a')),
         QStringLiteral("✓ Answer: ") + QString(40, QLatin1Char('a')),
         AISettingsController::kGreen},
        {"only white space",
         {QStringLiteral(" \n "), QStringLiteral("\t")},
         std::nullopt,
         QStringLiteral("Keine Antwort erhalten."),
         QStringLiteral("No response received."),
         AISettingsController::kRed},
        {"nothing at all",
         {},
         std::nullopt,
         QStringLiteral("Keine Antwort erhalten."),
         QStringLiteral("No response received."),
         AISettingsController::kRed},
        {"failure",
         {QStringLiteral("O")},
         failure,
         QStringLiteral("Fehler: API-Fehler 500: kaputt"),
         QStringLiteral("Error: ") + failure.description(),
         AISettingsController::kRed},
    };
    build();
    tab->setProvider(int(AIProviderKind::local));
    ai->setSavedInstructions({QStringLiteral("Immer höflich.")});
    for (const AppLanguage language : {AppLanguage::german, AppLanguage::english}) {
        tab->setLanguage(language);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) +
                         (language == AppLanguage::english ? ", English" : ", German"));
            local.calls.clear();
            local.pieces = row.pieces;
            local.error = row.error;
            tab->runProviderTest();
            EXPECT_TRUE(tab->testRunning());
            EXPECT_TRUE(tab->testResult().isEmpty());
            ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return !tab->testRunning(); }));
            EXPECT_EQ(tab->testResult(), language == AppLanguage::english ? row.english : row.german);
            EXPECT_EQ(tab->testResultColor(), row.colour);
            ASSERT_EQ(local.calls.size(), 1u);
            EXPECT_TRUE(local.calls[0].prompt.startsWith(
                QStringLiteral("Antworte mit genau einem Wort: OK")));
            EXPECT_TRUE(local.calls[0].prompt.endsWith(QStringLiteral("Test")));
            EXPECT_TRUE(local.calls[0].system.contains(QStringLiteral("Immer höflich.")));
        }
    }
    tab->setLanguage(AppLanguage::german);
}

TEST_F(AISettingsControllerTest, TheProviderTestStopsReadingAt61Characters) {
    build();
    tab->setProvider(int(AIProviderKind::local));
    // "0", "1", … "9", "10", … until nobody wants more.
    local.endless = true;
    tab->runProviderTest();
    ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return !tab->testRunning(); }));
    ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return local.producerStopped.load(); }));
    // 0…9 are 10 characters, 10…35 another 52: the 36th piece passes 61.
    QString expected;
    for (int i = 0; expected.size() < 61; ++i) {
        expected += QString::number(i);
    }
    EXPECT_EQ(tab->testResult(), QStringLiteral("✓ Antwort: ") + expected.left(40));
}

TEST_F(AISettingsControllerTest, TheProviderTestSkipsTheReviewOfACloudRequest) {
    RecordingProvider cloudLike;
    cloudLike.pieces = {QStringLiteral("OK")};
    AIService service(settings, AIService::Providers{nullptr, nullptr, &cloudLike});
    service.setProvider(AIProviderKind::cloud);
    service.setCloudMaskingEnabled(true);
    AISettingsController cloudTab(service, nullptr, settings);
    cloudTab.runProviderTest();
    ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return !cloudTab.testRunning(); }));
    EXPECT_EQ(cloudTab.testResult(), QStringLiteral("✓ Antwort: OK"));
    EXPECT_EQ(cloudLike.calls.size(), 1u);
}

TEST_F(AISettingsControllerTest, StyleRulesAreTrimmedAppendedAndRemovedByPosition) {
    build();
    struct Row {
        QString typed;
        QStringList after;
    } const rows[] = {
        {QStringLiteral("\n\n  Beginne so:\nGuten Tag {Name}\n\nDanke.  \n\n"),
         {QStringLiteral("Beginne so:\nGuten Tag {Name}\n\nDanke.")}},
        {QStringLiteral(" \n\t "), {QStringLiteral("Beginne so:\nGuten Tag {Name}\n\nDanke.")}},
        {QStringLiteral("Kurz."),
         {QStringLiteral("Beginne so:\nGuten Tag {Name}\n\nDanke."), QStringLiteral("Kurz.")}},
        {QStringLiteral("Kurz."),
         {QStringLiteral("Beginne so:\nGuten Tag {Name}\n\nDanke."), QStringLiteral("Kurz."),
          QStringLiteral("Kurz.")}},
    };
    for (const Row& row : rows) {
        tab->setNewInstruction(row.typed);
        EXPECT_EQ(tab->canAddStyleRule(), !row.typed.trimmed().isEmpty());
        tab->addStyleRule();
        EXPECT_EQ(tab->styleRules(), row.after);
        EXPECT_EQ(settings.value(QStringLiteral("aiSavedInstructions")).toStringList(), row.after);
        EXPECT_EQ(tab->newInstruction().isEmpty(), !row.typed.trimmed().isEmpty());
    }
    tab->removeStyleRule(2);
    EXPECT_EQ(tab->styleRules(),
              (QStringList{QStringLiteral("Beginne so:\nGuten Tag {Name}\n\nDanke."),
                           QStringLiteral("Kurz.")}));
    tab->removeStyleRule(5);
    tab->removeStyleRule(-1);
    EXPECT_EQ(tab->styleRules().size(), 2);
    tab->removeStyleRule(0);
    EXPECT_EQ(settings.value(QStringLiteral("aiSavedInstructions")).toStringList(),
              QStringList{QStringLiteral("Kurz.")});
}

}  // namespace
