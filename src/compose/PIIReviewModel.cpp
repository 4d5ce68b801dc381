#include "PIIReviewModel.h"

#include <AppEnvironment.h>

// Stand-in bodies until the masking session lands: the prompt goes out unchanged.

struct PIIReviewModel::CapturePause {
    explicit CapturePause(AppEnvironment& environment) : env(environment) {
        env.beginMaskingReview();
    }
    ~CapturePause() { env.endMaskingReview(); }
    AppEnvironment& env;
};

struct PIIReviewModel::Findings {
    int residualCount = 0;
};

PIIReviewModel::PIIReviewModel(AppEnvironment& environment,
                               std::shared_ptr<MaskingSession> session,
                               const QString& originalPrompt, QObject* parent)
    : QObject(parent),
      m_env(environment),
      m_session(std::move(session)),
      m_originalPrompt(originalPrompt),
      m_maskedPrompt(originalPrompt),
      m_findings(std::make_unique<Findings>()) {}

PIIReviewModel::~PIIReviewModel() = default;

int PIIReviewModel::residualCount() const { return m_findings->residualCount; }

QString PIIReviewModel::instructionPart() const {
    const qsizetype at = m_maskedPrompt.indexOf(kPromptSeparator);
    return at < 0 ? QString() : m_maskedPrompt.left(at);
}

QString PIIReviewModel::textPart() const {
    const qsizetype at = m_maskedPrompt.indexOf(kPromptSeparator);
    return at < 0 ? m_maskedPrompt : m_maskedPrompt.mid(at + kPromptSeparator.size());
}

QStringList PIIReviewModel::placeholders() const { return {}; }
int PIIReviewModel::mappingCount() const { return 0; }
QVariantList PIIReviewModel::chips() const { return {}; }
int PIIReviewModel::instructionMaskCount() const { return 0; }

void PIIReviewModel::setShowsInstruction(bool shown) {
    if (m_showsInstruction == shown) return;
    m_showsInstruction = shown;
    emit showsInstructionChanged();
}

QList<PIIReviewModel::Span> PIIReviewModel::placeholderSpans(const QString&, const QStringList&) {
    return {};
}

int PIIReviewModel::placeholderCount(const QString&, const QStringList&) { return 0; }

void PIIReviewModel::recompute() { emit changed(); }
void PIIReviewModel::addCustomTerm(const QString&) {}
void PIIReviewModel::maskSelection(const QString&) {}
void PIIReviewModel::release(const QString&) {}

void PIIReviewModel::appear() {
    if (m_onScreen) return;
    m_pause = std::make_unique<CapturePause>(m_env);
    m_onScreen = true;
    emit onScreenChanged();
}

void PIIReviewModel::disappear() {
    if (!m_onScreen) return;
    m_pause.reset();
    m_onScreen = false;
    emit onScreenChanged();
}

void PIIReviewModel::send() { emit sendRequested(m_maskedPrompt); }
void PIIReviewModel::cancel() { emit cancelRequested(); }
