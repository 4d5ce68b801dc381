// The draft card driven without a window by a scripted stream: the test opens each run, hands in
// pieces one at a time, pauses, ends it or fails it, and reads what the card shows. A masking
// session with a fixed detector stands for the cloud protection; the review is the real one.
#include <FakeEnvironmentTest.h>
#include <QtApplicationEnvironment.h>

#include <AIDraftModel.h>
#include <AIError.h>
#include <AppEnvironment.h>
#include <Clipboard.h>
#include <MaskingSession.h>
#include <PIIMatch.h>
#include <PIIReviewModel.h>
#include <PasteboardSnapshot.h>
#include <TextPieceStream.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Google Test takes ownership of this object and sets it up before the first test, so a
// QCoreApplication exists by the time a test delivers queued events.
const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("tavrin-draft-card-test"));

const QString kAnna = QStringLiteral("Anna Meier");
const QString kIban = QStringLiteral("CH93 0076 2011 6238 5295 7");
const QString kPeter = QStringLiteral("Peter Muster");

// The personal data this test's detector knows, in detector order.
QList<PIIMatch> detectKnown(const QString& text, bool) {
    // Matches come back in the fixed order of the list, not in the order of the text, and each at
    // most once however often it occurs. "Peter Muster, Anna Meier" therefore gives Anna first.
    // The second argument is ignored.
    QList<PIIMatch> found;
    for (const PIIMatch& known : {PIIMatch{kAnna, PIICategory::name},
                                  PIIMatch{kIban, PIICategory::iban},
                                  PIIMatch{kPeter, PIICategory::name}}) {
        if (text.contains(known.original)) found.append(known);
    }
    return found;
}

// Runs what the streams queued for the card.
void deliver() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A piece takes three steps to the screen: the producer yields it, deliver() carries it to the
// card, and advancing the scheduler by one frame shows it. Some tests leave out a step on purpose
// to look at the state in between.
class AIDraftModelTest : public FakeEnvironmentTest {
protected:
    // One request the card opened, with the end the test feeds.
    struct Run {
        QString prompt;
        bool reviewed = false;
        TextPieceProducer producer;
    };

    // In the order of opening, with the newest at the back, which is where feed(), finish() and
    // fail() write. Older runs are reached by index, to show that what they still report is
    // ignored.
    std::vector<Run> runs;
    QStringList pasted;
    int cancels = 0;
    // Replaced by each call of inputs(true), so a test that prepares mappings must call mask()
    // after building its inputs. Earlier mappings would sit in a session the new card does not
    // use.
    std::shared_ptr<MaskingSession> session;

    void SetUp() override {
        AppEnvironmentParts p = fakeParts();
        p.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(p));
    }

    // A masked card is also a cloud card here; a test that needs the two apart overwrites isCloud
    // afterwards. The callbacks capture the fixture, which outlives the cards because those are
    // locals of the test bodies.
    AIDraftModel::Inputs inputs(bool masked = false) {
        AIDraftModel::Inputs in;
        in.title = QStringLiteral("Zusammenfassen");
        in.makePrompt = [] { return QStringLiteral("Fasse zusammen.\n\n---\nAn Anna Meier"); };
        in.isCloud = masked;
        in.makeRefinePrompt = [](const QString& draft, const QString& instruction) {
            return instruction + QStringLiteral("\n\n---\n") + draft;
        };
        in.run = [this](const QString& prompt, bool reviewed) {
            auto [stream, producer] = TextPieceStream::create();
            runs.push_back(Run{prompt, reviewed, producer});
            // A structured binding is not moved implicitly on return, so the move is written out.
            // The producer is already stored in runs, and the reading end alone goes to the card.
            return std::move(stream);
        };
        if (masked) {
            session = std::make_shared<MaskingSession>(true, &detectKnown);
            in.maskingSession = session;
        }
        in.onPaste = [this](const QString& text) { pasted.append(text); };
        in.onCancel = [this] { ++cancels; };
        return in;
    }

    std::unique_ptr<AIDraftModel> card(AIDraftModel::Inputs in) {
        return std::make_unique<AIDraftModel>(
            std::move(in), AIDraftModel::Services{clipboard, scheduler,
                                                  AIDraftModel::reviewIn(*env)});
    }

    // Hands `piece` to the newest run and lets the card take and show it.
    void feed(const QString& piece) {
        // A fatal assertion in a helper leaves the helper, not the test that called it. Here it
        // keeps back() from running on an empty list, which would be undefined.
        ASSERT_FALSE(runs.empty());
        runs.back().producer.yield(piece);
        deliver();
        scheduler.advance(AIDraftModel::kFrameInterval);
    }
    // Does not advance the scheduler. A small remainder appears with the end itself, while one
    // longer than a frame's share keeps the card streaming until later frames have shown it.
    void finish() {
        runs.back().producer.finish();
        deliver();
    }
    void fail(const AIError& error) {
        runs.back().producer.fail(error);
        deliver();
    }
};

TEST_F(AIDraftModelTest, ATrailingPlaceholderStillBeingWrittenIsHidden) {
    struct Case {
        QString answer;
        QString shown;
    };
    // What is hidden is a '[' at the end whose capitals, digits or underscore could still grow
    // into a placeholder. Small letters as in "[inkl" rule it out, and so does length: the eight
    // characters after the bracket in "[ÄRZTIN_1" are held back, the eleven in "[ABCDEFGHIJK" are
    // shown. A closed pair with one letter or none is held back too, while "[AB]" counts as
    // finished. In "[PERS\n" the fragment goes and the line break stays.
    const std::vector<Case> cases = {
        {QStringLiteral("Guten Tag [PERS"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [A"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [AB"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [ABC"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag ["), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [NAME_"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [NAME_12"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [ÄRZTIN_1"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [A]"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag []"), QStringLiteral("Guten Tag ")},
        {QStringLiteral("Guten Tag [_1]"), QStringLiteral("Guten Tag [_1]")},
        {QStringLiteral("Guten Tag [AB]"), QStringLiteral("Guten Tag [AB]")},
        {QStringLiteral("Guten Tag [PERSON_1]"), QStringLiteral("Guten Tag [PERSON_1]")},
        {QStringLiteral("Guten Tag [PERSON_1] und"), QStringLiteral("Guten Tag [PERSON_1] und")},
        {QStringLiteral("Preis [inkl"), QStringLiteral("Preis [inkl")},
        {QStringLiteral("Zu viel [ABCDEFGHIJK"), QStringLiteral("Zu viel [ABCDEFGHIJK")},
        {QStringLiteral("Zeile [PERS\n"), QStringLiteral("Zeile \n")},
        {QStringLiteral("[PERS"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIDraftModel::hidePartialPlaceholder(c.answer), c.shown) << c.answer.toStdString();
    }
}

TEST_F(AIDraftModelTest, AMaskedAnswerIsShownUnmaskedAsItArrives) {
    auto model = card(inputs(true));
    // Called for its side effect: the session now knows [NAME_1] for the name and [IBAN_1] for the
    // account number, without a review.
    session->mask(QStringLiteral("An Anna Meier, IBAN CH93 0076 2011 6238 5295 7"));
    ASSERT_EQ(session->mappings().size(), 2);
    // startStream() opens a run directly with the given prompt and reviewed flag, where begin() on
    // a masked card would open the review first and leave runs empty.
    model->startStream(QStringLiteral("[NAME_1]"), true);

    struct Step {
        QString piece;
        QString shown;
    };
    // After the second piece the answer is "Liebe [NAME_1", still without its closing bracket, so
    // the text does not move. The third piece closes it, the name appears, and "[IB" is held back
    // in turn.
    const std::vector<Step> steps = {
        {QStringLiteral("Liebe [NA"), QStringLiteral("Liebe ")},
        {QStringLiteral("ME_1"), QStringLiteral("Liebe ")},
        {QStringLiteral("], Ihre IBAN [IB"), QStringLiteral("Liebe Anna Meier, Ihre IBAN ")},
        {QStringLiteral("AN_1]"), QStringLiteral("Liebe Anna Meier, Ihre IBAN ") + kIban},
        {QStringLiteral(" ist [A]"), QStringLiteral("Liebe Anna Meier, Ihre IBAN ") + kIban +
                                         QStringLiteral(" ist ")},
    };
    for (const Step& step : steps) {
        feed(step.piece);
        EXPECT_EQ(model->text(), step.shown) << step.piece.toStdString();
        EXPECT_TRUE(model->isStreaming());
    }
    finish();
    EXPECT_EQ(model->text(), QStringLiteral("Liebe Anna Meier, Ihre IBAN ") + kIban +
                                 QStringLiteral(" ist [A]"));
    EXPECT_FALSE(model->isStreaming());
}

TEST_F(AIDraftModelTest, PiecesOfOneFrameAreShownTogether) {
    auto model = card(inputs());
    model->begin();
    QSignalSpy changes(model.get(), &AIDraftModel::textChanged);
    // 500 pieces of five characters make 2500, which has to fit into kMaxCharactersPerFrame; a
    // smaller limit would spread them over several frames and more than one change.
    for (int i = 0; i < 500; ++i) {
        runs.back().producer.yield(QStringLiteral("Wort "));
    }
    deliver();
    EXPECT_EQ(changes.count(), 0) << "nothing is laid out before the frame";
    scheduler.advance(AIDraftModel::kFrameInterval);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->text(), QStringLiteral("Wort ").repeated(500));
}

TEST_F(AIDraftModelTest, AnAnswerFasterThanTheFramesIsShownAFramesShareAtATime) {
    auto model = card(inputs());
    model->begin();
    QSignalSpy ends(model.get(), &AIDraftModel::isStreamingChanged);
    const QString answer = QStringLiteral("Wort ").repeated(AIDraftModel::kMaxCharactersPerFrame);
    runs.back().producer.yield(answer);
    finish();
    EXPECT_TRUE(model->isStreaming()) << "the end waits until all of the answer is shown";
    for (int frame = 1; frame <= 5; ++frame) {
        scheduler.advance(AIDraftModel::kFrameInterval);
        EXPECT_EQ(model->text(), answer.left(frame * AIDraftModel::kMaxCharactersPerFrame));
        // Five characters per word times the limit fill exactly five frames. Streaming stays true
        // after frames one to four and ends in the fifth together with the last characters, not a
        // frame later.
        EXPECT_EQ(model->isStreaming(), frame < 5);
    }
    EXPECT_EQ(ends.count(), 1);
}

TEST_F(AIDraftModelTest, TheViewIsToldOnlyWhatIsNewAndEndsWithTheWholeUnmaskedAnswer) {
    auto model = card(inputs(true));
    session->mask(QStringLiteral("An Anna Meier, IBAN CH93 0076 2011 6238 5295 7"));
    model->startStream(QStringLiteral("[NAME_1]"), true);
    // What a view that only applies textExtended holds.
    QString view;
    qsizetype handedOn = 0;
    // Each signal says how many characters at the front stay valid and what follows them. A keep
    // beyond the view's length would mean that the view had missed something, and truncate() would
    // then silently do nothing.
    QObject::connect(model.get(), &AIDraftModel::textExtended, [&](int keep, const QString& added) {
        ASSERT_LE(keep, view.size());
        view.truncate(keep);
        view += added;
        handedOn += added.size();
    });
    // Placeholders cut anywhere, one rewritten by the model, a bracket that is none.
    const QString unit = QStringLiteral("Liebe [NAME_1], Ihre IBAN [ iban 1 ] gilt [siehe oben]. ");
    const QString answer = unit.repeated(200);
    // Pieces are 1, 2 and so on up to 7 characters long, then start at 1 again. The comma
    // expression moves `at` by the length just fed before it changes that length, so no character
    // is skipped or sent twice.
    for (qsizetype at = 0, step = 1; at < answer.size(); at += step, step = step % 7 + 1) {
        feed(answer.mid(at, step));
        ASSERT_EQ(view, model->text());
    }
    const QString unmasked = QStringLiteral("Liebe Anna Meier, Ihre IBAN ") + kIban +
                             QStringLiteral(" gilt [siehe oben]. ");
    EXPECT_EQ(model->text(), unmasked.repeated(200).left(model->text().size()));
    // The unmasked unit has 74 characters, so the whole draft has 14800 and the bound is 59200.
    // Handing on the full text for each of the 2800 pieces would come to about twenty million.
    EXPECT_LT(handedOn, 4 * unmasked.size() * 200) << "the view gets what is new, not all again";
    // The end adds what the last frame had not shown, without handing on the whole draft.
    feed(QStringLiteral("Gruss"));
    // This piece reaches the card but gets no frame, so it is the end of the stream that must
    // bring it to the text and to the view.
    runs.back().producer.yield(QStringLiteral(" zum Schluss"));
    deliver();
    finish();
    EXPECT_EQ(model->text(), unmasked.repeated(200) + QStringLiteral("Gruss zum Schluss"));
    EXPECT_EQ(view, model->text());
}

TEST_F(AIDraftModelTest, WithoutASessionAHiddenFragmentShowsWhenTheStreamEnds) {
    struct Case {
        QString answer;
        QString whileStreaming;
    };
    // The fragment rule also holds on a card that masks nothing, where such text is simply part of
    // the answer. It may be held back while more can come, but must not be lost.
    const std::vector<Case> cases = {
        {QStringLiteral("Siehe [ABC"), QStringLiteral("Siehe ")},
        {QStringLiteral("Siehe [A]"), QStringLiteral("Siehe ")},
        {QStringLiteral("Siehe [AB]"), QStringLiteral("Siehe [AB]")},
    };
    for (const Case& c : cases) {
        runs.clear();
        auto model = card(inputs());
        model->begin();
        feed(c.answer);
        EXPECT_EQ(model->text(), c.whileStreaming) << c.answer.toStdString();
        finish();
        EXPECT_EQ(model->text(), c.answer);
    }
}

TEST_F(AIDraftModelTest, TheCardOpensWaitingAndStreamsTheFirstPromptUnreviewed) {
    auto model = card(inputs());
    EXPECT_TRUE(model->isStreaming()) << "the waiting look before begin";
    EXPECT_TRUE(runs.empty());
    model->begin();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].prompt, QStringLiteral("Fasse zusammen.\n\n---\nAn Anna Meier"));
    EXPECT_FALSE(runs[0].reviewed);
    EXPECT_EQ(model->lastPrompt(), runs[0].prompt);
    EXPECT_FALSE(model->canPaste());
    EXPECT_FALSE(model->canRegenerate());

    feed(QStringLiteral("Kurz: "));
    feed(QStringLiteral("alles gut."));
    EXPECT_EQ(model->text(), QStringLiteral("Kurz: alles gut."));
    EXPECT_TRUE(model->canCopy()) << "copy works while streaming";
    EXPECT_FALSE(model->canPaste());
    finish();
    EXPECT_FALSE(model->isStreaming());
    EXPECT_TRUE(model->canPaste());
    EXPECT_TRUE(model->canRegenerate());

    // The refinement field takes the focus a moment after the end.
    EXPECT_FALSE(model->refinementFocused());
    // The two steps fix the delay at exactly 100 ms: one millisecond less leaves the field without
    // the focus. finish() itself moves no time, so the count starts at the end of the stream.
    scheduler.advance(std::chrono::milliseconds(99));
    EXPECT_FALSE(model->refinementFocused());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(model->refinementFocused());

    model->setText(QStringLiteral("Kurz: alles bestens."));
    model->pasteDraft();
    EXPECT_EQ(pasted, QStringList{QStringLiteral("Kurz: alles bestens.")}) << "with the edit";
}

TEST_F(AIDraftModelTest, AFailureKeepsWhatArrivedUnmaskedAndFinalised) {
    struct Case {
        const char* name;
        QStringList pieces;
        AIError error;
        QString errorText;  // empty: none shown
        QString text;
    };
    const AIError http = AIError::providerUnavailable(QStringLiteral("HTTP 500: kaputt"));
    // "Hallo [NAME_1" and "], bis" are joined, unmasked and then put in capitals. The result shows
    // the order: finalising before unmasking would give "HALLO Anna Meier, BIS". A run cancelled
    // by the provider is finalised as well, but is not reported as an error.
    const std::vector<Case> cases = {
        {"before the first piece", {}, http, QStringLiteral("HTTP 500: kaputt"), QString()},
        {"after some pieces", {QStringLiteral("Hallo [NAME_1"), QStringLiteral("], bis")}, http,
         QStringLiteral("HTTP 500: kaputt"), QStringLiteral("HALLO ANNA MEIER, BIS")},
        {"cancelled by the provider", {QStringLiteral("Hallo [NAME_1]")}, AIError::cancelled(),
         QString(), QStringLiteral("HALLO ANNA MEIER")},
    };
    for (const Case& c : cases) {
        runs.clear();
        AIDraftModel::Inputs in = inputs(true);
        in.finalize = [](const QString& text) { return text.toUpper(); };
        auto model = card(std::move(in));
        session->mask(kAnna);
        model->startStream(QStringLiteral("[NAME_1]"), true);
        for (const QString& piece : c.pieces) feed(piece);
        fail(c.error);
        EXPECT_FALSE(model->isStreaming()) << c.name;
        EXPECT_EQ(model->hasError(), !c.errorText.isEmpty()) << c.name;
        EXPECT_EQ(model->errorTextValue(), c.errorText) << c.name;
        EXPECT_EQ(model->text(), c.text) << c.name;
        EXPECT_EQ(model->canCopy(), !c.text.isEmpty()) << c.name;
        EXPECT_EQ(model->canPaste(), !c.text.isEmpty()) << c.name;
        EXPECT_TRUE(model->canRegenerate()) << c.name;
    }
}

TEST_F(AIDraftModelTest, ARunTheHostRefusesShowsItsMessage) {
    AIDraftModel::Inputs in = inputs();
    // The refusal travels as a stream that fails, so it takes the same way as a failure during a
    // run: begin() returns with the card still waiting, and the message comes with deliver().
    // Nothing enters runs here, so feed() and finish() cannot be used.
    in.run = [](const QString&, bool) {
        return TextPieceStream::failing(
            AIError::providerUnavailable(QStringLiteral("KI ist ausgeschaltet.")));
    };
    auto model = card(std::move(in));
    model->begin();
    EXPECT_TRUE(model->isStreaming());
    deliver();
    EXPECT_FALSE(model->isStreaming());
    EXPECT_EQ(model->errorTextValue(), QStringLiteral("KI ist ausgeschaltet."));
    EXPECT_TRUE(model->text().isEmpty());
    EXPECT_TRUE(model->canRegenerate());
}

TEST_F(AIDraftModelTest, CancellingShowsNothingNewAndClosesTheCard) {
    auto model = card(inputs());
    model->begin();
    feed(QStringLiteral("Erster Teil"));
    // Discarding calls onCancel and cancels the stream. A late yield() is turned down with false
    // and a late finish() changes nothing, so nobody may wait for isStreaming() to become false
    // afterwards.
    model->discard();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(runs[0].producer.isCancelled()) << "the request stops";
    EXPECT_FALSE(runs[0].producer.yield(QStringLiteral(" und mehr")));
    runs[0].producer.finish();
    deliver();
    EXPECT_EQ(model->text(), QStringLiteral("Erster Teil"));
    EXPECT_FALSE(model->hasError());
    EXPECT_TRUE(model->isStreaming()) << "the card goes; nothing of the end is shown";
}

TEST_F(AIDraftModelTest, ANewStartDropsTheRunningStream) {
    auto model = card(inputs());
    model->begin();
    feed(QStringLiteral("alt"));
    // Starting again cancels the old run and empties the text before the first new piece. The old
    // producer can still report, here with a failure after new text has arrived, and must not put
    // its error on the new run.
    model->startStream(QStringLiteral("neu"), false);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].producer.isCancelled());
    EXPECT_TRUE(model->text().isEmpty());
    feed(QStringLiteral("frisch"));
    runs[0].producer.fail(AIError::providerUnavailable(QStringLiteral("spät")));
    deliver();
    EXPECT_EQ(model->text(), QStringLiteral("frisch"));
    EXPECT_FALSE(model->hasError());
    EXPECT_TRUE(model->isStreaming());
}

TEST_F(AIDraftModelTest, ARefinementWithoutASessionGoesOutAtOnce) {
    auto model = card(inputs());
    model->begin();
    feed(QStringLiteral("Entwurf"));
    finish();

    // Blank, or nothing to refine: nothing happens and the field keeps its content.
    model->setRefinement(QStringLiteral("   "));
    // canSendRefinement() does not look for blanks; submitRefinement() does, and then leaves the
    // field alone.
    EXPECT_TRUE(model->canSendRefinement());
    model->submitRefinement();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(model->refinement(), QStringLiteral("   "));

    model->setRefinement(QStringLiteral("  kürzer  "));
    model->submitRefinement();
    ASSERT_EQ(runs.size(), 2u);
    // The instruction goes out trimmed and ahead of the draft; the field is emptied once a run has
    // opened.
    EXPECT_EQ(runs[1].prompt, QStringLiteral("kürzer\n\n---\nEntwurf"));
    EXPECT_FALSE(runs[1].reviewed);
    EXPECT_TRUE(model->refinement().isEmpty());
    EXPECT_TRUE(model->isStreaming());
    EXPECT_TRUE(model->text().isEmpty());

    finish();  // an empty answer: nothing to refine any more
    model->setRefinement(QStringLiteral("noch kürzer"));
    model->submitRefinement();
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(model->refinement(), QStringLiteral("noch kürzer"));

    AIDraftModel::Inputs without = inputs();
    // Without this function the card cannot refine at all. The third run is the one that plain's
    // begin() opens, so a count that stays at three shows that the refinement sent nothing.
    without.makeRefinePrompt = nullptr;
    auto plain = card(std::move(without));
    EXPECT_FALSE(plain->canRefine());
    plain->begin();
    feed(QStringLiteral("Text"));
    finish();
    plain->setRefinement(QStringLiteral("kürzer"));
    plain->submitRefinement();
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(AIDraftModelTest, AMaskedCardSendsOnlyAfterTheReview) {
    auto model = card(inputs(true));
    model->begin();
    EXPECT_TRUE(runs.empty()) << "nothing leaves before the review";
    EXPECT_FALSE(model->isStreaming());
    ASSERT_TRUE(model->isReviewing());
    PIIReviewModel* review = model->reviewModel();
    EXPECT_EQ(review->maskedPrompt(), QStringLiteral("Fasse zusammen.\n\n---\nAn [NAME_1]"));

    review->send();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].prompt, QStringLiteral("Fasse zusammen.\n\n---\nAn [NAME_1]"));
    EXPECT_TRUE(runs[0].reviewed);
    EXPECT_FALSE(model->isReviewing());
    EXPECT_TRUE(model->isStreaming());
    feed(QStringLiteral("Liebe [NAME_1]"));
    finish();
    EXPECT_EQ(model->text(), QStringLiteral("Liebe Anna Meier"));

    // "Neu": the same masked prompt, reviewed, without a new review.
    model->regenerate();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].prompt, runs[0].prompt);
    EXPECT_TRUE(runs[1].reviewed);
    EXPECT_FALSE(model->isReviewing());
}

TEST_F(AIDraftModelTest, CancellingTheReviewClosesTheWholeCard) {
    auto model = card(inputs(true));
    model->begin();
    ASSERT_TRUE(model->isReviewing());
    model->reviewModel()->cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(runs.empty());
}

TEST_F(AIDraftModelTest, AMaskedRefinementGoesOutAtOnceOnlyWithNothingNewToReview) {
    auto model = card(inputs(true));
    model->begin();
    model->reviewModel()->send();
    feed(QStringLiteral("Liebe [NAME_1], danke."));
    finish();
    ASSERT_EQ(model->text(), QStringLiteral("Liebe Anna Meier, danke."));

    // The draft names only who is known: masked with the same placeholders, sent reviewed.
    model->setRefinement(QStringLiteral("per Du"));
    model->submitRefinement();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].prompt, QStringLiteral("per Du\n\n---\nLiebe [NAME_1], danke."));
    EXPECT_TRUE(runs[1].reviewed);
    EXPECT_FALSE(model->isReviewing());
    feed(QStringLiteral("Hallo [NAME_1], danke."));
    finish();

    // A new person: the review opens again over the same session; nothing is sent.
    model->setRefinement(QStringLiteral("Gruss an Peter Muster"));
    model->submitRefinement();
    EXPECT_EQ(runs.size(), 2u);
    ASSERT_TRUE(model->isReviewing());
    EXPECT_FALSE(model->isStreaming());
    // The session has to be the same object so that an answer with both [NAME_1] and [NAME_2] can
    // be unmasked; a fresh one would start numbering again and not know the earlier mappings.
    EXPECT_EQ(&model->reviewModel()->session(), session.get());
    EXPECT_EQ(model->reviewModel()->maskedPrompt(),
              QStringLiteral("Gruss an [NAME_2]\n\n---\nHallo [NAME_1], danke."));
    // The draft under the review is the one being replaced: it cannot be pasted meanwhile.
    EXPECT_FALSE(model->canPaste());
    // Called although canPaste() is false: pasteDraft() has to refuse by itself and not rely on
    // the view to disable the action.
    model->pasteDraft();
    EXPECT_TRUE(pasted.isEmpty());
    model->reviewModel()->send();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[2].reviewed);
    EXPECT_EQ(runs[2].prompt, QStringLiteral("Gruss an [NAME_2]\n\n---\nHallo [NAME_1], danke."));
}

TEST_F(AIDraftModelTest, TheFiveStatusTexts) {
    struct Case {
        bool cloud;
        bool masked;
        QString answer;
        QString status;
    };
    // Seven rows share five texts. While waiting, a session changes the wording on a cloud card
    // but not on a local one. Once text arrives, the cloud card with a session has a wording of
    // its own.
    const std::vector<Case> cases = {
        {false, false, QString(), QStringLiteral("Modell formuliert …")},
        {false, true, QString(), QStringLiteral("Modell formuliert …")},
        {true, false, QString(), QStringLiteral("Cloud formuliert …")},
        {true, true, QString(), QStringLiteral("Maskiert gesendet – Cloud formuliert …")},
        {false, false, QStringLiteral("Hallo"), QStringLiteral("Antwort trifft ein …")},
        {true, false, QStringLiteral("Hallo"), QStringLiteral("Antwort trifft ein …")},
        {true, true, QStringLiteral("Hallo"),
         QStringLiteral("Antwort trifft ein – Platzhalter werden ersetzt")},
    };
    for (const Case& c : cases) {
        AIDraftModel::Inputs in = inputs(c.masked);
        in.isCloud = c.cloud;
        auto model = card(std::move(in));
        // Started directly, as begin() would hold the masked cards in the review with no run to
        // feed.
        model->startStream(QStringLiteral("P"), true);
        if (!c.answer.isEmpty()) feed(c.answer);
        EXPECT_EQ(model->statusText(), c.status) << c.cloud << c.masked << c.answer.toStdString();
    }
}

TEST_F(AIDraftModelTest, CopyLeavesPlainTextWithoutTheMarker) {
    auto model = card(inputs());
    model->begin();
    feed(QStringLiteral("Grüsse aus Bern"));
    finish();
    model->copyDraft();
    const Clipboard::Content& content = clipboard.current();
    EXPECT_EQ(content.types, QStringList{QString::fromLatin1(Clipboard::kPlainTextUtf8Type)});
    EXPECT_FALSE(content.hasType(internalMarkerType()));
    EXPECT_EQ(content.plainText(), QStringLiteral("Grüsse aus Bern"));
}

TEST_F(AIDraftModelTest, TheActionRowFollowsTheState) {
    auto model = card(inputs());
    model->begin();
    EXPECT_EQ(model->cancelLabel(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(model->caption(), QStringLiteral("Wird erstellt … (esc bricht ab)"));
    // The stream ends without a single piece, and label and caption still change: they follow the
    // end of streaming, not the presence of a draft.
    finish();
    EXPECT_EQ(model->cancelLabel(), QStringLiteral("Verwerfen"));
    EXPECT_EQ(model->caption(), QStringLiteral("Entwurf – bearbeitbar, Original bleibt erhalten."));
    model->discard();
    EXPECT_EQ(cancels, 1);

    auto fresh = card(inputs());
    fresh->regenerate();  // no prompt yet
    // The one run is from the first card's begin(). Without an earlier prompt regenerate() has
    // nothing to repeat and opens no run.
    EXPECT_TRUE(runs.size() == 1u);
}

}  // namespace
