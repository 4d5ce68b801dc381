#pragma once

#include "PIICategory.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class AIService;
struct PIIMatch;

// The placeholders of one AI request and of every refinement of it: personal data in a prompt
// becomes "[NAME_1]", "[MAIL_2]" …, and placeholders in the answer become the data again. The
// card that sends the request and its review model share one instance (std::shared_ptr), so a
// release or a hand-marked text in the review is seen when the answer is unmasked.
//
// Invariants: at most one mapping per original (exact, case-sensitive); a placeholder number is
// never handed out twice in a session, also after its mapping was released; a released text
// has no mapping.
//
// Masking finds every occurrence of every original in the unmasked text first, longest
// original first and never overlapping a longer one, and builds the masked text in one pass:
// a short original ("NAME", "1") never rewrites a placeholder already written. Unmasking
// likewise replaces in one pass, so a restored original is never read again as a placeholder.
//
// Main thread only; no operation fails. Not copyable.
class MaskingSession {
public:
    struct Mapping {
        QString placeholder;  // "[MAIL_1]"
        QString original;     // exactly as found, trimmed
        PIICategory category = PIICategory::custom;
        friend bool operator==(const Mapping&, const Mapping&) = default;
    };

    // Finds the personal data of a text; the detectors by default. Must return each original
    // at most once, in the order the detectors accepted them.
    using Detector = std::function<QList<PIIMatch>(const QString& text, bool includeAmounts)>;

    // includeAmounts: whether amounts of money are looked for; fixed for the session.
    explicit MaskingSession(bool includeAmounts, Detector detector = {});
    ~MaskingSession();
    MaskingSession(const MaskingSession&) = delete;

    // The session for a new request: none unless the cloud is chosen with cloud protection on
    // (the prompt then goes out unchanged); amounts masked as the user set it.
    static std::shared_ptr<MaskingSession> forRequest(const AIService& service);
    MaskingSession& operator=(const MaskingSession&) = delete;

    bool includeAmounts() const { return m_includeAmounts; }
    // In the order the placeholders were handed out.
    const QList<Mapping>& mappings() const { return m_mappings; }
    // The last number handed out in a category; 0 before the first.
    int counter(PIICategory category) const { return m_counters.value(category, 0); }
    // The texts the user chose to send in clear.
    const QSet<QString>& suppressed() const { return m_suppressed; }

    // The text with its personal data replaced; may add mappings.
    QString mask(const QString& text);
    // What the detectors still find in a masked text, apart from released texts and
    // placeholders, in detector order. Changes nothing.
    QList<PIIMatch> residuals(const QString& maskedText) const;
    // What may be personal in a masked text but cannot be told for sure (PIIMasker::findLikely):
    // places after a keyword of birth or origin, numbers after account and customer labels.
    // Released texts and placeholders are left out. Changes nothing.
    QList<PIIMatch> likelyResiduals(const QString& maskedText) const;
    // The text with the placeholders of this session put back, also where a model rewrote one
    // as "[name_1]", "[ NAME 1 ]" or "[NAME1]" (never "[NAME_12]"). Placeholders of no mapping
    // stay. Changes nothing.
    QString unmask(const QString& text) const;
    // The placeholder of an original, handed out on first use; a text already mapped keeps its
    // placeholder and category whatever category is given.
    QString placeholder(const QString& original, PIICategory category);
    // Marks a text chosen by the user for masking as EXTRA; trimmed, nothing for blank text.
    // Un-releases it. The masked prompt changes when the caller masks the prompt again.
    void addCustom(const QString& text);
    // Releases the mapping of a placeholder so its text goes out in clear; unknown: nothing.
    void suppress(const QString& placeholder);

private:
    struct TolerantPattern {
        QString placeholder;
        QRegularExpression expression;  // invalid: the tolerant pass is skipped
    };
    const TolerantPattern& tolerantPattern(const Mapping& mapping) const;

    bool m_includeAmounts;
    Detector m_detector;
    QList<Mapping> m_mappings;
    QHash<PIICategory, int> m_counters;
    QSet<QString> m_suppressed;
    // Built on first unmask, by placeholder; an answer is unmasked after every streamed piece.
    mutable QHash<QString, TolerantPattern> m_tolerantPatterns;
};
