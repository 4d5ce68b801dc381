#include "StreamResampler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <limits>
#include <numbers>

namespace {

// Zero crossings of the sinc on each side, and table points between two of them.
constexpr int kZeroCrossings = 16;
constexpr int kTableResolution = 512;
constexpr double kKaiserBeta = 8.6;
// Of the lower Nyquist frequency: leaves room for the filter's transition band.
constexpr double kCutoff = 0.95;

double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-16) break;
    }
    return sum;
}

}  // namespace

// The filter of one rate pair, in input samples: h(t) = c · sinc(c·t) · kaiser(c·t / Z), with
// c the cut-off as a fraction of the input rate's Nyquist frequency, tabulated over c·t.
struct StreamResampler::Kernel {
    double cutoff = 1.0;
    double halfWidth = 0.0;  // in input samples
    std::vector<float> table;  // over c·t from 0 to Z, kTableResolution points per unit

    explicit Kernel(int inputRate) {
        cutoff = kCutoff * std::min(1.0, double(kOutputRate) / double(inputRate));
        halfWidth = kZeroCrossings / cutoff;
        table.resize(kZeroCrossings * kTableResolution + 2);
        const double norm = besselI0(kKaiserBeta);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const double x = double(i) / kTableResolution;
            const double ratio = std::min(1.0, x / kZeroCrossings);
            const double window = besselI0(kKaiserBeta * std::sqrt(1.0 - ratio * ratio)) / norm;
            const double sinc =
                x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            table[i] = float(cutoff * sinc * window);
        }
        table.back() = 0.0f;
        table[table.size() - 2] = 0.0f;
    }

    float at(double t) const {
        const double x = std::abs(t) * cutoff * kTableResolution;
        const auto i = std::size_t(x);
        if (i + 1 >= table.size()) return 0.0f;
        const float frac = float(x - double(i));
        return table[i] + (table[i + 1] - table[i]) * frac;
    }

    // One table per input rate, shared by every stream at that rate.
    static std::shared_ptr<const Kernel> forRate(int inputRate) {
        static std::mutex mutex;
        static std::map<int, std::shared_ptr<const Kernel>> kernels;
        const std::lock_guard lock(mutex);
        auto& kernel = kernels[inputRate];
        if (!kernel) kernel = std::make_shared<const Kernel>(inputRate);
        return kernel;
    }
};

StreamResampler::StreamResampler(int inputRate, int channelCount)
    : m_inputRate(inputRate), m_channelCount(channelCount) {
    if (isValid()) m_kernel = Kernel::forRate(inputRate);
}

StreamResampler::~StreamResampler() = default;

void StreamResampler::process(const float* interleaved, qsizetype frames,
                              std::vector<float>& out) {
    if (!isValid() || m_finished || frames <= 0) return;
    m_history.reserve(m_history.size() + std::size_t(frames));
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const float* first = interleaved + frame * m_channelCount;
        float sum = 0.0f;
        for (int channel = 0; channel < m_channelCount; ++channel) sum += first[channel];
        m_history.push_back(sum / float(m_channelCount));
    }
    m_inputFrames += frames;
    produce(out, false);
}

void StreamResampler::finish(std::vector<float>& out) {
    if (!isValid() || m_finished) return;
    produce(out, true);
    m_finished = true;
    m_history.clear();
}

float StreamResampler::sampleAt(std::int64_t index) const {
    const std::int64_t local = index - m_historyStart;
    if (index < 0 || local < 0 || index >= m_inputFrames ||
        local >= std::int64_t(m_history.size())) {
        return 0.0f;
    }
    return m_history[std::size_t(local)];
}

void StreamResampler::produce(std::vector<float>& out, bool flushing) {
    const Kernel& kernel = *m_kernel;
    const auto reach = std::int64_t(std::ceil(kernel.halfWidth)) + 1;
    // Output n lies at input position n × rate ÷ 16000, kept exact as a fraction.
    const std::int64_t total =
        (m_inputFrames * kOutputRate + m_inputRate - 1) / m_inputRate;
    while (m_outputSamples < (flushing ? total : std::numeric_limits<std::int64_t>::max())) {
        const std::int64_t numerator = m_outputSamples * m_inputRate;
        const std::int64_t whole = numerator / kOutputRate;
        if (!flushing && whole + reach >= m_inputFrames) break;
        const double position = double(whole) + double(numerator % kOutputRate) / kOutputRate;
        const std::int64_t first = std::int64_t(std::ceil(position - kernel.halfWidth));
        const std::int64_t last = std::int64_t(std::floor(position + kernel.halfWidth));
        double sum = 0.0;
        for (std::int64_t j = first; j <= last; ++j) {
            sum += double(sampleAt(j)) * kernel.at(position - double(j));
        }
        out.push_back(float(sum));
        ++m_outputSamples;
    }
    // Keep only what later outputs still reach back to.
    const std::int64_t next = (m_outputSamples * m_inputRate) / kOutputRate;
    const std::int64_t keepFrom = std::max<std::int64_t>(m_historyStart, next - reach);
    const std::int64_t drop = keepFrom - m_historyStart;
    if (drop > 0) {
        m_history.erase(m_history.begin(), m_history.begin() + std::min<std::int64_t>(
                                                                   drop, m_history.size()));
        m_historyStart = keepFrom;
    }
}
