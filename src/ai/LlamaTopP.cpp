#include "LlamaTopP.h"

#include <llama.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The first selection step; llama.cpp starts its own partial sort with as many.
constexpr std::size_t kFirstStep = 256;
constexpr std::size_t kWidening = 4;

// A logit that is not a number counts as the lowest, so a damaged model's output still has a
// strict order to sort by.
float orderKey(float logit) {
    return std::isnan(logit) ? -std::numeric_limits<float>::infinity() : logit;
}

bool before(const llama_token_data& a, const llama_token_data& b) {
    const float left = orderKey(a.logit);
    const float right = orderKey(b.logit);
    return left > right || (left == right && a.id < b.id);
}

// llama.cpp's softmax, in the candidates' order: the sum is a float summed in that order.
void softmax(llama_token_data_array& candidates) {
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
}

struct TopP {
    float p;
};

const char* topPName(const llama_sampler*) {
    return "tavrin-top-p";
}

void topPApply(llama_sampler* sampler, llama_token_data_array* candidates) {
    applyTopP(*candidates, static_cast<TopP*>(sampler->ctx)->p);
}

llama_sampler* topPClone(const llama_sampler* sampler) {
    return makeTopP(static_cast<const TopP*>(sampler->ctx)->p);
}

void topPFree(llama_sampler* sampler) {
    delete static_cast<TopP*>(sampler->ctx);
}

}  // namespace

void applyTopP(llama_token_data_array& candidates, float p, std::size_t minKeep) {
    if (p >= 1.0f || candidates.size == 0)
        return;
    softmax(candidates);
    llama_token_data* const data = candidates.data;
    const std::size_t size = candidates.size;
    // [0, ordered) holds the most probable candidates in order; each step puts the next `step`
    // most probable there, so the running sum meets them in the order of a full sort.
    std::size_t ordered = candidates.sorted ? size : 0;
    std::size_t step = kFirstStep;
    float sum = 0.0f;
    std::size_t kept = size;
    for (std::size_t i = 0; i < size; ++i) {
        if (i == ordered) {
            const std::size_t end = size - ordered > step ? ordered + step : size;
            if (end < size)
                std::nth_element(data + ordered, data + end, data + size, before);
            std::sort(data + ordered, data + end, before);
            ordered = end;
            step *= kWidening;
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

llama_sampler* makeTopP(float p) {
    static llama_sampler_i interface = [] {
        llama_sampler_i i{};
        i.name = topPName;
        i.apply = topPApply;
        i.clone = topPClone;
        i.free = topPFree;
        return i;
    }();
    return llama_sampler_init(&interface, new TopP{p});
}
