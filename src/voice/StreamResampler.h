#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

// Turns a stream of interleaved float frames at the input's rate into 16 kHz mono float
// samples, a buffer at a time, the way the speech engine takes them. Channels are averaged;
// the rate changes through a Kaiser-windowed sinc low-pass (cut-off just below the lower of the
// two Nyquist frequencies), so downsampling does not fold high frequencies into speech.
//
// Stateful: the filter looks ahead, so each call gives the output whose input has fully
// arrived and keeps the rest for the next call; finish() gives the tail. Over a whole stream of
// N input frames the output has exactly ceil(N × 16000 ÷ rate) samples, whatever the buffer
// sizes were.
//
// Not thread-safe: one thread feeds a stream (the audio thread), another may finish it only
// after the feeding has stopped.
class StreamResampler {
public:
    static constexpr int kOutputRate = 16000;

    // A rate or channel count of 0 or less gives a resampler that outputs nothing.
    StreamResampler(int inputRate, int channelCount);
    ~StreamResampler();
    StreamResampler(const StreamResampler&) = delete;
    StreamResampler& operator=(const StreamResampler&) = delete;

    bool isValid() const { return m_inputRate > 0 && m_channelCount > 0; }
    int inputRate() const { return m_inputRate; }
    int channelCount() const { return m_channelCount; }

    // Appends to `out` the samples that `frames` more input frames complete.
    void process(const float* interleaved, qsizetype frames, std::vector<float>& out);
    // Appends the samples still held back and ends the stream; later calls add nothing.
    void finish(std::vector<float>& out);

private:
    struct Kernel;

    void produce(std::vector<float>& out, bool flushing);
    float sampleAt(std::int64_t index) const;

    int m_inputRate;
    int m_channelCount;
    std::shared_ptr<const Kernel> m_kernel;
    // Mono input from absolute frame m_historyStart on.
    std::vector<float> m_history;
    std::int64_t m_historyStart = 0;
    std::int64_t m_inputFrames = 0;
    std::int64_t m_outputSamples = 0;
    bool m_finished = false;
};
