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
    std::mt19937 generator;
    TopPScratch scratch;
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

const char* drawName(const llama_sampler*) {
    return "tavrin-draw";
}

void drawApply(llama_sampler* sampler, llama_token_data_array* candidates) {
    Draw& draw = *static_cast<Draw*>(sampler->ctx);
    applyTopP(*candidates, draw.p, 1, draw.scratch);
    temperatureAndDraw(*candidates, draw.temperature, draw.generator);
}

void drawReset(llama_sampler* sampler) {
    Draw& draw = *static_cast<Draw*>(sampler->ctx);
    draw.generator.seed(startSeed(draw.seed));
}

llama_sampler* drawClone(const llama_sampler* sampler) {
    const Draw& draw = *static_cast<const Draw*>(sampler->ctx);
    llama_sampler* copy = makeDraw(draw.p, draw.temperature, draw.seed);
    static_cast<Draw*>(copy->ctx)->generator = draw.generator;
    return copy;
}

void drawFree(llama_sampler* sampler) {
    delete static_cast<Draw*>(sampler->ctx);
}

}  // namespace

llama_sampler* makeDraw(float p, float temperature, std::uint32_t seed) {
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
                              new Draw{p, temperature, seed, std::mt19937(startSeed(seed)), {}});
}
