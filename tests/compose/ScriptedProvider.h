#pragma once

// A language-model provider for the composing tests: records every prompt and answers with the
// scripted pieces, then a normal end or the scripted error; or, held, answers nothing until the
// test hands pieces in through `producer`.

#include <AIError.h>
#include <AIProviding.h>
#include <TextPieceStream.h>

#include <QStringList>

#include <optional>

class ScriptedProvider : public AIProviding {
public:
    QStringList pieces;
    std::optional<AIError> error;
    // The stream stays open; the test feeds it through `producer`.
    bool hold = false;

    QStringList prompts;
    TextPieceProducer producer;

    std::optional<QString> unavailabilityReason() const override { return std::nullopt; }

    std::unique_ptr<TextPieceStream> stream(const QString&, const QString& prompt) override {
        prompts.append(prompt);
        auto [stream, end] = TextPieceStream::create();
        producer = end;
        if (hold) {
            return std::move(stream);
        }
        for (const QString& piece : pieces) {
            end.yield(piece);
        }
        if (error) {
            end.fail(*error);
        } else {
            end.finish();
        }
        return std::move(stream);
    }
};
