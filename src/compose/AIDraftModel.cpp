#include "AIDraftModel.h"

#include "PIIReviewModel.h"

#include <AIError.h>
#include <AppLanguage.h>
#include <Clipboard.h>
#include <MaskingSession.h>
#include <PIIMatch.h>
#include <Scheduler.h>
#include <TextPieceStream.h>

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kRefinementFocusDelay{100};

// A placeholder at the very end that may still be growing: "[", up to ten capitals, an
// optional "_" with up to three digits, an optional "]".
const QRegularExpression& trailingPlaceholder() {
    static const QRegularExpression pattern(QStringLiteral("\\[[A-ZÄÖÜ]{0,10}(_\\d{0,3})?\\]?$"));
    return pattern;
}

// The longest text the pattern can match ("[" + 10 + "_" + 3 + "]"), and the final line feed
// before which `$` matches as well.
constexpr qsizetype kLongestTrailingPlaceholder = 17;

}  // namespace

AIDraftModel::AIDraftModel(Inputs inputs, Services services, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_services(std::move(services)) {}

AIDraftModel::MakeReview AIDraftModel::reviewIn(AppEnvironment& environment) {
    return [&environment](const std::shared_ptr<MaskingSession>& session, const QString& prompt) {
        return std::make_shared<PIIReviewModel>(environment, session, prompt);
    };
}

AIDraftModel::~AIDraftModel() {
    cancelStream();
    cancelFrame();
    if (m_focusTask != 0) {
        m_services.scheduler.cancel(m_focusTask);
    }
}

void AIDraftModel::setText(const QString& text) {
    if (text != m_text) {
        const bool wasEmpty = m_text.isEmpty();
        m_text = text;
        announceText(wasEmpty);
    }
}

void AIDraftModel::announceText(bool wasEmpty) {
    emit textChanged();
    if (wasEmpty != m_text.isEmpty()) {
        emit statusTextChanged();
        emit actionsChanged();
    }
}

void AIDraftModel::setStreaming(bool streaming) {
    if (streaming != m_isStreaming) {
        m_isStreaming = streaming;
        emit isStreamingChanged();
        emit actionsChanged();
    }
}

void AIDraftModel::setErrorText(std::optional<QString> errorText) {
    if (errorText != m_errorText) {
        m_errorText = std::move(errorText);
        emit errorTextChanged();
    }
}

void AIDraftModel::setReviewModel(std::shared_ptr<PIIReviewModel> review) {
    if (review == m_reviewModel) {
        return;
    }
    if (m_reviewModel) {
        disconnect(m_reviewModel.get(), nullptr, this, nullptr);
    }
    // The old review goes after the view let go of it.
    std::shared_ptr<PIIReviewModel> old = std::exchange(m_reviewModel, std::move(review));
    if (m_reviewModel) {
        PIIReviewModel* model = m_reviewModel.get();
        connect(model, &PIIReviewModel::sendRequested, this,
                [this, model](const QString&) { sendReviewedPrompt(*model); });
        connect(model, &PIIReviewModel::cancelRequested, this, [this] {
            if (m_inputs.onCancel) m_inputs.onCancel();
        });
    }
    emit reviewModelChanged();
    emit actionsChanged();
    if (old) {
        // Not now: the old review may be the sender of the signal that brought us here.
        QTimer::singleShot(0, [old = std::move(old)] {});
    }
}

void AIDraftModel::setRefinement(const QString& refinement) {
    if (refinement != m_refinement) {
        m_refinement = refinement;
        emit refinementChanged();
    }
}

void AIDraftModel::setRefinementFocused(bool focused) {
    if (focused != m_refinementFocused) {
        m_refinementFocused = focused;
        emit refinementFocusedChanged();
    }
}

QObject* AIDraftModel::reviewObject() const {
    return m_reviewModel.get();
}

QString AIDraftModel::statusText() const {
    if (m_text.isEmpty()) {
        if (!m_inputs.isCloud) {
            return localized(QStringLiteral("Modell formuliert …"));
        }
        return isMasked() ? localized(QStringLiteral("Maskiert gesendet – Cloud formuliert …"))
                          : localized(QStringLiteral("Cloud formuliert …"));
    }
    return isMasked() ? localized(QStringLiteral("Antwort trifft ein – Platzhalter werden ersetzt"))
                      : localized(QStringLiteral("Antwort trifft ein …"));
}

QString AIDraftModel::caption() const {
    return m_isStreaming ? localized(QStringLiteral("Wird erstellt … (esc bricht ab)"))
                         : localized(QStringLiteral("Entwurf – bearbeitbar, Original bleibt erhalten."));
}

QString AIDraftModel::cancelLabel() const {
    return m_isStreaming ? localized(QStringLiteral("Abbrechen"))
                         : localized(QStringLiteral("Verwerfen"));
}

bool AIDraftModel::canRegenerate() const {
    return !m_isStreaming && m_lastPrompt.has_value();
}

bool AIDraftModel::canCopy() const {
    return !m_text.isEmpty();
}

bool AIDraftModel::canPaste() const {
    // While a request waits in the review, the draft on screen is the one it would replace.
    return !m_text.isEmpty() && !m_isStreaming && !isReviewing();
}

void AIDraftModel::begin() {
    const QString prompt = m_inputs.makePrompt ? m_inputs.makePrompt() : QString();
    if (!m_inputs.maskingSession) {
        startStream(prompt, false);
        return;
    }
    // Nothing leaves before the user approved the masked prompt.
    setReviewModel(makeReview(prompt));
    setStreaming(false);
}

std::shared_ptr<PIIReviewModel> AIDraftModel::makeReview(const QString& prompt) const {
    if (!m_services.makeReview) {
        return nullptr;
    }
    return m_services.makeReview(m_inputs.maskingSession, prompt);
}

void AIDraftModel::startStream(const QString& prompt, bool reviewed) {
    cancelStream();
    setReviewModel(nullptr);
    const bool promptChanged = m_lastPrompt != prompt || m_lastReviewed != reviewed;
    m_lastPrompt = prompt;
    m_lastReviewed = reviewed;
    m_answer.clear();
    m_settledAnswer = 0;
    m_settledShown = 0;
    m_shownAnswer = 0;
    m_pendingEnd.reset();
    setText(QString());
    setErrorText(std::nullopt);
    setStreaming(true);
    if (promptChanged) {
        emit actionsChanged();
    }
    if (m_focusTask != 0) {
        m_services.scheduler.cancel(m_focusTask);
        m_focusTask = 0;
    }

    std::unique_ptr<TextPieceStream> stream =
        m_inputs.run ? m_inputs.run(prompt, reviewed) : nullptr;
    if (!stream) {
        finishStream(AIError::providerUnavailable(localized(QStringLiteral("KI ist ausgeschaltet."))));
        return;
    }
    m_stream = std::move(stream);
    TextPieceStream* current = m_stream.get();
    connect(current, &TextPieceStream::piece, this, [this](const QString& piece) {
        m_answer += piece;
        scheduleFrame();
    });
    connect(current, &TextPieceStream::finished, this, [this] { endArrived(std::nullopt); });
    connect(current, &TextPieceStream::failed, this,
            [this](const AIError& error) { endArrived(error); });
}

void AIDraftModel::scheduleFrame() {
    if (m_frameTask == 0) {
        m_frameTask = m_services.scheduler.schedule(kFrameInterval, [this] { showArrived(); });
    }
}

void AIDraftModel::endArrived(const std::optional<AIError>& error) {
    if (m_answer.size() - m_settledAnswer <= kMaxCharactersPerFrame) {
        finishStream(error);
        return;
    }
    // More than a frame's share waits: the frames still to come show it first.
    m_pendingEnd = error;
    scheduleFrame();
}

void AIDraftModel::showArrived() {
    m_frameTask = 0;
    // At most kMaxCharactersPerFrame more of the answer: the rest in the next frames, as if it
    // had not arrived yet.
    const qsizetype end = std::min(m_answer.size(), m_settledAnswer + kMaxCharactersPerFrame);
    m_shownAnswer = end;
    if (end < m_answer.size()) {
        scheduleFrame();
    }
    // Only the end from the last "[" may still become a placeholder or be hidden as one being
    // written: a placeholder holds no "[" of its own. Once its "]" has text after it (more
    // than the line feed the trailing pattern allows) it is decided as well.
    const qsizetype windowStart = std::max(m_settledAnswer, end - kUnresolvedTail);
    const QStringView window = QStringView(m_answer).sliced(windowStart, end - windowStart);
    const qsizetype open = window.lastIndexOf(QLatin1Char('['));
    const qsizetype close = open < 0 ? -1 : window.indexOf(QLatin1Char(']'), open);
    const qsizetype tailStart = open < 0 || (close >= 0 && close < window.size() - 2)
                                    ? end
                                    : windowStart + open;
    const QString settled = m_answer.sliced(m_settledAnswer, tailStart - m_settledAnswer);
    const QString added = m_inputs.maskingSession ? m_inputs.maskingSession->unmask(settled)
                                                  : settled;
    const QString tail = shownText(m_answer.sliced(tailStart, end - tailStart));
    m_settledAnswer = tailStart;
    const qsizetype keep = m_settledShown;
    if (added.isEmpty() && QStringView(m_text).sliced(keep) == tail) {
        finishWhenShown();
        return;
    }
    const bool wasEmpty = m_text.isEmpty();
    m_text.truncate(keep);
    m_text += added;
    m_settledShown = m_text.size();
    m_text += tail;
    emit textExtended(int(keep), added + tail);
    announceText(wasEmpty);
    finishWhenShown();
}

void AIDraftModel::finishWhenShown() {
    if (m_pendingEnd && m_shownAnswer == m_answer.size()) {
        const std::optional<AIError> error = *m_pendingEnd;
        finishStream(error);
    }
}

void AIDraftModel::cancelFrame() {
    if (m_frameTask != 0) {
        m_services.scheduler.cancel(m_frameTask);
        m_frameTask = 0;
    }
}

void AIDraftModel::finishStream(const std::optional<AIError>& error) {
    cancelFrame();
    m_pendingEnd.reset();
    if (m_stream) {
        // Dropped once it has finished emitting.
        m_stream.release()->deleteLater();
    }
    if (error && error->kind() != AIError::Kind::cancelled) {
        setErrorText(error->description());
    }
    // The whole answer: nothing is cut at the end any more.
    QString finished = m_inputs.maskingSession ? m_inputs.maskingSession->unmask(m_answer) : m_answer;
    if (m_inputs.finalize) {
        finished = m_inputs.finalize(finished);
    }
    if (finished.size() > m_text.size() && QStringView(finished).startsWith(m_text)) {
        // Usually the end only adds what the last frame had not shown yet: the view appends it
        // instead of laying out the whole draft again.
        const qsizetype keep = m_text.size();
        m_text = finished;
        emit textExtended(int(keep), finished.sliced(keep));
        announceText(keep == 0);
    } else {
        setText(finished);
    }
    setStreaming(false);
    m_focusTask = m_services.scheduler.schedule(kRefinementFocusDelay, [this] {
        m_focusTask = 0;
        setRefinementFocused(true);
    });
}

void AIDraftModel::submitRefinement() {
    const QString instruction = m_refinement.trimmed();
    if (instruction.isEmpty() || !m_inputs.makeRefinePrompt || m_text.isEmpty()) {
        return;
    }
    const QString prompt = m_inputs.makeRefinePrompt(m_text, instruction);
    setRefinement(QString());
    if (!m_inputs.maskingSession) {
        startStream(prompt, false);
        return;
    }
    MaskingSession& session = *m_inputs.maskingSession;
    const auto mappingsBefore = session.mappings().size();
    const QString masked = session.mask(prompt);
    if (session.mappings().size() <= mappingsBefore && session.residuals(masked).isEmpty()) {
        startStream(masked, true);
        return;
    }
    setStreaming(false);
    setReviewModel(makeReview(prompt));
}

void AIDraftModel::sendReviewed() {
    if (m_reviewModel) {
        sendReviewedPrompt(*m_reviewModel);
    }
}

void AIDraftModel::sendReviewedPrompt(const PIIReviewModel& review) {
    // As the review leaves it: the user may have masked more there.
    startStream(review.maskedPrompt(), true);
}

void AIDraftModel::regenerate() {
    if (m_lastPrompt) {
        startStream(*m_lastPrompt, m_lastReviewed);
    }
}

void AIDraftModel::discard() {
    cancelStream();
    if (m_inputs.onCancel) {
        m_inputs.onCancel();
    }
}

void AIDraftModel::copyDraft() {
    // Plain text only: the copy is the user's, so it enters the history like any other.
    Clipboard::Content content;
    content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), m_text.toUtf8());
    m_services.clipboard.write(content);
}

void AIDraftModel::pasteDraft() {
    if (canPaste() && m_inputs.onPaste) {
        m_inputs.onPaste(m_text);
    }
}

void AIDraftModel::cancelStream() {
    if (!m_stream) {
        return;
    }
    // A stream stopped by the card shows nothing new: its end is not awaited.
    TextPieceStream* stream = m_stream.release();
    disconnect(stream, nullptr, this, nullptr);
    stream->cancel();
    stream->deleteLater();
    cancelFrame();
    m_pendingEnd.reset();
}

QString AIDraftModel::hidePartialPlaceholder(const QString& answer) {
    const qsizetype tailStart = std::max<qsizetype>(0, answer.size() - kLongestTrailingPlaceholder);
    const QString tail = answer.mid(tailStart);
    const QRegularExpressionMatch match = trailingPlaceholder().match(tail);
    if (!match.hasMatch()) {
        return answer;
    }
    const QString found = match.captured(0);
    if (found.endsWith(QLatin1Char(']')) && found.size() > 3) {
        return answer;  // a complete placeholder, un-masked by the session
    }
    // `$` also matches before a final line feed, which stays.
    QString visible = answer;
    visible.remove(tailStart + match.capturedStart(0), match.capturedLength(0));
    return visible;
}

QString AIDraftModel::shownText(const QString& answer) const {
    const QString visible = hidePartialPlaceholder(answer);
    return m_inputs.maskingSession ? m_inputs.maskingSession->unmask(visible) : visible;
}

QStringList AIDraftModel::symbolNames() {
    return {QStringLiteral("sparkles"),
            QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("shield.lefthalf.filled"),
            QStringLiteral("chevron.right"),
            QStringLiteral("cloud.fill"),
            QStringLiteral("cpu"),
            QStringLiteral("xmark.octagon"),
            QStringLiteral("bubble.left.and.text.bubble.right"),
            QStringLiteral("arrow.up.circle.fill"),
            QStringLiteral("arrow.clockwise")};
}
