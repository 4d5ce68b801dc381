/*
 * Masks a prompt and the user's saved instructions through the shared MaskingSession and derives
 * everything a review shows from the result. A change by the user goes into the session first;
 * recompute() then masks the kept original prompt afresh instead of patching the masked one, so a
 * released item can come back in clear. Chips and placeholders are read from the session on each
 * call, while the masked prompt and the findings are stored and hold only until the next
 * recompute(). The outcome leaves through signals alone.
 */
#include "PIIReviewModel.h"

#include <AIService.h>
#include <AppEnvironment.h>
#include <MaskingReviewGuard.h>
#include <MaskingSession.h>
#include <PIICategory.h>
#include <PIIMatch.h>

#include <QVariantMap>

#include <algorithm>
#include <optional>

// Defined here so that the header needs only a forward declaration of PIIMatch; the constructor
// and the destructor must therefore stay in this file, where the type is complete.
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
    // Needs m_session and m_findings in place, as it masks with the one and writes into the other.
    maskPromptAndInstructions();
}

void PIIReviewModel::maskPromptAndInstructions() {
    m_maskedPrompt = m_session->mask(m_originalPrompt);
    // Masked as AIService::stream masks them when the request goes out: the same session in
    // the same state gives the same placeholders.
    QStringList saved;
    // The prompt is masked before the instructions, so new items in the prompt reach the session
    // first. Swapping the two could change which placeholder an item gets.
    for (const QString& instruction : m_env.aiService().savedInstructions()) {
        saved.append(m_session->mask(instruction));
    }
    m_findings->savedInstructions = saved.join(QLatin1Char('\n'));
    // The detectors look at instructions and prompt together, so a find in a saved instruction is
    // reported too. m_maskedPrompt itself stays without the instructions.
    const QString sent =
        saved.isEmpty() ? m_maskedPrompt
                        : m_findings->savedInstructions + QStringLiteral("\n\n") + m_maskedPrompt;
    QList<PIIMatch> residuals = m_session->residuals(sent);
    // Certain finds come first. A likely one is added only if no entry has the same original text;
    // since the check runs over the growing list, a likely find that occurs twice is also listed
    // once.
    for (const PIIMatch& likely : m_session->likelyResiduals(sent)) {
        const bool listed =
            std::any_of(residuals.cbegin(), residuals.cend(),
                        [&](const PIIMatch& match) { return match.original == likely.original; });
        if (!listed) residuals.append(likely);
    }
    m_findings->residuals = std::move(residuals);
}

PIIReviewModel::~PIIReviewModel() {
    // Emitted from the destructor's body, while the members still exist, so a directly connected
    // slot can still read the model.
    emit aboutToBeDestroyed();
}

const QList<PIIMatch>& PIIReviewModel::residuals() const { return m_findings->residuals; }

int PIIReviewModel::residualCount() const { return int(m_findings->residuals.size()); }

QVariantList PIIReviewModel::residualItems() const {
    QVariantList items;
    for (const PIIMatch& match : m_findings->residuals) {
        items.append(QVariantMap{
            {QStringLiteral("original"), match.original},
            {QStringLiteral("symbol"), PIICategories::symbolName(match.category)},
        });
    }
    return items;
}

// Saved instructions count as instruction even when the prompt has no separator; the part is then
// just those, and textPart() is the whole prompt.
QString PIIReviewModel::instructionPart() const {
    const qsizetype at = m_maskedPrompt.indexOf(kPromptSeparator);
    const QString fromPrompt = at < 0 ? QString() : m_maskedPrompt.left(at);
    const QString& saved = m_findings->savedInstructions;
    if (saved.isEmpty()) return fromPrompt;
    return fromPrompt.isEmpty() ? saved : saved + QStringLiteral("\n\n") + fromPrompt;
}

QString PIIReviewModel::textPart() const {
    const qsizetype at = m_maskedPrompt.indexOf(kPromptSeparator);
    // Skips the separator's six characters: in "Kurz\n\n---\nHallo" it is found at 4, so the text
    // starts at 10 with "Hallo".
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
        // An empty placeholder would be found at the same position again and again, and the loop
        // would never end.
        if (placeholder.isEmpty()) continue;
        // With "[A_1]" in "[A_1] und [A_1]" this gives the spans (0, 5) and (10, 5).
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
    // Clears the notice of an earlier selection, which no longer fits once something changed.
    m_maskNotice.clear();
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

namespace {

// Blanks and punctuation around a stretch in clear: ", aus München." gives "aus München".
QString trimmedToLettersAndNumbers(QStringView text) {
    // Text without a letter or digit lets both ends meet and gives an empty string, which the
    // caller drops.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text.at(begin).isLetterOrNumber()) ++begin;
    while (end > begin && !text.at(end - 1).isLetterOrNumber()) --end;
    return text.mid(begin, end - begin).toString();
}

// The stretches of a selection that stand in clear: the text between the placeholders, without
// the pieces of a placeholder that the selection cut at its ends ("E_1] aus München"). Empty
// when the selection holds no placeholder at all (nullopt): it is then masked as it stands.
std::optional<QStringList> clearStretches(const QString& selection,
                                          const QStringList& placeholders) {
    qsizetype begin = 0;
    qsizetype end = selection.size();
    // The longest cut piece wins: "_12]" before "2]".
    for (const QString& placeholder : placeholders) {
        // The cut starts at 1, so only true fragments count here; whole placeholders are collected
        // below. For "[NAME_1]" the tails run from "NAME_1]" to "]", the heads from "[NAME_1" to
        // "[".
        for (qsizetype cut = 1; cut < placeholder.size(); ++cut) {
            const QStringView tail = QStringView(placeholder).mid(cut);
            if (tail.size() > begin && selection.startsWith(tail)) begin = tail.size();
            const QStringView head = QStringView(placeholder).left(placeholder.size() - cut);
            if (head.size() > selection.size() - end && selection.endsWith(head)) {
                end = selection.size() - head.size();
            }
        }
    }
    QList<std::pair<qsizetype, qsizetype>> taken;  // placeholders inside [begin, end)
    for (const QString& placeholder : placeholders) {
        for (qsizetype at = selection.indexOf(placeholder, begin);
             at >= 0 && at + placeholder.size() <= end;
             at = selection.indexOf(placeholder, at + placeholder.size())) {
            taken.append({at, at + placeholder.size()});
        }
    }
    // Only a selection untouched by placeholders gives nullopt. An empty list means something
    // else: placeholders were there and nothing in clear is left.
    if (taken.isEmpty() && begin == 0 && end == selection.size()) return std::nullopt;
    // The ranges were gathered placeholder by placeholder, but the walk below needs them from left
    // to right.
    std::sort(taken.begin(), taken.end());
    QStringList stretches;
    qsizetype from = begin;
    // Adds the clear text from `from` up to `to`. Placeholders that touch leave nothing between
    // them and add nothing.
    const auto keep = [&](qsizetype to) {
        if (to > from) {
            const QString stretch =
                trimmedToLettersAndNumbers(QStringView(selection).mid(from, to - from));
            if (!stretch.isEmpty()) stretches.append(stretch);
        }
    };
    // For "E_1] aus [ORT_1], heute", with [NAME_1] and [ORT_1] known, begin is 4 and the range is
    // 9 to 16: "aus" is kept, then ", heute" gives "heute".
    for (const auto& [start, stop] : std::as_const(taken)) {
        // A range that starts inside the one before it is skipped, so `from` never moves back.
        if (start < from) continue;
        keep(start);
        from = stop;
    }
    keep(end);
    return stretches;
}

}  // namespace

void PIIReviewModel::maskSelection(const QString& selectedText) {
    // The selection is masked as it stands (the session trims it); a blank one is nothing.
    if (selectedText.trimmed().isEmpty()) return;
    const std::optional<QStringList> stretches = clearStretches(selectedText, placeholders());
    if (!stretches) {
        addCustomTerm(selectedText);
        return;
    }
    if (stretches->isEmpty()) {
        // The session is unchanged, so only the notice is announced; recompute() would clear it
        // again.
        m_maskNotice = kNothingMaskedNotice;
        emit reviewChanged();
        return;
    }
    // All stretches enter the session before the single recompute(), so views see one change
    // instead of one for each stretch.
    for (const QString& stretch : *stretches) m_session->addCustom(stretch);
    recompute();
}

// The list is searched because the category comes from the finding; a text that is no longer a
// residual does nothing.
void PIIReviewModel::maskResidual(const QString& original) {
    for (const PIIMatch& match : std::as_const(m_findings->residuals)) {
        if (match.original != original) continue;
        m_session->placeholder(original, match.category);
        // This replaces the list being walked, and `match` with it, so the function must return
        // right after.
        recompute();
        return;
    }
}

void PIIReviewModel::release(const QString& placeholder) {
    m_session->suppress(placeholder);
    recompute();
}

void PIIReviewModel::appear() {
    if (m_onScreen) return;
    // Created once per stay on screen; a repeated appear() has already returned above. If the
    // model goes without disappear(), the guard goes with it.
    m_guard = std::make_unique<MaskingReviewGuard>(&m_env);
    m_onScreen = true;
    // Only ever opens the section: without placeholders in the instruction it stays as the user
    // left it.
    if (instructionMaskCount() >= 1) setShowsInstruction(true);
    emit onScreenChanged();
}

void PIIReviewModel::disappear() {
    if (!m_onScreen) return;
    m_guard.reset();
    m_onScreen = false;
    emit onScreenChanged();
}

// Sends the prompt without the saved instructions, which are masked separately when the request
// goes out.
void PIIReviewModel::send() { emit sendRequested(m_maskedPrompt); }

void PIIReviewModel::cancel() { emit cancelRequested(); }
