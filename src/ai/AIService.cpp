/*
 * Routes language-model requests to the chosen provider and keeps the settings that decide how.
 * The constructor reads those settings once; afterwards the members are used, and each setter
 * updates both the store and the member. A request passes the off check and the review gate, gets
 * its system prompt, and then runs as two linked streams: the provider's own and the one the
 * caller holds, with a small relay between them.
 */
#include "AIService.h"

#include "AppleProvider.h"
#include "MaskingSession.h"
#include "Prompts.h"

#include <AppLanguage.h>
#include <SettingsBackend.h>

#include <QPointer>

namespace {

QString offText() {
    return localized(QStringLiteral("KI ist ausgeschaltet."));
}

}  // namespace

AIService::AIService(SettingsBackend& settings, Providers providers, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_providers(providers),
      m_provider(AIProviderKinds::fromRawValue(settings.stringValue(kProviderKey))
                     .value_or(AIProviderKind::off)),
      m_cloudMaskingEnabled(settings.boolValue(kCloudMaskingEnabledKey, true)),
      m_maskAmountsEnabled(settings.boolValue(kMaskAmountsKey, true)),
      m_savedInstructions(settings.stringListValue(kSavedInstructionsKey)) {
    // Only the service's copy of the provider struct is filled in; the caller's stays as it was.
    if (m_providers.apple == nullptr) {
        m_ownAppleProvider = std::make_unique<AppleProvider>();
        m_providers.apple = m_ownAppleProvider.get();
    }
}

// Defined here because the header only forward-declares AppleProvider, and destroying the
// unique_ptr needs the complete type.
AIService::~AIService() = default;

void AIService::setProvider(AIProviderKind provider) {
    // Written even when the choice is unchanged: a stored "Cloud" is read as off, and setting off
    // then replaces that text with "off" without a signal. The member changes before the signal,
    // so a slot reads the new value.
    m_settings.setValue(kProviderKey, AIProviderKinds::rawValue(provider));
    if (provider != m_provider) {
        m_provider = provider;
        emit providerChanged();
    }
}

void AIService::setCloudMaskingEnabled(bool enabled) {
    m_settings.setValue(kCloudMaskingEnabledKey, enabled);
    if (enabled != m_cloudMaskingEnabled) {
        m_cloudMaskingEnabled = enabled;
        emit cloudMaskingEnabledChanged();
    }
}

void AIService::setMaskAmountsEnabled(bool enabled) {
    m_settings.setValue(kMaskAmountsKey, enabled);
    if (enabled != m_maskAmountsEnabled) {
        m_maskAmountsEnabled = enabled;
        emit maskAmountsEnabledChanged();
    }
}

void AIService::setSavedInstructions(const QStringList& instructions) {
    m_settings.setValue(kSavedInstructionsKey, instructions);
    if (instructions != m_savedInstructions) {
        m_savedInstructions = instructions;
        emit savedInstructionsChanged();
    }
}

AIProviding* AIService::currentProvider() const {
    switch (m_provider) {
    case AIProviderKind::off: return nullptr;
    case AIProviderKind::local: return m_providers.local;
    case AIProviderKind::apple: return m_providers.apple;
    case AIProviderKind::cloud: return m_providers.cloud;
    }
    return nullptr;
}

std::optional<QString> AIService::statusText() const {
    const AIProviding* provider = currentProvider();
    // Also reached for local or cloud when no such provider was handed in.
    if (provider == nullptr) {
        return offText();
    }
    return provider->unavailabilityReason();
}

bool AIService::isCloudMaskingActive() const {
    return m_provider == AIProviderKind::cloud && m_cloudMaskingEnabled;
}

QString AIService::systemPrompt(std::optional<TonePreset> tone, MaskingSession* masking) const {
    if (masking == nullptr) {
        return Prompts::systemPrompt(m_savedInstructions, tone);
    }
    QStringList masked;
    masked.reserve(m_savedInstructions.size());
    for (const QString& instruction : m_savedInstructions) {
        masked.append(masking->mask(instruction));
    }
    return Prompts::systemPrompt(masked, tone);
}

std::unique_ptr<TextPieceStream> AIService::stream(const QString& prompt,
                                                   std::optional<TonePreset> tone,
                                                   bool reviewed, MaskingSession* masking) {
    AIProviding* provider = currentProvider();
    if (provider == nullptr) {
        return TextPieceStream::failing(AIError::providerUnavailable(offText()));
    }
    // Tested before the provider is touched. With cloud chosen and masking on, reviewed = false
    // ends here; with local chosen, the flag has no effect.
    if (isCloudMaskingActive() && !reviewed) {
        return TextPieceStream::failing(AIError::providerUnavailable(localized(QStringLiteral(
            "Cloud-Schutz: Diese Anfrage wurde nicht geprüft und deshalb blockiert."))));
    }

    // The provider's stream is a child of the caller's: dropping the caller's stream drops it,
    // and cancelling it cancels the provider's, which stops the provider's work.
    std::optional<MaskingSession> ownMasking;
    // Covers the saved instructions only; the prompt goes out as the caller passed it. A session
    // from the caller takes precedence, whatever its own settings for amounts.
    if (isCloudMaskingActive() && masking == nullptr) {
        masking = &ownMasking.emplace(m_maskAmountsEnabled);
    }
    TextPieceStream* source = provider->stream(systemPrompt(tone, masking), prompt).release();
    auto [forwarded, producer] = TextPieceStream::create();
    source->setParent(forwarded.get());
    producer.cancellationToken()->onCancelled([source] { source->cancel(); });

    // The service is held weakly until the answer starts: when it is gone by then, the
    // caller's stream ends quietly.
    struct Relay {
        QPointer<AIService> service;
        bool started = false;
    };
    // Shared by the three handlers below, so whichever signal comes first decides for the whole
    // answer. If the service goes away after the first piece, the later pieces still reach the
    // caller.
    auto relay = std::make_shared<Relay>(Relay{this, false});
    const auto proceed = [relay, source, producer = producer] {
        if (!relay->started) {
            relay->started = true;
            if (relay->service.isNull()) {
                source->cancel();
                producer.finish();
                return false;
            }
        }
        return true;
    };
    // The caller's stream is the context object, so destroying it also removes these connections.
    connect(source, &TextPieceStream::piece, forwarded.get(),
            [proceed, producer = producer](const QString& text) {
                if (proceed()) {
                    producer.yield(text);
                }
            });
    connect(source, &TextPieceStream::finished, forwarded.get(), [proceed, producer = producer] {
        if (proceed()) {
            producer.finish();
        }
    });
    connect(source, &TextPieceStream::failed, forwarded.get(),
            [proceed, producer = producer](const AIError& error) {
                if (proceed()) {
                    producer.fail(error);
                }
            });
    // The move is required: a structured binding is not moved implicitly on return, and a
    // unique_ptr cannot be copied.
    return std::move(forwarded);
}
