#include "LlamaDraw.h"

#include "LlamaTopP.h"

#include <llama.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Draw {
    float p;
    float temperature;
    std::uint32_t seed;
    int threads;
    std::mt19937 generator;
    DrawScratch scratch;
};

// The seed a generator starts from; llama.cpp's default seed stands for a random one.
std::uint32_t startSeed(std::uint32_t seed) {
    if (seed != LLAMA_DEFAULT_SEED)
        return seed;
    static const bool pseudoRandomDevice = std::random_device().entropy() == 0;
    if (pseudoRandomDevice)
        return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return std::random_device{}();
}

// A temperature of 0 or less keeps only the first highest logit: the others become minus
// infinity, so the draw that follows takes it.
void keepHighest(llama_token_data_array& candidates) {
    std::size_t highest = 0;
    float highestLogit = candidates.data[0].logit;
    for (std::size_t i = 1; i < candidates.size; ++i) {
        if (candidates.data[i].logit > highestLogit) {
            candidates.data[highest].logit = -INFINITY;
            highest = i;
            highestLogit = candidates.data[i].logit;
        } else {
            candidates.data[i].logit = -INFINITY;
        }
    }
}

// The temperature and the draw. Every value that decides the token is computed with the same
// float and double operations in the same order as llama.cpp's samplers compute it: the scaled
// logit as a float quotient, its exponential as a float, their sum as a double in the
// candidates' order, one double from the generator, and the first candidate whose running
// double sum reaches that share of the sum.
void temperatureAndDraw(llama_token_data_array& candidates, float temperature,
                        std::mt19937& generator) {
    if (candidates.size == 0) {
        candidates.selected = -1;
        return;
    }
    if (temperature <= 0.0f) {
        keepHighest(candidates);
        temperature = 1.0f;  // dividing by it changes no logit
    }
    candidates.selected = 0;
    std::uniform_real_distribution<double> uniform(0.0f, 1.0f);
    if (candidates.size == 1) {
        uniform(generator);  // a draw for each token, however many candidates
        return;
    }
    llama_token_data* const data = candidates.data;
    const std::size_t size = candidates.size;
    float highest = data[0].logit / temperature;
    if (!candidates.sorted) {
        for (std::size_t i = 1; i < size; ++i)
            highest = std::max(highest, data[i].logit / temperature);
    }
    double total = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        const float weight = expf(data[i].logit / temperature - highest);
        data[i].p = weight;
        total += weight;
    }
    const double target = total * uniform(generator);
    double running = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        running += data[i].p;
        if (running >= target) {
            candidates.selected = static_cast<int64_t>(i);
            return;
        }
    }
    candidates.selected = static_cast<int64_t>(size - 1);
}

// Logit ranges, the highest first, of equal width over the finite logits; plus infinity joins
// the first, minus infinity and NaN have the last. Each step of the computation keeps the
// order (equal logits land together), so no candidate in a later range comes before one in an
// earlier.
class LogitRanges {
public:
    static constexpr std::size_t kCount = 4096;

    LogitRanges(float highestFinite, float lowestFinite)
        : m_highest(highestFinite),
          m_scale(highestFinite > lowestFinite ? kLastFinite / (double(highestFinite) - lowestFinite)
                                               : 0.0) {}

    std::size_t operator()(float logit) const {
        if (std::isnan(logit) || logit == -INFINITY)
            return kCount - 1;
        if (logit == INFINITY)
            return 0;
        return std::min(kLastFinite, static_cast<std::size_t>((m_highest - logit) * m_scale));
    }

private:
    static constexpr std::size_t kLastFinite = kCount - 2;
    double m_highest;
    double m_scale;
};

const llama_token_data* firstInOrder(const llama_token_data* first, const llama_token_data* last) {
    const llama_token_data* best = first;
    for (const llama_token_data* d = first; d < last; ++d)
        best = precedes(*d, *best) ? d : best;
    return best;
}

const llama_token_data* lastInOrder(const llama_token_data* first, const llama_token_data* last) {
    const llama_token_data* worst = first;
    for (const llama_token_data* d = first; d < last; ++d)
        worst = precedes(*worst, *d) ? d : worst;
    return worst;
}

// The candidates of one range, in order. Each of the `parts` looks through its own share of
// the candidates, writing what it finds to its own share of `found`.
void collectRange(const llama_token_data* first, const std::vector<std::uint16_t>& rangeOf,
                  std::size_t range, int parts, std::vector<const llama_token_data*>& found,
                  std::vector<const llama_token_data*>& into) {
    const std::size_t size = rangeOf.size();
    if (found.size() < size)
        found.resize(size);
    std::vector<std::size_t> foundInPart(static_cast<std::size_t>(parts));
#pragma omp parallel for num_threads(parts) schedule(static, 1) if (parts > 1)
    for (int part = 0; part < parts; ++part) {
        const std::size_t begin = size * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
        const std::size_t end = size * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
        // Without a branch: most candidates lie in other ranges.
        std::size_t at = begin;
        for (std::size_t i = begin; i < end; ++i) {
            found[at] = first + i;
            at += rangeOf[i] == range;
        }
        foundInPart[static_cast<std::size_t>(part)] = at - begin;
    }
    into.clear();
    for (int part = 0; part < parts; ++part) {
        const std::size_t begin = size * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
        into.insert(into.end(), found.begin() + static_cast<std::ptrdiff_t>(begin),
                    found.begin() + static_cast<std::ptrdiff_t>(begin + foundInPart[static_cast<std::size_t>(part)]));
    }
    std::sort(into.begin(), into.end(),
              [](const llama_token_data* a, const llama_token_data* b) { return precedes(*a, *b); });
}

// Below this many candidates one thread adds up the weights.
constexpr std::size_t kLeastPerThread = 16384;

}  // namespace

TopPDraw drawFromTopP(const llama_token_data_array& candidates, float p, float temperature,
                      double share, DrawScratch& scratch, int threads) {
    const llama_token_data* const first = candidates.data;
    const llama_token_data* const last = first + candidates.size;
    // The candidates are cut into as many parts as threads work on them; each part's sums are
    // its own until they are added up in the parts' order, so the result does not depend on
    // which thread was quicker.
    const int parts = static_cast<int>(std::clamp<std::size_t>(
        candidates.size / kLeastPerThread, 1, static_cast<std::size_t>(std::max(1, threads))));
    const auto partBegin = [&](int part) {
        return first + candidates.size * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
    };
    struct Bounds {
        float highest = -INFINITY;
        float highestFinite = -INFINITY;
        float lowestFinite = INFINITY;
    };
    std::vector<Bounds> partBounds(static_cast<std::size_t>(parts));
#pragma omp parallel for num_threads(parts) schedule(static, 1) if (parts > 1)
    for (int part = 0; part < parts; ++part) {
        Bounds bounds;
        for (const llama_token_data* d = partBegin(part); d < partBegin(part + 1); ++d) {
            bounds.highest = std::isnan(d->logit) ? bounds.highest : std::max(bounds.highest, d->logit);
            if (std::isfinite(d->logit)) {
                bounds.highestFinite = std::max(bounds.highestFinite, d->logit);
                bounds.lowestFinite = std::min(bounds.lowestFinite, d->logit);
            }
        }
        partBounds[static_cast<std::size_t>(part)] = bounds;
    }
    float highest = -INFINITY;
    float highestFinite = -INFINITY;
    float lowestFinite = INFINITY;
    for (const Bounds& bounds : partBounds) {
        highest = std::max(highest, bounds.highest);
        highestFinite = std::max(highestFinite, bounds.highestFinite);
        lowestFinite = std::min(lowestFinite, bounds.lowestFinite);
    }
    if (highest == -INFINITY) {
        // No candidate has weight: the first in order is all top-p keeps.
        const llama_token_data* const only = firstInOrder(first, last);
        return {only, only};
    }
    const LogitRanges ranges(highestFinite, lowestFinite);
    // The weights as llama.cpp computes them: the top-p step's exponential of the logit less
    // the highest, the draw's of the logit divided by the temperature less the highest so
    // divided. A NaN gets none.
    const float highestScaled = highest / temperature;
    const auto topPWeight = [&](float logit) {
        return std::isnan(logit) ? 0.0f : expf(logit - highest);
    };
    const auto drawWeight = [&](float logit) {
        return std::isnan(logit) ? 0.0f : expf(logit / temperature - highestScaled);
    };
    // One pass adds up both weights by range, each part in its own sums.
    const std::size_t count = LogitRanges::kCount;
    scratch.topPMass.assign(count * static_cast<std::size_t>(parts), 0.0);
    scratch.drawMass.assign(count * static_cast<std::size_t>(parts), 0.0);
    scratch.rangeOf.resize(candidates.size);
    std::vector<double> partTotals(static_cast<std::size_t>(parts), 0.0);
#pragma omp parallel for num_threads(parts) schedule(static, 1) if (parts > 1)
    for (int part = 0; part < parts; ++part) {
        double* const topPMass = scratch.topPMass.data() + count * static_cast<std::size_t>(part);
        double* const drawMass = scratch.drawMass.data() + count * static_cast<std::size_t>(part);
        std::uint16_t* const rangeOf = scratch.rangeOf.data();
        double total = 0.0;
        for (const llama_token_data* d = partBegin(part); d < partBegin(part + 1); ++d) {
            const std::size_t range = ranges(d->logit);
            rangeOf[d - first] = static_cast<std::uint16_t>(range);
            const float weight = topPWeight(d->logit);
            topPMass[range] += weight;
            drawMass[range] += drawWeight(d->logit);
            total += weight;
        }
        partTotals[static_cast<std::size_t>(part)] = total;
    }
    double total = 0.0;
    for (int part = 0; part < parts; ++part) {
        total += partTotals[static_cast<std::size_t>(part)];
        if (part == 0)
            continue;
        const double* const topPMass = scratch.topPMass.data() + count * static_cast<std::size_t>(part);
        const double* const drawMass = scratch.drawMass.data() + count * static_cast<std::size_t>(part);
        for (std::size_t range = 0; range < count; ++range) {
            scratch.topPMass[range] += topPMass[range];
            scratch.drawMass[range] += drawMass[range];
        }
    }

    // The last kept: where the running top-p weight reaches p of the total. The draw's mass of
    // the ranges passed on the way is kept.
    const double topPTarget = total * p;
    double taken = 0.0;
    double kept = 0.0;
    std::size_t cutRange = 0;
    while (cutRange < LogitRanges::kCount && taken + scratch.topPMass[cutRange] < topPTarget) {
        taken += scratch.topPMass[cutRange];
        kept += scratch.drawMass[cutRange];
        ++cutRange;
    }
    std::vector<const llama_token_data*>& inCutRange = scratch.inCutRange;
    inCutRange.clear();
    const llama_token_data* lastKept = nullptr;
    if (topPTarget <= 0.0) {
        lastKept = firstInOrder(first, last);
        return {lastKept, lastKept};
    }
    if (cutRange == LogitRanges::kCount) {
        lastKept = lastInOrder(first, last);  // only rounding keeps the sum short of the target
    } else {
        collectRange(first, scratch.rangeOf, cutRange, parts, scratch.found, inCutRange);
        std::size_t keptInRange = 0;
        while (keptInRange < inCutRange.size()) {
            lastKept = inCutRange[keptInRange++];
            taken += topPWeight(lastKept->logit);
            kept += drawWeight(lastKept->logit);
            if (taken >= topPTarget)
                break;
        }
        inCutRange.resize(keptInRange);
    }

    // The drawn: where the running draw weight of the kept reaches the share of their sum.
    const double drawTarget = kept * share;
    if (drawTarget <= 0.0)
        return {lastKept, firstInOrder(first, last)};
    double running = 0.0;
    std::size_t drawRange = 0;
    while (drawRange < cutRange && running + scratch.drawMass[drawRange] < drawTarget)
        running += scratch.drawMass[drawRange++];
    const std::vector<const llama_token_data*>* walk = &inCutRange;
    if (drawRange < cutRange) {
        collectRange(first, scratch.rangeOf, drawRange, parts, scratch.found, scratch.inDrawRange);
        walk = &scratch.inDrawRange;
    }
    for (const llama_token_data* d : *walk) {
        running += drawWeight(d->logit);
        if (running >= drawTarget)
            return {lastKept, d};
    }
    // Only rounding gets here: the last of the range walked, or the last kept.
    return {lastKept, drawRange < cutRange ? walk->back() : lastKept};
}

namespace {

const char* drawName(const llama_sampler*) {
    return "tavrin-draw";
}

void drawApply(llama_sampler* sampler, llama_token_data_array* candidates) {
    Draw& draw = *static_cast<Draw*>(sampler->ctx);
    if (draw.p >= 1.0f || candidates->size <= 1) {
        temperatureAndDraw(*candidates, draw.temperature, draw.generator);
        return;
    }
    std::uniform_real_distribution<double> uniform(0.0f, 1.0f);
    const llama_token_data* const begin = candidates->data;
    const llama_token_data* const end = begin + candidates->size;
    if (draw.temperature <= 0.0f) {
        // Top-p keeps the first in order, and the temperature leaves it alone with weight.
        candidates->selected = firstInOrder(begin, end) - begin;
        uniform(draw.generator);
        return;
    }
    candidates->selected =
        drawFromTopP(*candidates, draw.p, draw.temperature, uniform(draw.generator), draw.scratch,
                     draw.threads)
            .drawn -
        begin;
}

void drawReset(llama_sampler* sampler) {
    Draw& draw = *static_cast<Draw*>(sampler->ctx);
    draw.generator.seed(startSeed(draw.seed));
}

llama_sampler* drawClone(const llama_sampler* sampler) {
    const Draw& draw = *static_cast<const Draw*>(sampler->ctx);
    llama_sampler* copy = makeDraw(draw.p, draw.temperature, draw.seed, draw.threads);
    static_cast<Draw*>(copy->ctx)->generator = draw.generator;
    return copy;
}

void drawFree(llama_sampler* sampler) {
    delete static_cast<Draw*>(sampler->ctx);
}

}  // namespace

llama_sampler* makeDraw(float p, float temperature, std::uint32_t seed, int threads) {
    static llama_sampler_i interface = [] {
        llama_sampler_i i{};
        i.name = drawName;
        i.apply = drawApply;
        i.reset = drawReset;
        i.clone = drawClone;
        i.free = drawFree;
        return i;
    }();
    return llama_sampler_init(&interface,
                              new Draw{p, temperature, seed, threads, std::mt19937(startSeed(seed)), {}});
}
