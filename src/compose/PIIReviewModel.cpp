#include "PIIReviewModel.h"

#include <AIService.h>
#include <AppEnvironment.h>
#include <MaskingReviewGuard.h>
#include <MaskingSession.h>
#include <PIICategory.h>
#include <PIIMatch.h>

#include <QVariantMap>

struct PIIReviewModel::Findings {
    QList<PIIMatch> residuals;
    // The user's saved instructions as the system prompt will carry them, one a line.
    QString savedInstructions;
};

PIIReviewModel::PIIReviewModel(AppEnvironment& environment,
                               std::shared_ptr<MaskingSession> session,
                               const QString& originalPrompt, QObject* parent)
    : QObject(parent),
      m_env(environment),
      m_session(std::move(session)),
      m_originalPrompt(originalPrompt),
      m_findings(std::make_unique<Findings>()) {
    maskPromptAndInstructions();
}

void PIIReviewModel::maskPromptAndInstructions() {
    m_maskedPrompt = m_session->mask(m_originalPrompt);
    // Masked as AIService::stream masks them when the request goes out: the same session in
    // the same state gives the same placeholders.
    QStringList saved;
    for (const QString& instruction : m_env.aiService().savedInstructions()) {
        saved.append(m_session->mask(instruction));
    }
    m_findings->savedInstructions = saved.join(QLatin1Char('\n'));
    m_findings->residuals = m_session->residuals(
        saved.isEmpty() ? m_maskedPrompt
                        : m_findings->savedInstructions + QStringLiteral("\n\n") + m_maskedPrompt);
}

PIIReviewModel::~PIIReviewModel() {
    emit aboutToBeDestroyed();
}

const QList<PIIMatch>& PIIReviewModel::residuals() const { return m_findings->residuals; }

int PIIReviewModel::residualCount() const { return int(m_findings->residuals.size()); }

QString PIIReviewModel::instructionPart() const {
    const qsizetype at = m_maskedPrompt.indexOf(kPromptSeparator);
    const QString fromPrompt = at < 0 ? QString() : m_maskedPrompt.left(at);
    const QString& saved = m_findings->savedInstructions;
    if (saved.isEmpty()) return fromPrompt;
    return fromPrompt.isEmpty() ? saved : saved + QStringLiteral("\n\n") + fromPrompt;
}

QString PIIReviewModel::textPart() const {
    const qsizetype at = m_maskedPrompt.indexOf(kPromptSeparator);
    return at < 0 ? m_maskedPrompt : m_maskedPrompt.mid(at + kPromptSeparator.size());
}

QStringList PIIReviewModel::placeholders() const {
    QStringList result;
    for (const MaskingSession::Mapping& mapping : m_session->mappings()) {
        result.append(mapping.placeholder);
    }
    return result;
}

int PIIReviewModel::mappingCount() const { return int(m_session->mappings().size()); }

QVariantList PIIReviewModel::chipsFor(const MaskingSession& session) {
    QVariantList result;
    for (const MaskingSession::Mapping& mapping : session.mappings()) {
        result.append(QVariantMap{
            {QStringLiteral("placeholder"), mapping.placeholder},
            {QStringLiteral("original"), mapping.original},
            {QStringLiteral("symbol"), PIICategories::symbolName(mapping.category)},
        });
    }
    return result;
}

int PIIReviewModel::instructionMaskCount() const {
    return placeholderCount(instructionPart(), placeholders());
}

void PIIReviewModel::setShowsInstruction(bool shown) {
    if (m_showsInstruction == shown) return;
    m_showsInstruction = shown;
    emit showsInstructionChanged();
}

QList<PIIReviewModel::Span> PIIReviewModel::placeholderSpans(const QString& text,
                                                             const QStringList& placeholders) {
    QList<Span> spans;
    for (const QString& placeholder : placeholders) {
        if (placeholder.isEmpty()) continue;
        for (qsizetype at = text.indexOf(placeholder); at >= 0;
             at = text.indexOf(placeholder, at + placeholder.size())) {
            spans.append({int(at), int(placeholder.size())});
        }
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.start < b.start; });
    return spans;
}

int PIIReviewModel::placeholderCount(const QString& text, const QStringList& placeholders) {
    return int(placeholderSpans(text, placeholders).size());
}

void PIIReviewModel::recompute() {
    maskPromptAndInstructions();
    // The mappings the chips list are not properties of their own: everything is announced.
    emit reviewChanged();
}

void PIIReviewModel::addCustomTerm(const QString& text) {
    const QString term = text.trimmed();
    if (term.isEmpty()) return;
    m_session->addCustom(term);
    recompute();
}

void PIIReviewModel::maskSelection(const QString& selectedText) {
    // The selection is masked as it stands (the session trims it); a blank one is nothing.
    if (selectedText.trimmed().isEmpty()) return;
    addCustomTerm(selectedText);
}

void PIIReviewModel::release(const QString& placeholder) {
    m_session->suppress(placeholder);
    recompute();
}

void PIIReviewModel::appear() {
    if (m_onScreen) return;
    m_guard = std::make_unique<MaskingReviewGuard>(&m_env);
    m_onScreen = true;
    if (instructionMaskCount() >= 1) setShowsInstruction(true);
    emit onScreenChanged();
}

void PIIReviewModel::disappear() {
    if (!m_onScreen) return;
    m_guard.reset();
    m_onScreen = false;
    emit onScreenChanged();
}

void PIIReviewModel::send() { emit sendRequested(m_maskedPrompt); }

void PIIReviewModel::cancel() { emit cancelRequested(); }
