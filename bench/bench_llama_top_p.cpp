// The top-p step of the local runtime alone, on a vocabulary of 151,936 candidates in token
// order, as the model hands them over.
//
// BM_TopP/flat: logits that barely differ, as a random-weight model gives them; top-p at 0.9
// keeps about nine tenths of the vocabulary, all of which must be put in order.
// BM_TopP/wide: logits spread as a model unsure of the next word gives them; a few thousand kept.
// BM_TopP/peaked: a handful of tokens far above the rest, as a trained model mostly answers;
// the first few candidates reach p.
//
// BM_Chain: the whole chain per token on the same shapes, the candidates copied in as llama.cpp
// fills them from the logits: the runtime's (its repetition penalty and the fused top-p,
// temperature and draw; `runtime4` with four threads adding up the weights), the one it had before (the penalty, its top-p, llama.cpp's temperature
// and dist), and llama.cpp's own samplers throughout.
#include <LlamaDraw.h>
#include <LlamaRepetitionPenalty.h>
#include <LlamaTopP.h>

#include <benchmark/benchmark.h>
#include <llama.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kVocabulary = 151936;
constexpr float kP = 0.9f;

enum Shape { flat, wide, peaked };

std::vector<llama_token_data> candidates(Shape shape) {
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, shape == flat ? 0.05f : shape == wide ? 2.0f : 1.0f);
    std::vector<llama_token_data> data(kVocabulary);
    for (std::size_t i = 0; i < kVocabulary; ++i) {
        float logit = normal(random);
        if (shape == peaked && i % 30011 == 17)
            logit += 16.0f;
        data[i] = {static_cast<llama_token>(i), logit, 0.0f};
    }
    return data;
}

void BM_TopP(benchmark::State& state, Shape shape) {
    const std::vector<llama_token_data> pristine = candidates(shape);
    std::vector<llama_token_data> data;
    std::size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data = pristine;
        state.ResumeTiming();
        llama_token_data_array array{data.data(), data.size(), -1, false};
        applyTopP(array, kP);
        kept = array.size;
        benchmark::DoNotOptimize(array.data);
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK_CAPTURE(BM_TopP, flat, flat)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TopP, wide, wide)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TopP, peaked, peaked)->Unit(benchmark::kMicrosecond);

enum Chain { runtime, runtimeOnFourThreads, separate, stock };

llama_sampler* chain(Chain kind) {
    constexpr int kWindow = 20;
    constexpr float kPenalty = 1.12f;
    constexpr float kTemperature = 0.4f;
    constexpr std::uint32_t kSeed = 42;
    llama_sampler* chain = llama_sampler_chain_init(llama_sampler_chain_default_params());
    if (kind == stock)
        llama_sampler_chain_add(chain, llama_sampler_init_penalties(kVocabulary, kWindow, kPenalty, 0, 0));
    else
        llama_sampler_chain_add(chain, makeRepetitionPenalty(kWindow, kPenalty));
    if (kind == runtime || kind == runtimeOnFourThreads) {
        llama_sampler_chain_add(chain,
                                makeDraw(kP, kTemperature, kSeed, kind == runtime ? 1 : 4));
    } else {
        llama_sampler_chain_add(chain, kind == stock ? llama_sampler_init_top_p(kP, 1) : makeTopP(kP));
        llama_sampler_chain_add(chain, llama_sampler_init_temp(kTemperature));
        llama_sampler_chain_add(chain, llama_sampler_init_dist(kSeed));
    }
    return chain;
}

void BM_Chain(benchmark::State& state, Shape shape, Chain kind) {
    const std::vector<llama_token_data> pristine = candidates(shape);
    std::vector<llama_token_data> data(pristine.size());
    llama_sampler* sampler = chain(kind);
    for (auto _ : state) {
        data = pristine;
        llama_token_data_array array{data.data(), data.size(), -1, false};
        llama_sampler_apply(sampler, &array);
        llama_sampler_accept(sampler, array.data[array.selected].id);
    }
    llama_sampler_free(sampler);
}
BENCHMARK_CAPTURE(BM_Chain, flat_runtime, flat, runtime)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, flat_runtime4, flat, runtimeOnFourThreads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, flat_separate, flat, separate)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, flat_stock, flat, stock)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, wide_runtime, wide, runtime)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, wide_runtime4, wide, runtimeOnFourThreads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, wide_separate, wide, separate)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, peaked_runtime, peaked, runtime)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, peaked_runtime4, peaked, runtimeOnFourThreads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Chain, peaked_separate, peaked, separate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
