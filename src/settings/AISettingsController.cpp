#include "AISettingsController.h"

#include "LocalModelsSection.h"
#include "SpeechRecognitionSection.h"
#include "VoicePresetsSection.h"

#include <LocalizedCount.h>
#include <AIError.h>
#include <AIService.h>
#include <APIKeyStoreError.h>
#include <AppLanguage.h>
#include <CloudProvider.h>
#include <Prompts.h>
#include <SettingsBackend.h>
#include <TextPieceStream.h>

#include <QLocale>

namespace {

// The first `count` characters of `text`, never half of a surrogate pair.
QString leftCharacters(const QString& text, qsizetype count) {
    QString result = text.left(count);
    if (!result.isEmpty() && result.back().isHighSurrogate()) {
        result.chop(1);
    }
    return result;
}

}  // namespace

AISettingsController::AISettingsController(AIService& ai, CloudProvider* cloud,
                                           SettingsBackend& settings, QObject* parent)
    : QObject(parent),
      m_ai(ai),
      m_language(AppLanguages::current()),
      m_cloud(cloud),
      m_settings(settings),
      m_voicePresets(new VoicePresetsSection(settings, this)) {
    connect(&ai, &AIService::providerChanged, this, &AISettingsController::changed);
    connect(&ai, &AIService::cloudMaskingEnabledChanged, this, &AISettingsController::changed);
    connect(&ai, &AIService::maskAmountsEnabledChanged, this, &AISettingsController::changed);
    connect(&ai, &AIService::savedInstructionsChanged, this, &AISettingsController::changed);
    if (m_cloud != nullptr) {
        connect(m_cloud, &CloudProvider::apiKeyPresenceChanged, this, [this] {
            m_hasStoredAPIKey = m_cloud->hasAPIKey(m_cloudService);
            emit changed();
        });
    }
    // What the tab shows before it is first loaded.
    m_cloudService = CloudServices::selectedService(m_settings);
    m_cloudModel = CloudServices::selectedModel(m_settings);
}

AISettingsController::~AISettingsController() = default;

void AISettingsController::loadSettings() {
    m_cloudService = CloudServices::selectedService(m_settings);
    m_cloudModel = CloudServices::selectedModel(m_settings);
    m_customBaseURL = m_settings.stringValue(QString(CloudProvider::kCustomBaseURLKey));
    m_apiKeyInput.clear();
    refreshKeyPresence();
    if (m_localModels) {
        m_localModels->refresh();
    }
    if (m_speechRecognition) {
        m_speechRecognition->refresh();
    }
    m_voicePresets->load();
    emit changed();
}

void AISettingsController::setLanguage(AppLanguage language) {
    m_language = language;
    if (m_localModels) {
        m_localModels->setLanguage(language);
    }
    if (m_speechRecognition) {
        m_speechRecognition->setLanguage(language);
    }
    m_voicePresets->setLanguage(language);
    emit changed();
}

void AISettingsController::attachLocalModels(LocalModelsSection* section) {
    m_localModels = section;
    if (section) {
        section->setParent(this);
        section->setLanguage(m_language);
    }
}

QObject* AISettingsController::localModelsObject() const { return m_localModels; }

void AISettingsController::attachSpeechRecognition(SpeechRecognitionSection* section) {
    m_speechRecognition = section;
    if (section) {
        section->setParent(this);
        section->setLanguage(m_language);
    }
}

QObject* AISettingsController::speechRecognitionObject() const { return m_speechRecognition; }

QObject* AISettingsController::voicePresetsObject() const { return m_voicePresets; }

QString AISettingsController::text(const QString& key) const { return localized(key, m_language); }

// The service's title comes in the program's language; the lookup again gives the tab's (a text
// already in English stays as it is).
QString AISettingsController::serviceName(CloudService service) const {
    return text(CloudServices::title(service));
}

void AISettingsController::refreshKeyPresence() {
    if (m_cloud == nullptr) {
        m_hasStoredAPIKey = false;
        return;
    }
    // The cached answer now; the fresh one follows through apiKeyPresenceChanged.
    m_hasStoredAPIKey = m_cloud->hasAPIKey(m_cloudService);
    m_cloud->refreshAPIKeyPresence();
}

CloudService AISettingsController::service() const { return m_cloudService; }

// --- Provider and privacy -------------------------------------------------------------------

int AISettingsController::provider() const { return static_cast<int>(m_ai.provider()); }

void AISettingsController::setProvider(int kind) {
    for (AIProviderKind candidate : kAllAIProviderKinds) {
        if (static_cast<int>(candidate) == kind) {
            m_ai.setProvider(candidate);
            return;
        }
    }
}

QVariantList AISettingsController::providerChoices() const {
    QVariantList rows;
    for (AIProviderKind kind : kAllAIProviderKinds) {
        if (kind == AIProviderKind::apple && m_ai.provider() != AIProviderKind::apple) {
            continue;
        }
        rows.append(QVariantMap{{QStringLiteral("value"), static_cast<int>(kind)},
                                {QStringLiteral("title"), text(AIProviderKinds::title(kind))}});
    }
    return rows;
}

QList<int> AISettingsController::sections() const {
    const AIProviderKind kind = m_ai.provider();
    QList<int> shown{1};
    if (kind == AIProviderKind::local) {
        shown.append(2);
    }
    if (kind == AIProviderKind::cloud) {
        shown.append(3);
    }
    shown.append({4, 5});
    if (kind != AIProviderKind::off) {
        shown.append({6, 7});
    }
    return shown;
}

QString AISettingsController::privacyBlock() const {
    switch (m_ai.provider()) {
        case AIProviderKind::cloud:
            return QStringLiteral("cloud");
        case AIProviderKind::local:
        case AIProviderKind::apple:
            return QStringLiteral("local");
        case AIProviderKind::off:
            break;
    }
    return QString();
}

QString AISettingsController::statusText() const {
    if (m_ai.provider() == AIProviderKind::off) {
        return QString();
    }
    const std::optional<QString> reason = m_ai.statusText();
    return reason ? text(*reason) : QString();
}

QString AISettingsController::cloudModeNote() const {
    const QString name = serviceName(m_cloudService);
    if (m_ai.cloudMaskingEnabled()) {
        return text(QStringLiteral(
                        "Cloud-Modus mit Cloud-Schutz: Sensible Daten (Namen, IBANs, Beträge …) "
                        "werden vor dem Senden lokal maskiert – du prüfst jede Anfrage, bevor sie "
                        "diesen Computer verlässt. Empfänger: %1."))
            .arg(name);
    }
    return text(QStringLiteral(
                    "Cloud-Modus UNGESCHÜTZT: Ausgewählte Inhalte verlassen diesen Computer im "
                    "Klartext und werden an %1 gesendet."))
        .arg(name);
}

QString AISettingsController::cloudModeSymbol() const {
    return m_ai.cloudMaskingEnabled() ? QStringLiteral("shield.lefthalf.filled")
                                      : QStringLiteral("exclamationmark.triangle.fill");
}

QColor AISettingsController::cloudModeColor() const {
    return m_ai.cloudMaskingEnabled() ? kGreen : kOrange;
}

bool AISettingsController::cloudMaskingEnabled() const { return m_ai.cloudMaskingEnabled(); }

void AISettingsController::setCloudMaskingEnabled(bool on) { m_ai.setCloudMaskingEnabled(on); }

bool AISettingsController::maskAmountsEnabled() const { return m_ai.maskAmountsEnabled(); }

void AISettingsController::setMaskAmountsEnabled(bool on) { m_ai.setMaskAmountsEnabled(on); }

// --- Cloud access ---------------------------------------------------------------------------

int AISettingsController::cloudService() const {
    for (qsizetype i = 0; i < qsizetype(kAllCloudServices.size()); ++i) {
        if (kAllCloudServices[i] == m_cloudService) {
            return int(i);
        }
    }
    return 0;
}

QStringList AISettingsController::serviceNames() const {
    QStringList names;
    for (CloudService service : kAllCloudServices) {
        names.append(serviceName(service));
    }
    return names;
}

void AISettingsController::chooseCloudService(int index) {
    if (index < 0 || index >= int(kAllCloudServices.size()) || m_isConnecting) {
        return;
    }
    m_cloudService = kAllCloudServices[size_t(index)];
    CloudServices::setSelectedService(m_settings, m_cloudService);
    // The model key is shared by the services: an id stored under another one stays the model
    // until a connect or a choice replaces it.
    m_cloudModel = CloudServices::selectedModel(m_settings);
    m_apiKeyInput.clear();
    refreshKeyPresence();
    m_availableModels.clear();
    m_connectStatus.reset();
    emit changed();
    // The status line reads the service just stored.
    emit m_ai.providerChanged();
}

QString AISettingsController::keyLinkText() const {
    if (m_cloudService == CloudService::custom) {
        return QString();
    }
    return text(QStringLiteral("API-Key bei %1 erstellen ↗")).arg(serviceName(m_cloudService));
}

QString AISettingsController::keyLinkUrl() const {
    switch (m_cloudService) {
        case CloudService::openAI:
            return QStringLiteral("https://platform.openai.com/api-keys");
        case CloudService::anthropic:
            return QStringLiteral("https://console.anthropic.com/settings/keys");
        case CloudService::moonshot:
            return QStringLiteral("https://platform.moonshot.ai/console/api-keys");
        case CloudService::custom:
            break;
    }
    return QString();
}

QString AISettingsController::keyNote() const {
    return text(QStringLiteral(
                    "Der Key wird verschlüsselt im Schlüsselbund des Systems gespeichert und "
                    "ausschließlich an %1 gesendet."))
        .arg(serviceName(m_cloudService));
}

QString AISettingsController::apiKeyPlaceholder() const {
    switch (m_cloudService) {
        case CloudService::openAI:
            return text(QStringLiteral("%1 API-Key (%2…)"))
                .arg(QStringLiteral("OpenAI"), QStringLiteral("sk-"));
        case CloudService::anthropic:
            return text(QStringLiteral("%1 API-Key (%2…)"))
                .arg(QStringLiteral("Anthropic"), QStringLiteral("sk-ant-"));
        case CloudService::moonshot:
            return text(QStringLiteral("%1 API-Key (%2…)"))
                .arg(QStringLiteral("Moonshot"), QStringLiteral("sk-"));
        case CloudService::custom:
            break;
    }
    return text(QStringLiteral("API-Key des Anbieters"));
}

void AISettingsController::editCustomBaseURL(const QString& typed) {
    m_customBaseURL = typed;
    m_settings.setValue(QString(CloudProvider::kCustomBaseURLKey), typed);
    emit changed();
    emit m_ai.providerChanged();
}

void AISettingsController::setApiKeyInput(const QString& typed) {
    if (typed == m_apiKeyInput) {
        return;
    }
    m_apiKeyInput = typed;
    emit changed();
}

bool AISettingsController::canConnect() const {
    return !m_isConnecting && (!trimmedHorizontally(m_apiKeyInput).isEmpty() || m_hasStoredAPIKey);
}

void AISettingsController::connectService() {
    if (!canConnect()) {
        return;
    }
    const QString key = trimmedHorizontally(m_apiKeyInput);
    // Busy from the start: the key store runs in the background too, and the picker and the
    // button stay disabled until the key is stored and the list is in.
    m_isConnecting = true;
    m_connectStatus.reset();
    emit changed();
    if (m_cloud == nullptr) {
        m_isConnecting = false;
        m_connectStatus = APIKeyStoreError::writeFailed(0).description();
        emit changed();
        return;
    }
    if (key.isEmpty()) {
        fetchModels(QString());
        return;
    }
    m_cloud->storeAPIKey(m_cloudService, key, this,
                         [this, key](std::optional<APIKeyStoreError> error) {
                             if (error) {
                                 m_isConnecting = false;
                                 m_connectStatus = error->description();
                                 emit changed();
                                 return;
                             }
                             m_hasStoredAPIKey = true;
                             m_apiKeyInput.clear();
                             fetchModels(key);
                         });
}

void AISettingsController::fetchModels(const QString& typedKey) {
    CloudServices::setSelectedService(m_settings, m_cloudService);
    if (m_cloudService == CloudService::custom) {
        m_settings.setValue(QString(CloudProvider::kCustomBaseURLKey),
                            trimmedHorizontally(m_customBaseURL));
    }
    emit changed();
    m_cloud->listModels(typedKey, this, [this](const CloudProvider::ModelList& list) {
        if (list.error) {
            m_availableModels.clear();
            m_connectStatus = text(QStringLiteral("Verbindung fehlgeschlagen: %1"))
                                  .arg(list.error->description());
        } else {
            m_availableModels = list.ids;
            if (!m_availableModels.contains(m_cloudModel)) {
                if (!m_availableModels.isEmpty()) {
                    m_cloudModel = m_availableModels.first();
                }
                m_settings.setValue(QString(CloudServices::kSelectedModelKey), m_cloudModel);
            }
            m_connectStatus =
                localizedCount(QStringLiteral("✓ Verbunden – %1 Modelle verfügbar"),
                               m_availableModels.size(), m_language)
                    .arg((m_language == AppLanguage::english ? QLocale(QLocale::English)
                                                             : QLocale(QLocale::German))
                             .toString(m_availableModels.size()));
        }
        m_isConnecting = false;
        emit changed();
        emit m_ai.providerChanged();
    });
}

QStringList AISettingsController::modelChoices() const {
    return m_availableModels + QStringList{kCustomModelTag};
}

QString AISettingsController::modelSelection() const {
    return m_availableModels.contains(m_cloudModel) ? m_cloudModel : kCustomModelTag;
}

void AISettingsController::setModelSelection(const QString& tag) {
    if (tag == kCustomModelTag) {
        m_customModelInput = m_availableModels.contains(m_cloudModel) ? QString() : m_cloudModel;
        m_usesCustomModel = true;
    } else {
        m_usesCustomModel = false;
        m_cloudModel = tag;
        m_settings.setValue(QString(CloudServices::kSelectedModelKey), tag);
    }
    emit changed();
}

bool AISettingsController::showsCustomModelRow() const {
    return !m_availableModels.isEmpty() &&
           (m_usesCustomModel || !m_availableModels.contains(m_cloudModel));
}

void AISettingsController::setCustomModelInput(const QString& typed) {
    if (typed == m_customModelInput) {
        return;
    }
    m_customModelInput = typed;
    emit changed();
}

bool AISettingsController::canApplyCustomModel() const {
    return !trimmedHorizontally(m_customModelInput).isEmpty();
}

void AISettingsController::applyCustomModel() {
    const QString id = trimmedHorizontally(m_customModelInput);
    if (id.isEmpty()) {
        return;
    }
    m_cloudModel = id;
    m_settings.setValue(QString(CloudServices::kSelectedModelKey), id);
    m_usesCustomModel = false;
    emit changed();
}

// --- Provider test and style rules ----------------------------------------------------------

void AISettingsController::runProviderTest() {
    if (m_testRunning) {
        return;
    }
    m_testRunning = true;
    m_testResult.reset();
    m_testAnswer.clear();
    emit changed();
    // Reviewed: the test's fixed words need no masking review.
    m_testStream =
        m_ai.stream(Prompts::userPrompt(kTestInstruction, kTestText, {}), std::nullopt, true);
    TextPieceStream* stream = m_testStream.get();
    connect(stream, &TextPieceStream::piece, this, [this, stream](const QString& piece) {
        if (stream != m_testStream.get()) {
            return;
        }
        m_testAnswer += piece;
        if (m_testAnswer.size() >= kTestStopCharacters) {
            // Enough to judge: the rest of the answer is not needed.
            stream->cancel();
            finishTest(m_testAnswer);
        }
    });
    connect(stream, &TextPieceStream::finished, this, [this, stream] {
        if (stream == m_testStream.get()) {
            finishTest(m_testAnswer);
        }
    });
    connect(stream, &TextPieceStream::failed, this, [this, stream](const AIError& error) {
        if (stream != m_testStream.get()) {
            return;
        }
        m_testResult = text(QStringLiteral("Fehler: %1")).arg(error.description());
        m_testRunning = false;
        m_testStream.release()->deleteLater();
        emit changed();
    });
}

void AISettingsController::finishTest(const QString& answer) {
    const QString trimmed = answer.trimmed();
    m_testResult = trimmed.isEmpty()
                       ? text(QStringLiteral("Keine Antwort erhalten."))
                       : text(QStringLiteral("✓ Antwort: %1"))
                             .arg(leftCharacters(trimmed, kTestShownCharacters));
    m_testRunning = false;
    // Not deleted here: this runs inside one of the stream's signals.
    if (m_testStream) {
        m_testStream.release()->deleteLater();
    }
    emit changed();
}

QStringList AISettingsController::styleRules() const { return m_ai.savedInstructions(); }

void AISettingsController::setNewInstruction(const QString& typed) {
    if (typed == m_newInstruction) {
        return;
    }
    m_newInstruction = typed;
    emit changed();
}

bool AISettingsController::canAddStyleRule() const { return !m_newInstruction.trimmed().isEmpty(); }

void AISettingsController::addStyleRule() {
    const QString rule = m_newInstruction.trimmed();
    if (rule.isEmpty()) {
        return;
    }
    m_ai.setSavedInstructions(m_ai.savedInstructions() + QStringList{rule});
    m_newInstruction.clear();
    emit changed();
}

void AISettingsController::removeStyleRule(int index) {
    QStringList rules = m_ai.savedInstructions();
    if (index < 0 || index >= rules.size()) {
        return;
    }
    rules.removeAt(index);
    m_ai.setSavedInstructions(rules);
}

QString AISettingsController::trimmedHorizontally(const QString& text) {
    auto horizontal = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && horizontal(text.at(start))) {
        ++start;
    }
    while (end > start && horizontal(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

QColor AISettingsController::resultColor(const QString& text) {
    return text.startsWith(QStringLiteral("✓")) ? kGreen : kRed;
}
