#include <AppleProvider.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("AppleProviderTest"));

const QString kUnavailable = QStringLiteral(
    "Auf diesem Computer gibt es kein Sprachmodell des Systems. Wähle ein lokales Modell oder "
    "die Cloud.");

TEST(AppleProviderTest, snapshotsBecomeThePiecesAfterWhatWasSent) {
    struct Case {
        const char* name;
        QStringList snapshots;
        QStringList pieces;
    };
    const Case cases[] = {
        {"growing answer", {"A", "A B", "A B C"}, {"A", " B", " C"}},
        {"rewritten answer is passed on whole", {"Hallo Welt", "Hallo Leute"},
         {"Hallo Welt", "Hallo Leute"}},
        {"identical snapshot gives an empty piece", {"Ja", "Ja", "Ja."}, {"Ja", "", "."}},
        {"empty first snapshot", {"", "x"}, {"", "x"}},
        {"a mark joining the last character rewrites it", {"e", QStringLiteral("e\u0301x")},
         {"e", QStringLiteral("e\u0301x")}},
        {"a skin tone joining the last emoji rewrites it",
         {QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F44D\U0001F3FD!")},
         {QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F44D\U0001F3FD!")}},
        {"growth after a whole emoji", {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600 ok")},
         {QStringLiteral("\U0001F600"), " ok"}},
    };
    for (const Case& c : cases) {
        QString previous;
        QStringList pieces;
        for (const QString& snapshot : c.snapshots) {
            pieces << AppleProvider::pieceForSnapshot(previous, snapshot);
            previous = snapshot;
        }
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

TEST(AppleProviderTest, reportsThatThisComputerHasNoSystemModel) {
    AppleProvider provider;
    EXPECT_EQ(provider.unavailabilityReason(), kUnavailable);

    auto stream = provider.stream(QStringLiteral("System"), QStringLiteral("Prompt"));
    std::optional<AIError> error;
    bool finished = false;
    QObject::connect(stream.get(), &TextPieceStream::failed, [&](const AIError& e) { error = e; });
    QObject::connect(stream.get(), &TextPieceStream::finished, [&] { finished = true; });
    QDeadlineTimer deadline(5000);
    while (!error && !finished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(finished);
    EXPECT_EQ(error->kind(), AIError::Kind::providerUnavailable);
    EXPECT_EQ(error->description(), kUnavailable);
}

}  // namespace
