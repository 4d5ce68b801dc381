#pragma once

// A provider for tests: records every request and answers with a scripted stream, or, in
// endless mode, produces pieces on a thread of its own until its stream is cancelled.

#include <AIError.h>
#include <AIProviding.h>
#include <TextPieceStream.h>

#include <QStringList>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

class RecordingProvider : public AIProviding {
public:
    struct Call {
        QString system;
        QString prompt;
    };

    ~RecordingProvider() override {
        for (std::thread& worker : m_workers) {
            worker.join();
        }
    }

    std::optional<QString> reason;
    // The scripted answer: these pieces, then `error` or a normal end.
    QStringList pieces;
    std::optional<AIError> error;
    // Produce "0", "1", ... on a thread until nobody wants more.
    bool endless = false;

    std::vector<Call> calls;
    std::atomic<int> produced = 0;
    std::atomic<bool> producerStopped = false;

    std::optional<QString> unavailabilityReason() const override { return reason; }

    std::unique_ptr<TextPieceStream> stream(const QString& system,
                                            const QString& prompt) override {
        calls.push_back({system, prompt});
        auto [stream, producer] = TextPieceStream::create();
        if (endless) {
            m_workers.emplace_back([this, producer = producer] {
                for (int i = 0; producer.yield(QString::number(i)); ++i) {
                    ++produced;
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
                producerStopped = true;
            });
            return std::move(stream);
        }
        for (const QString& piece : pieces) {
            producer.yield(piece);
        }
        if (error) {
            producer.fail(*error);
        } else {
            producer.finish();
        }
        return std::move(stream);
    }

private:
    std::vector<std::thread> m_workers;
};
