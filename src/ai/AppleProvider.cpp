/*
 * Answers each request with a failing stream that carries the same text as unavailabilityReason,
 * and works out the pieces between answer snapshots.
 */
#include "AppleProvider.h"

#include <AppLanguage.h>

#include <QTextBoundaryFinder>

namespace {

QString unavailableText() {
    return localized(QStringLiteral(
        "Auf diesem Computer gibt es kein Sprachmodell des Systems. Wähle ein lokales Modell oder "
        "die Cloud."));
}

}  // namespace

std::optional<QString> AppleProvider::unavailabilityReason() const {
    return unavailableText();
}

std::unique_ptr<TextPieceStream> AppleProvider::stream(const QString&, const QString&) {
    return TextPieceStream::failing(AIError::providerUnavailable(unavailableText()));
}

QString AppleProvider::pieceForSnapshot(const QString& previous, const QString& snapshot) {
    if (!snapshot.startsWith(previous)) {
        return snapshot;
    }
    if (previous.isEmpty() || previous.size() == snapshot.size()) {
        return snapshot.mid(previous.size());
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, snapshot);
    finder.setPosition(previous.size());
    // Example: "e" followed by "e" plus U+0301 starts with the old text, but position 1 lies
    // inside one grapheme, so the whole snapshot is returned.
    if (!finder.isAtBoundary()) {
        return snapshot;
    }
    return snapshot.mid(previous.size());
}
