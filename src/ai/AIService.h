#pragma once

#include "AIProviderKind.h"
#include "AIProviding.h"
#include "TonePreset.h"

#include <QLatin1StringView>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class AppleProvider;
class MaskingSession;
class SettingsBackend;

// The provider behind each choice of AIService. A missing system-model provider is replaced by
// the service's own (which reports that this computer has none); a choice whose provider is
// missing otherwise counts as off.
struct AIServiceProviders {
    AIProviding* local = nullptr;
    AIProviding* apple = nullptr;
    AIProviding* cloud = nullptr;
};

// The one gateway of every language-model request. It keeps the user's provider choice and the
// cloud-protection switches (each setter writes its key at once), refuses an unreviewed cloud
// request while cloud protection is on, adds the system prompt and hands the provider's answer
// to the caller on the main thread.
//
// Main thread only. The settings backend and the providers handed in are not owned and must
// outlive the service.
class AIService : public QObject {
    Q_OBJECT
    Q_PROPERTY(AIProviderKind provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool cloudMaskingEnabled READ cloudMaskingEnabled WRITE setCloudMaskingEnabled
                   NOTIFY cloudMaskingEnabledChanged)
    Q_PROPERTY(bool maskAmountsEnabled READ maskAmountsEnabled WRITE setMaskAmountsEnabled
                   NOTIFY maskAmountsEnabledChanged)
    Q_PROPERTY(QStringList savedInstructions READ savedInstructions WRITE setSavedInstructions
                   NOTIFY savedInstructionsChanged)

public:
    static constexpr QLatin1StringView kProviderKey{"aiProvider"};
    static constexpr QLatin1StringView kSavedInstructionsKey{"aiSavedInstructions"};
    static constexpr QLatin1StringView kCloudMaskingEnabledKey{"cloudMaskingEnabled"};
    static constexpr QLatin1StringView kMaskAmountsKey{"cloudMaskAmounts"};

    using Providers = AIServiceProviders;

    // Reads the four settings; starts no request and never fails. An absent or unknown provider
    // (any other letter case included) gives off, absent instructions an empty list, absent or
    // non-flag switches true.
    explicit AIService(SettingsBackend& settings, Providers providers = {},
                       QObject* parent = nullptr);
    ~AIService() override;

    AIProviderKind provider() const { return m_provider; }
    bool cloudMaskingEnabled() const { return m_cloudMaskingEnabled; }
    // Masking also covers amounts of money.
    bool maskAmountsEnabled() const { return m_maskAmountsEnabled; }
    // The user's standing instructions, added to every system prompt as stored.
    const QStringList& savedInstructions() const { return m_savedInstructions; }

    void setProvider(AIProviderKind provider);
    void setCloudMaskingEnabled(bool enabled);
    void setMaskAmountsEnabled(bool enabled);
    void setSavedInstructions(const QStringList& instructions);

    // The chosen provider; none for off.
    AIProviding* currentProvider() const;
    // "KI ist ausgeschaltet." for off, else why the chosen provider is not ready (none when it
    // is), in the interface language.
    std::optional<QString> statusText() const;
    // True exactly when the cloud is chosen and cloud masking is on: a prompt must then be
    // masked and reviewed before it is sent.
    bool isCloudMaskingActive() const;
    // The system prompt for `tone`. With `masking`, the user's saved instructions go through it
    // like the prompt (the program's own lines never do), so their personal data leaves as the
    // same placeholders and comes back in the answer.
    QString systemPrompt(std::optional<TonePreset> tone, MaskingSession* masking = nullptr) const;

    // Sends `prompt` with the system prompt for `tone` to the chosen provider. `reviewed` says
    // the caller's masking review approved the prompt; `masking` is the caller's session, which
    // masks the saved instructions. While cloud masking is active they are masked also when a
    // caller gives no session (with one of their own, whose placeholders nobody restores): they
    // never leave in clear. The pieces are the provider's, unchanged,
    // and its error ends the stream unchanged. Off, or an unreviewed request while cloud
    // masking is active, ends the stream with providerUnavailable without asking any provider.
    // Cancelling or dropping the stream stops the provider; a stream whose service is gone
    // before its answer starts ends without an error.
    std::unique_ptr<TextPieceStream> stream(const QString& prompt,
                                            std::optional<TonePreset> tone, bool reviewed,
                                            MaskingSession* masking = nullptr);

signals:
    void providerChanged();
    void cloudMaskingEnabledChanged();
    void maskAmountsEnabledChanged();
    void savedInstructionsChanged();

private:
    SettingsBackend& m_settings;
    Providers m_providers;
    std::unique_ptr<AppleProvider> m_ownAppleProvider;
    AIProviderKind m_provider = AIProviderKind::off;
    bool m_cloudMaskingEnabled = true;
    bool m_maskAmountsEnabled = true;
    QStringList m_savedInstructions;
};
