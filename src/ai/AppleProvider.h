#pragma once

#include "AIProviding.h"

// The operating system's own on-device language model, chosen with the provider kind `apple`.
// Linux offers no such model: the provider always reports that it is unavailable, and every
// request ends with that text. It is kept so a stored choice of it reads and explains itself.
class AppleProvider : public AIProviding {
public:
    std::optional<QString> unavailabilityReason() const override;
    std::unique_ptr<TextPieceStream> stream(const QString& system,
                                            const QString& prompt) override;

    // A system model answers in snapshots, each the whole answer so far. The piece to pass on
    // for `snapshot` after `previous`: what follows `previous` when the snapshot continues it
    // (ends of whole user-perceived characters, so a mark or emoji modifier that joins the last
    // character counts as a rewrite), else the whole snapshot. An unchanged snapshot gives an
    // empty piece. Pure.
    static QString pieceForSnapshot(const QString& previous, const QString& snapshot);
};
