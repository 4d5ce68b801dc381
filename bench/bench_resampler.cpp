// The cost of turning one second of microphone audio into 16 kHz mono for the speech engine, at
// the usual device rates, fed in the recording's 2048-frame buffers.

#include <StreamResampler.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

void resampleOneSecond(benchmark::State& state) {
    const int rate = int(state.range(0));
    const int channels = int(state.range(1));
    std::vector<float> input(std::size_t(rate * channels));
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = float(0.3 * std::sin(2 * std::numbers::pi * 220.0 * double(i / channels) / rate));
    }
    std::vector<float> out;
    out.reserve(17000);
    for (auto _ : state) {
        StreamResampler resampler(rate, channels);
        out.clear();
        for (int at = 0; at < rate; at += 2048) {
            resampler.process(input.data() + std::size_t(at * channels), std::min(2048, rate - at),
                              out);
        }
        resampler.finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("per second of audio");
}

BENCHMARK(resampleOneSecond)
    ->Args({48000, 2})
    ->Args({48000, 1})
    ->Args({44100, 1})
    ->Args({22050, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
