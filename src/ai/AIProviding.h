#pragma once

#include "TextPieceStream.h"

#include <QString>

#include <memory>
#include <optional>

// A language-model provider (local model, system model, cloud service). Callers reach providers
// only through AIService, which adds the system prompt and the cloud gate.
class AIProviding {
public:
    virtual ~AIProviding();

    // None when the provider is ready; otherwise why requests will fail, in the user's words.
    // Called on the main thread; never waits for a service (a provider that needs one answers
    // from what it last learned).
    virtual std::optional<QString> unavailabilityReason() const = 0;

    // Starts one request for the answer to `prompt` under the instructions `system`. Called on
    // the main thread; the stream lives there. The work runs off the main thread and stops when
    // the stream is cancelled or destroyed. Every failure ends the stream with an AIError; this
    // call never throws.
    virtual std::unique_ptr<TextPieceStream> stream(const QString& system,
                                                    const QString& prompt) = 0;
};
