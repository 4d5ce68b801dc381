#include "FuzzyMatcher.h"

#include "TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

std::u32string normalizedScalars(const QString& text) {
    return TextHelpers::characterPerScalar(
        TextHelpers::keepingAlphanumerics(TextHelpers::foldingDiacritics(TextHelpers::lowercased(text))));
}

// Whether the edit distance of `a` and `b` is at most `limit`. Only the diagonal band of
// width 2 * limit + 1 can hold such values, and a row whose least value exceeds the limit
// ends the search.
bool withinDistance(std::u32string_view a, std::u32string_view b, int limit,
                    std::vector<int>& previous, std::vector<int>& current) {
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    if (std::abs(la - lb) > limit) return false;
    const int beyond = limit + 1;
    if (previous.size() < static_cast<size_t>(lb) + 2) {
        previous.resize(lb + 2);
        current.resize(lb + 2);
    }
    // Row i reads cells from - 1 to to of the row before; every cell outside the band counts
    // as beyond the limit.
    for (int j = 0; j <= std::min(lb, limit); ++j) previous[j] = j;
    if (limit + 1 <= lb) previous[limit + 1] = beyond;
    for (int i = 1; i <= la; ++i) {
        const int from = std::max(1, i - limit);
        const int to = std::min(lb, i + limit);
        current[from - 1] = (from == 1 && i <= limit) ? i : beyond;
        int rowMinimum = current[from - 1];
        for (int j = from; j <= to; ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            const int value = std::min({previous[j] + 1, current[j - 1] + 1, substitution, beyond});
            current[j] = value;
            rowMinimum = std::min(rowMinimum, value);
        }
        current[to + 1] = beyond;
        if (rowMinimum > limit) return false;
        std::swap(previous, current);
    }
    return previous[lb] <= limit;
}

// Counts, for every window of the query's length, how many of its characters the query can
// pair with (the size of the multiset intersection). A window within `limit` edits of the
// query shares at least length - limit characters with it, so windows below that are skipped
// without computing a distance.
class WindowFilter {
public:
    explicit WindowFilter(std::u32string_view query) {
        for (const char32_t c : query) ++m_needed[slot(c)];
        m_present.assign(m_needed.size(), 0);
    }

    void add(char32_t c) {
        const int s = lookup(c);
        if (s < 0) return;
        if (m_present[s] < m_needed[s]) ++m_shared;
        ++m_present[s];
    }

    void remove(char32_t c) {
        const int s = lookup(c);
        if (s < 0) return;
        --m_present[s];
        if (m_present[s] < m_needed[s]) --m_shared;
    }

    int shared() const { return m_shared; }

private:
    int slot(char32_t c) {
        if (c < 128) {
            if (m_ascii[c] < 0) {
                m_ascii[c] = static_cast<int>(m_needed.size());
                m_needed.push_back(0);
            }
            return m_ascii[c];
        }
        const auto [it, inserted] = m_other.try_emplace(c, static_cast<int>(m_needed.size()));
        if (inserted) m_needed.push_back(0);
        return it->second;
    }

    int lookup(char32_t c) const {
        if (c < 128) return m_ascii[c];
        const auto it = m_other.find(c);
        return it == m_other.end() ? -1 : it->second;
    }

    std::array<int, 128> m_ascii = [] {
        std::array<int, 128> table{};
        table.fill(-1);
        return table;
    }();
    std::unordered_map<char32_t, int> m_other;
    std::vector<int> m_needed;
    std::vector<int> m_present;
    int m_shared = 0;
};

}  // namespace

namespace FuzzyMatcher {

QString normalizedForMatching(const QString& text) {
    return TextHelpers::keepingAlphanumerics(TextHelpers::foldingDiacritics(TextHelpers::lowercased(text)));
}

int editDistance(std::u32string_view a, std::u32string_view b) {
    if (a.empty()) return static_cast<int>(b.size());
    if (b.empty()) return static_cast<int>(a.size());
    std::vector<int> previous(b.size() + 1);
    std::vector<int> current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

int tolerance(qsizetype queryLength) {
    return queryLength < 6 ? 1 : static_cast<int>(queryLength / 6);
}

bool fuzzyMatches(const QString& text, const QString& query) {
    const std::u32string needle = normalizedScalars(query);
    if (needle.empty()) return false;
    const std::u32string haystack = normalizedScalars(text);
    const qsizetype q = static_cast<qsizetype>(needle.size());
    const qsizetype t = static_cast<qsizetype>(haystack.size());
    const int k = tolerance(q);
    if (t < q - k) return false;
    if (haystack.find(needle) != std::u32string::npos) return true;

    std::vector<int> previous;
    std::vector<int> current;
    const std::u32string_view all(haystack);
    if (t <= q) return withinDistance(all, needle, k, previous, current);

    WindowFilter filter(needle);
    for (qsizetype i = 0; i < q; ++i) filter.add(haystack[i]);
    for (qsizetype start = 0;; ++start) {
        if (filter.shared() >= q - k &&
            withinDistance(all.substr(start, q), needle, k, previous, current))
            return true;
        if (start + q >= t) return false;
        filter.remove(haystack[start]);
        filter.add(haystack[start + q]);
    }
}

}  // namespace FuzzyMatcher
