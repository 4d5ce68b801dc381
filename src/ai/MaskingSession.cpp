#include "MaskingSession.h"

#include "AIService.h"
#include "PIIMasker.h"
#include "PIIMatch.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <map>

namespace {

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

// Ranges of a text, in UTF-16 units, each with the text that takes its place; never
// overlapping. The first claim of a range wins.
class Replacements {
public:
    bool tryClaim(qsizetype start, qsizetype end, const QString* replacement) {
        auto next = m_ranges.lower_bound(start);
        if (next != m_ranges.end() && next->first < end) {
            return false;
        }
        if (next != m_ranges.begin() && std::prev(next)->second.end > start) {
            return false;
        }
        m_ranges.emplace(start, Range{end, replacement});
        return true;
    }

    // Every non-overlapping occurrence, left to right, that no earlier claim covers.
    void claimOccurrences(const QString& text, const QString& needle, const QString* replacement) {
        if (needle.isEmpty()) {
            return;
        }
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(needle, from);
            if (at < 0) {
                return;
            }
            const qsizetype end = at + needle.size();
            from = tryClaim(at, end, replacement) ? end : at + 1;
        }
    }

    QString apply(const QString& text) const {
        if (m_ranges.empty()) {
            return text;
        }
        QString result;
        result.reserve(text.size());
        qsizetype copied = 0;
        for (const auto& [start, range] : m_ranges) {
            result.append(QStringView(text).mid(copied, start - copied));
            result.append(*range.replacement);
            copied = range.end;
        }
        result.append(QStringView(text).mid(copied));
        return result;
    }

private:
    struct Range {
        qsizetype end;
        const QString* replacement;
    };
    std::map<qsizetype, Range> m_ranges;
};

}  // namespace

MaskingSession::MaskingSession(bool includeAmounts, Detector detector)
    : m_includeAmounts(includeAmounts), m_detector(std::move(detector)) {
    if (!m_detector) {
        m_detector = [](const QString& text, bool includeAmounts) {
            return PIIMasker::detect(text, includeAmounts);
        };
    }
}

MaskingSession::~MaskingSession() = default;

std::shared_ptr<MaskingSession> MaskingSession::forRequest(const AIService& service) {
    if (!service.isCloudMaskingActive()) {
        return nullptr;
    }
    return std::make_shared<MaskingSession>(service.maskAmountsEnabled());
}

QString MaskingSession::placeholder(const QString& original, PIICategory category) {
    for (const Mapping& mapping : m_mappings) {
        if (mapping.original == original) {
            return mapping.placeholder;
        }
    }
    const int number = m_counters.value(category, 0) + 1;
    m_counters.insert(category, number);
    const QString made = QLatin1Char('[') + PIICategories::rawValue(category) + QLatin1Char('_') +
                         QString::number(number) + QLatin1Char(']');
    m_mappings.append(Mapping{made, original, category});
    return made;
}

QString MaskingSession::mask(const QString& text) {
    QList<PIIMatch> matches = m_detector(text, m_includeAmounts);
    matches.removeIf([this](const PIIMatch& match) { return m_suppressed.contains(match.original); });
    // Texts masked before in this request, or marked by hand, stay masked even where the
    // detectors do not find them again.
    for (const Mapping& mapping : std::as_const(m_mappings)) {
        const bool found = std::any_of(matches.cbegin(), matches.cend(), [&](const PIIMatch& match) {
            return match.original == mapping.original;
        });
        if (!found && text.contains(mapping.original)) {
            matches.append(PIIMatch{mapping.original, mapping.category});
        }
    }

    // Longest first, so a first name does not split the full name it is part of; equal lengths
    // keep the detectors' order, which decides the numbering.
    QList<std::pair<qsizetype, qsizetype>> order;  // (length, index)
    order.reserve(matches.size());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        order.append({graphemeCount(matches[i].original), i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    // Every match gets its placeholder, also one found only inside a longer match (the review
    // lists it). All occurrences are found in the unmasked text, so no original is ever looked
    // for inside a placeholder.
    QList<QString> placeholders(matches.size());
    Replacements replacements;
    for (const auto& [length, index] : order) {
        placeholders[index] = placeholder(matches[index].original, matches[index].category);
        replacements.claimOccurrences(text, matches[index].original, &placeholders[index]);
    }
    return replacements.apply(text);
}

QList<PIIMatch> MaskingSession::residuals(const QString& maskedText) const {
    QList<PIIMatch> matches = m_detector(maskedText, m_includeAmounts);
    matches.removeIf([this](const PIIMatch& match) {
        return m_suppressed.contains(match.original) || match.original.startsWith(QLatin1Char('['));
    });
    return matches;
}

QList<PIIMatch> MaskingSession::likelyResiduals(const QString& maskedText) const {
    QList<PIIMatch> matches = PIIMasker::findLikely(maskedText);
    matches.removeIf([this](const PIIMatch& match) {
        return m_suppressed.contains(match.original) || match.original.contains(QLatin1Char('['));
    });
    return matches;
}

const MaskingSession::TolerantPattern& MaskingSession::tolerantPattern(const Mapping& mapping) const {
    auto found = m_tolerantPatterns.constFind(mapping.placeholder);
    if (found != m_tolerantPatterns.cend()) {
        return *found;
    }
    TolerantPattern pattern{mapping.placeholder, QRegularExpression()};
    const QStringList pieces =
        mapping.placeholder.mid(1, mapping.placeholder.size() - 2).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (mapping.placeholder.size() >= 2 && pieces.size() == 2) {
        pattern.expression = QRegularExpression(
            QStringLiteral("\\[\\s*") + QRegularExpression::escape(pieces[0]) + QStringLiteral("[_ ]?") +
                QRegularExpression::escape(pieces[1]) + QStringLiteral("\\s*\\]"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }
    return *m_tolerantPatterns.insert(mapping.placeholder, pattern);
}

QString MaskingSession::unmask(const QString& text) const {
    // One pass over the answer: a restored original is never searched again, so data that
    // itself looks like a placeholder, "$1" or "\" comes back exactly as it was.
    Replacements replacements;
    for (const Mapping& mapping : m_mappings) {
        replacements.claimOccurrences(text, mapping.placeholder, &mapping.original);
        const TolerantPattern& pattern = tolerantPattern(mapping);
        if (!pattern.expression.isValid() || pattern.expression.pattern().isEmpty()) {
            continue;
        }
        auto it = pattern.expression.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            replacements.tryClaim(match.capturedStart(), match.capturedEnd(), &mapping.original);
        }
    }
    return replacements.apply(text);
}

void MaskingSession::addCustom(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    m_suppressed.remove(trimmed);
    placeholder(trimmed, PIICategory::custom);
}

void MaskingSession::suppress(const QString& placeholder) {
    for (qsizetype i = 0; i < m_mappings.size(); ++i) {
        if (m_mappings[i].placeholder == placeholder) {
            m_suppressed.insert(m_mappings[i].original);
            m_tolerantPatterns.remove(placeholder);
            m_mappings.removeAt(i);
            return;
        }
    }
}
