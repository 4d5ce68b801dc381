#pragma once

#include <AIProviderKind.h>
#include <AppLanguage.h>
#include <CloudService.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class AIService;
class CloudProvider;
class LocalModelsSection;
class SettingsBackend;
class SpeechRecognitionSection;
class VoicePresetsSection;
class TextPieceStream;

// The state and actions of the settings window's "KI" tab: the provider choice with its privacy
// notes, cloud access (service, API key, model list, own model, own endpoint), the provider test
// and the style rules. It outlives the tab's view: a connect or test that is under way finishes
// here when the window closes, and the view shows its result when it opens again.
//
// Nothing is written while the tab loads: every setter here is a user's action. The provider and
// the two protection switches are AIService's published properties; the cloud choices go to the
// settings the cloud provider reads on each request; a typed key goes only to the secret store,
// through the cloud provider, and only on "Verbinden".
//
// Main thread only. The service, the settings and the cloud provider (which may be null: no
// secret store, no cloud access) must outlive the controller.
class AISettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(QVariantList providerChoices READ providerChoices NOTIFY changed)
    Q_PROPERTY(QList<int> sections READ sections NOTIFY changed)
    Q_PROPERTY(QString privacyBlock READ privacyBlock NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString cloudModeNote READ cloudModeNote NOTIFY changed)
    Q_PROPERTY(QString cloudModeSymbol READ cloudModeSymbol NOTIFY changed)
    Q_PROPERTY(QColor cloudModeColor READ cloudModeColor NOTIFY changed)
    Q_PROPERTY(bool cloudMaskingEnabled READ cloudMaskingEnabled WRITE setCloudMaskingEnabled NOTIFY
                   changed)
    Q_PROPERTY(
        bool maskAmountsEnabled READ maskAmountsEnabled WRITE setMaskAmountsEnabled NOTIFY changed)
    Q_PROPERTY(int cloudService READ cloudService NOTIFY changed)
    Q_PROPERTY(QStringList serviceNames READ serviceNames NOTIFY changed)
    Q_PROPERTY(QString keyLinkText READ keyLinkText NOTIFY changed)
    Q_PROPERTY(QString keyLinkUrl READ keyLinkUrl NOTIFY changed)
    Q_PROPERTY(QString keyNote READ keyNote NOTIFY changed)
    Q_PROPERTY(QString apiKeyPlaceholder READ apiKeyPlaceholder NOTIFY changed)
    Q_PROPERTY(QString customBaseURL READ customBaseURL NOTIFY changed)
    Q_PROPERTY(QString apiKeyInput READ apiKeyInput WRITE setApiKeyInput NOTIFY changed)
    Q_PROPERTY(bool hasStoredAPIKey READ hasStoredAPIKey NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY changed)
    Q_PROPERTY(QString connectStatus READ connectStatus NOTIFY changed)
    Q_PROPERTY(QColor connectStatusColor READ connectStatusColor NOTIFY changed)
    Q_PROPERTY(QString cloudModel READ cloudModel NOTIFY changed)
    Q_PROPERTY(QStringList availableModels READ availableModels NOTIFY changed)
    Q_PROPERTY(QStringList modelChoices READ modelChoices NOTIFY changed)
    Q_PROPERTY(QString modelSelection READ modelSelection WRITE setModelSelection NOTIFY changed)
    Q_PROPERTY(bool showsCustomModelRow READ showsCustomModelRow NOTIFY changed)
    Q_PROPERTY(
        QString customModelInput READ customModelInput WRITE setCustomModelInput NOTIFY changed)
    Q_PROPERTY(bool canApplyCustomModel READ canApplyCustomModel NOTIFY changed)
    Q_PROPERTY(bool testRunning READ testRunning NOTIFY changed)
    Q_PROPERTY(QString testResult READ testResult NOTIFY changed)
    Q_PROPERTY(QColor testResultColor READ testResultColor NOTIFY changed)
    Q_PROPERTY(QStringList styleRules READ styleRules NOTIFY changed)
    Q_PROPERTY(QString newInstruction READ newInstruction WRITE setNewInstruction NOTIFY changed)
    Q_PROPERTY(bool canAddStyleRule READ canAddStyleRule NOTIFY changed)
    Q_PROPERTY(QObject* localModels READ localModelsObject CONSTANT)
    Q_PROPERTY(QObject* speechRecognition READ speechRecognitionObject CONSTANT)
    Q_PROPERTY(QObject* voicePresets READ voicePresetsObject CONSTANT)

public:
    // The tag of the model picker's "Eigenes Modell …" row; never stored, never sent.
    static inline const QString kCustomModelTag = QStringLiteral("__custom__");
    // The provider test's request and where it stops reading.
    static inline const QString kTestInstruction =
        QStringLiteral("Antworte mit genau einem Wort: OK");
    static inline const QString kTestText = QStringLiteral("Test");
    static constexpr int kTestStopCharacters = 61;
    static constexpr int kTestShownCharacters = 40;

    // The colours of notes and result lines.
    static inline const QColor kGreen = QColor(0x2e, 0x9d, 0x4a);
    static inline const QColor kOrange = QColor(0xe0, 0x7b, 0x00);
    static inline const QColor kRed = QColor(0xd7, 0x30, 0x2a);

    AISettingsController(AIService& ai, CloudProvider* cloud, SettingsBackend& settings,
                         QObject* parent = nullptr);
    ~AISettingsController() override;

    // Reads the stored cloud choices afresh and asks the secret store again which services
    // have a key; run each time the tab is shown. Writes nothing; leaves the model list, the
    // connect status, the own-model row and the other sections as they are.
    Q_INVOKABLE void loadSettings();
    // The language of the texts computed here; the window sets it and follows its changes.
    // Starts as the program's interface language.
    void setLanguage(AppLanguage language);

    // --- Provider and privacy ---------------------------------------------------------------
    int provider() const;
    void setProvider(int kind);
    // {value, title} per row: off, local, apple (only while it is the choice: Linux has no
    // system model), cloud.
    QVariantList providerChoices() const;
    // The numbers (1-7) of the sections shown for the current provider.
    QList<int> sections() const;
    // "cloud", "local" or "" (off).
    QString privacyBlock() const;
    // Why the chosen provider is not ready; empty when it is, or when the provider is off.
    QString statusText() const;
    QString cloudModeNote() const;
    QString cloudModeSymbol() const;
    QColor cloudModeColor() const;
    bool cloudMaskingEnabled() const;
    void setCloudMaskingEnabled(bool on);
    bool maskAmountsEnabled() const;
    void setMaskAmountsEnabled(bool on);

    // --- Cloud access ---------------------------------------------------------------------
    // Index into kAllCloudServices.
    int cloudService() const;
    QStringList serviceNames() const;
    // The user picked another service in the picker.
    Q_INVOKABLE void chooseCloudService(int index);
    QString keyLinkText() const;
    // Empty for the own endpoint.
    QString keyLinkUrl() const;
    QString keyNote() const;
    QString apiKeyPlaceholder() const;
    QString customBaseURL() const { return m_customBaseURL; }
    // The user edited the base address: stored as typed.
    Q_INVOKABLE void editCustomBaseURL(const QString& text);
    QString apiKeyInput() const { return m_apiKeyInput; }
    void setApiKeyInput(const QString& text);
    bool hasStoredAPIKey() const { return m_hasStoredAPIKey; }
    bool canConnect() const;
    bool isConnecting() const { return m_isConnecting; }
    // Stores a typed key, then fetches the service's model list.
    Q_INVOKABLE void connectService();
    QString connectStatus() const { return m_connectStatus.value_or(QString()); }
    QColor connectStatusColor() const { return resultColor(connectStatus()); }
    QString cloudModel() const { return m_cloudModel; }
    QStringList availableModels() const { return m_availableModels; }
    // The listed ids, then kCustomModelTag.
    QStringList modelChoices() const;
    QString modelSelection() const;
    void setModelSelection(const QString& tag);
    bool showsCustomModelRow() const;
    QString customModelInput() const { return m_customModelInput; }
    void setCustomModelInput(const QString& text);
    bool canApplyCustomModel() const;
    Q_INVOKABLE void applyCustomModel();

    // --- Provider test and style rules -----------------------------------------------------
    bool testRunning() const { return m_testRunning; }
    Q_INVOKABLE void runProviderTest();
    QString testResult() const { return m_testResult.value_or(QString()); }
    QColor testResultColor() const { return resultColor(testResult()); }
    QStringList styleRules() const;
    QString newInstruction() const { return m_newInstruction; }
    void setNewInstruction(const QString& text);
    bool canAddStyleRule() const;
    Q_INVOKABLE void addStyleRule();
    Q_INVOKABLE void removeStyleRule(int index);

    // --- Local models ---------------------------------------------------------------------
    // The section of the local language models, owned from here on; the window attaches it
    // before the page loads. None: the page shows no local models.
    void attachLocalModels(LocalModelsSection* section);
    LocalModelsSection* localModels() const { return m_localModels; }
    QObject* localModelsObject() const;

    // --- Speech recognition ---------------------------------------------------------------
    // The section of the speech models, owned from here on; the window attaches it before the
    // page loads. None: the page shows no speech section.
    void attachSpeechRecognition(SpeechRecognitionSection* section);
    SpeechRecognitionSection* speechRecognition() const { return m_speechRecognition; }
    QObject* speechRecognitionObject() const;

    // --- Voice presets --------------------------------------------------------------------
    // Made with the controller over its settings; read again by loadSettings.
    VoicePresetsSection* voicePresets() const { return m_voicePresets; }
    QObject* voicePresetsObject() const;

    // Spaces, tabs and other horizontal white space removed at both ends; line breaks stay.
    static QString trimmedHorizontally(const QString& text);
    // Green for a text beginning with "✓", red for any other.
    static QColor resultColor(const QString& text);

signals:
    void changed();

private:
    CloudService service() const;
    // `key` in the tab's language.
    QString text(const QString& key) const;
    QString serviceName(CloudService service) const;
    void refreshKeyPresence();
    void fetchModels(const QString& typedKey);
    void finishTest(const QString& answer);

    AIService& m_ai;
    AppLanguage m_language;
    CloudProvider* m_cloud;
    SettingsBackend& m_settings;

    QString m_apiKeyInput;
    bool m_hasStoredAPIKey = false;
    QString m_customBaseURL;
    CloudService m_cloudService = CloudService::anthropic;
    QString m_cloudModel;
    QStringList m_availableModels;
    bool m_usesCustomModel = false;
    QString m_customModelInput;
    bool m_isConnecting = false;
    std::optional<QString> m_connectStatus;
    QString m_newInstruction;
    std::optional<QString> m_testResult;
    bool m_testRunning = false;
    std::unique_ptr<TextPieceStream> m_testStream;
    QString m_testAnswer;
    LocalModelsSection* m_localModels = nullptr;
    SpeechRecognitionSection* m_speechRecognition = nullptr;
    VoicePresetsSection* m_voicePresets = nullptr;
};
