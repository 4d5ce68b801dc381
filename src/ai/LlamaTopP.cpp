#include "LlamaTopP.h"

#include <llama.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The first selection step; llama.cpp starts its own partial sort with as many.
constexpr std::size_t kFirstStep = 256;
constexpr std::size_t kWidening = 4;
// Once the candidates still to be ordered reach this share of the rest (1/kWholeRestShare), a
// radix sort of the whole rest is cheaper than selecting them and sorting them by comparison:
// on a flat distribution that is at once, as a random-weight model gives it.
constexpr std::size_t kWholeRestShare = 8;
// Below this many candidates a comparison sort is as fast as the radix sort's passes.
constexpr std::size_t kRadixFrom = 4096;
constexpr unsigned kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
// The heap selection pays while the candidates wanted are at most this share (1/kHeapShare) of
// those it looks through.
constexpr std::size_t kHeapShare = 64;
// The selection by mass: ranges this short are taken whole, and after this many rounds the
// rest is taken whole.
constexpr std::ptrdiff_t kSelectAtLeast = 16;
constexpr int kSelectRounds = 64;
// A float sum of many probabilities in order may fall short of the same sum taken otherwise.
constexpr double kMassToSpare = 1.0 / 1024;

// A logit that is not a number counts as the lowest, so a damaged model's output still has a
// strict order to sort by.
float orderKey(float logit) {
    return std::isnan(logit) ? -std::numeric_limits<float>::infinity() : logit;
}

// A function object rather than a function, so the selection and the sort inline it.
constexpr auto before = [](const llama_token_data& a, const llama_token_data& b) {
    const float left = orderKey(a.logit);
    const float right = orderKey(b.logit);
    return left > right || (left == right && a.id < b.id);
};

// `before` on unsigned integers: the lower key comes first. Equal logits (+0 and -0 among them,
// and every NaN with minus infinity) get equal keys.
std::uint32_t logitRank(float logit) {
    const float key = orderKey(logit) == 0.0f ? 0.0f : orderKey(logit);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(key);
    const std::uint32_t ascending = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

std::uint32_t idRank(llama_token id) {
    return static_cast<std::uint32_t>(id) ^ 0x80000000u;
}

// Orders `data[0, size)` by `before` with a least-significant-digit radix sort on the logit's
// rank above the id's rank, each shifted down to its least value so the key has as few digits
// as the candidates need. When the ids already ascend, the id's digits are left out: each pass
// is stable, so equal logits keep that order.
void radixOrder(llama_token_data* data, std::size_t size, TopPScratch& scratch) {
    std::uint32_t lowestLogit = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t highestLogit = 0;
    std::uint32_t lowestId = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t highestId = 0;
    bool idsAscend = true;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t logit = logitRank(data[i].logit);
        const std::uint32_t id = idRank(data[i].id);
        lowestLogit = std::min(lowestLogit, logit);
        highestLogit = std::max(highestLogit, logit);
        lowestId = std::min(lowestId, id);
        highestId = std::max(highestId, id);
        idsAscend = idsAscend && (i == 0 || data[i - 1].id < data[i].id);
    }
    const unsigned idBits = idsAscend ? 0 : static_cast<unsigned>(std::bit_width(highestId - lowestId));
    const unsigned keyBits = idBits + static_cast<unsigned>(std::bit_width(highestLogit - lowestLogit));
    const unsigned digits = (keyBits + kDigitBits - 1) / kDigitBits;
    const auto key = [&](const llama_token_data& d) {
        const std::uint64_t id = idBits ? idRank(d.id) - lowestId : 0;
        return (std::uint64_t(logitRank(d.logit) - lowestLogit) << idBits) | id;
    };

    // Each key computed once and moved with its candidate. All digits' counts in one pass; the
    // key has at most 64 bits, so at most 6 digits.
    scratch.keys.resize(size);
    scratch.movedKeys.resize(size);
    std::vector<std::array<std::uint32_t, kBuckets>> counts(digits);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t k = key(data[i]);
        scratch.keys[i] = k;
        for (unsigned digit = 0; digit < digits; ++digit)
            ++counts[digit][(k >> (digit * kDigitBits)) & (kBuckets - 1)];
    }
    scratch.candidates.resize(size);
    llama_token_data* from = data;
    llama_token_data* to = scratch.candidates.data();
    std::uint64_t* fromKeys = scratch.keys.data();
    std::uint64_t* toKeys = scratch.movedKeys.data();
    for (unsigned digit = 0; digit < digits; ++digit) {
        const unsigned shift = digit * kDigitBits;
        std::array<std::uint32_t, kBuckets>& starts = counts[digit];
        if (starts[(fromKeys[0] >> shift) & (kBuckets - 1)] == size)
            continue;  // one value for all: the pass would change nothing
        std::uint32_t start = 0;
        for (std::uint32_t& count : starts)
            start += std::exchange(count, start);
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint32_t at = starts[(fromKeys[i] >> shift) & (kBuckets - 1)]++;
            to[at] = from[i];
            toKeys[at] = fromKeys[i];
        }
        std::swap(from, to);
        std::swap(fromKeys, toKeys);
    }
    if (from != data)
        std::memcpy(data, from, size * sizeof(llama_token_data));
}

// The order of `before` as one integer: the lower key comes first.
std::uint64_t orderRank(const llama_token_data& d) {
    return (std::uint64_t(logitRank(d.logit)) << 32) | idRank(d.id);
}

// Moves the `count` first candidates of [first, last) by `before` to its front, not in order,
// as std::nth_element would, when `count` is small beside the range: one pass keeps the best
// seen in a heap, and a candidate worse than the heap's worst, which on most of the range is
// each one, costs one comparison of integers. std::nth_element partitions the whole range
// several times over.
void moveFirstToFront(llama_token_data* first, llama_token_data* last, std::size_t count,
                      std::vector<std::uint64_t>& heap) {
    const auto size = static_cast<std::size_t>(last - first);
    if (count >= size)
        return;
    if (count == 0 || count > size / kHeapShare) {
        std::nth_element(first, first + count, last, before);
        return;
    }
    // The heap holds the chosen candidates' places in the range, the worst of them on top.
    heap.clear();
    const auto worse = [first](std::uint64_t a, std::uint64_t b) {
        return orderRank(first[a]) < orderRank(first[b]);
    };
    for (std::size_t i = 0; i < count; ++i)
        heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), worse);
    std::uint64_t worst = orderRank(first[heap.front()]);
    for (std::size_t i = count; i < size; ++i) {
        if (orderRank(first[i]) >= worst)
            continue;
        std::pop_heap(heap.begin(), heap.end(), worse);
        heap.back() = i;
        std::push_heap(heap.begin(), heap.end(), worse);
        worst = orderRank(first[heap.front()]);
    }
    // Swap the chosen from beyond the front into the front's places that hold others.
    std::vector<bool> chosenInFront(count, false);
    for (const std::uint64_t place : heap)
        if (place < count)
            chosenInFront[place] = true;
    std::size_t slot = 0;
    for (const std::uint64_t place : heap) {
        if (place < count)
            continue;
        while (chosenInFront[slot])
            ++slot;
        std::swap(first[slot], first[place]);
        ++slot;
    }
}

// Moves the most probable candidates of [first, last) to its front, not in order, and returns
// their end: the fewest whose probabilities add up to at least `mass` (added up in no
// particular order) and that number at least `count`; all of the range when it has less. A
// quickselect whose steps go by mass instead of a position.
llama_token_data* selectFront(llama_token_data* first, llama_token_data* last, double mass,
                              std::size_t count) {
    llama_token_data* const begin = first;
    double taken = 0.0;  // the mass of [begin, first)
    for (int round = 0; last - first > kSelectAtLeast; ++round) {
        if (round == kSelectRounds)
            return last;  // pivots this bad are no input a model gives; order all of the rest
        // The median of three as pivot, kept at the end while the rest is partitioned. As
        // neither the least nor the most of the three it leaves neither side empty.
        llama_token_data* const middle = first + (last - first) / 2;
        if (before(*middle, *first))
            std::swap(*middle, *first);
        if (before(*(last - 1), *middle))
            std::swap(*(last - 1), *middle);
        if (before(*middle, *first))
            std::swap(*middle, *first);
        std::swap(*middle, *(last - 1));
        const llama_token_data pivot = *(last - 1);
        llama_token_data* const split = std::partition(
            first, last - 1, [&](const llama_token_data& d) { return before(d, pivot); });
        std::swap(*split, *(last - 1));
        double high = 0.0;
        for (const llama_token_data* d = first; d <= split; ++d)
            high += d->p;
        if (taken + high >= mass && std::size_t(split + 1 - begin) >= count) {
            last = split + 1;
        } else {
            taken += high;
            first = split + 1;
        }
    }
    return last;
}

// llama.cpp's softmax, in the candidates' order: the sum is a float summed in that order.
// Returns the largest probability.
float softmax(llama_token_data_array& candidates) {
    float maxLogit = candidates.data[0].logit;
    if (!candidates.sorted) {
        for (std::size_t i = 1; i < candidates.size; ++i)
            maxLogit = std::max(maxLogit, candidates.data[i].logit);
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < candidates.size; ++i) {
        const float p = expf(candidates.data[i].logit - maxLogit);
        candidates.data[i].p = p;
        sum += p;
    }
    for (std::size_t i = 0; i < candidates.size; ++i)
        candidates.data[i].p /= sum;
    return 1.0f / sum;
}

// The step with working memory for the radix sort, which a sampler keeps from token to token.
void selectTopP(llama_token_data_array& candidates, float p, std::size_t minKeep,
                TopPScratch& scratch) {
    if (p >= 1.0f || candidates.size == 0)
        return;
    const float highest = softmax(candidates);
    llama_token_data* const data = candidates.data;
    const std::size_t size = candidates.size;
    // [0, ordered) holds the most probable candidates in order; each step puts the next ones
    // there, so the running sum meets them in the order of a full sort.
    std::size_t ordered = candidates.sorted ? size : 0;
    std::size_t step = kFirstStep;
    std::vector<std::uint64_t> heap;
    float sum = 0.0f;
    std::size_t kept = size;
    for (std::size_t i = 0; i < size; ++i) {
        if (i == ordered) {
            // None of the rest is more probable than the last one ordered, so at least
            // `needed` more are summed before p is reached (a guess for NaN, never a result).
            const float bound = ordered == 0 ? highest : data[ordered - 1].p;
            const float needed = (p - sum) / bound;
            const std::size_t rest = size - ordered;
            std::size_t end = size;
            if (rest < kRadixFrom || needed < static_cast<float>(rest / kWholeRestShare)) {
                // The least that can reach p, with a little mass to spare for the sums'
                // rounding, and a count that widens with each step, so that a sum that never
                // reaches p costs a few steps, not one for each candidate.
                const std::size_t count = std::max(step, minKeep > ordered ? minKeep - ordered : 0);
                if (needed < static_cast<float>(count)) {
                    // Likely reached within `count`, as a peaked distribution is: a plain
                    // selection by position is the cheaper one.
                    end = std::min(size, ordered + count);
                    if (end < size)
                        moveFirstToFront(data + ordered, data + size, end - ordered, heap);
                } else {
                    end = selectFront(data + ordered, data + size, double(p) - sum + kMassToSpare,
                                      count) - data;
                }
                step *= kWidening;
            }
            if (end - ordered >= kRadixFrom)
                radixOrder(data + ordered, end - ordered, scratch);
            else
                std::sort(data + ordered, data + end, before);
            ordered = end;
        }
        sum += data[i].p;
        if (sum >= p && i + 1 >= minKeep) {
            kept = i + 1;
            break;
        }
    }
    candidates.size = kept;
    candidates.sorted = true;
}

struct TopP {
    float p;
    TopPScratch scratch;
};

const char* topPName(const llama_sampler*) {
    return "tavrin-top-p";
}

void topPApply(llama_sampler* sampler, llama_token_data_array* candidates) {
    TopP& topP = *static_cast<TopP*>(sampler->ctx);
    selectTopP(*candidates, topP.p, 1, topP.scratch);
}

llama_sampler* topPClone(const llama_sampler* sampler) {
    return makeTopP(static_cast<const TopP*>(sampler->ctx)->p);
}

void topPFree(llama_sampler* sampler) {
    delete static_cast<TopP*>(sampler->ctx);
}

}  // namespace

bool precedes(const llama_token_data& a, const llama_token_data& b) {
    return orderRank(a) < orderRank(b);
}

void applyTopP(llama_token_data_array& candidates, float p, std::size_t minKeep) {
    TopPScratch scratch;
    selectTopP(candidates, p, minKeep, scratch);
}

void applyTopP(llama_token_data_array& candidates, float p, std::size_t minKeep,
               TopPScratch& scratch) {
    selectTopP(candidates, p, minKeep, scratch);
}

llama_sampler* makeTopP(float p) {
    static llama_sampler_i interface = [] {
        llama_sampler_i i{};
        i.name = topPName;
        i.apply = topPApply;
        i.clone = topPClone;
        i.free = topPFree;
        return i;
    }();
    return llama_sampler_init(&interface, new TopP{p, {}});
}
