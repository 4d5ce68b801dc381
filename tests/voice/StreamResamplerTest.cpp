// The resampler: a 22,050 Hz espeak-ng recording becomes 16 kHz with the length of the exact
// rate change and the content of sox's own conversion of the same file; buffer sizes and
// channel counts do not change the result.

#include <StreamResampler.h>
#include <WavFile.h>

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// True only when the program started, ended within 60 seconds, did not crash and returned 0. The
// order of the checks matters: exit status and exit code mean something only after waitForFinished
// has succeeded, and && stops before them otherwise.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Streams the samples through one resampler, as a recording would arrive, and gathers the output
// of all the calls in one vector. framesPerBuffer must be above 0 or the loop makes no progress,
// and channels must not be 0 because the sample count is divided by it.
std::vector<float> resampled(const std::vector<float>& interleaved, int rate, int channels,
                             qsizetype framesPerBuffer) {
    StreamResampler resampler(rate, channels);
    std::vector<float> out;
    const qsizetype frames = qsizetype(interleaved.size()) / channels;
    for (qsizetype at = 0; at < frames; at += framesPerBuffer) {
        // Frames are counted per channel, so the offset into the interleaved data is multiplied by
        // channels. The last buffer is cut to what is left: 48000 frames in buffers of 2048 make
        // 23 full ones and a last one of 896.
        resampler.process(interleaved.data() + at * channels,
                          std::min(framesPerBuffer, frames - at), out);
    }
    // Called once, after the last buffer; the lengths the tests expect are those after this call.
    resampler.finish(out);
    return out;
}

// Pearson correlation of the common part.
double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    // The two conversions may differ in length by a sample, so only the shared beginning is
    // compared.
    const std::size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    // Taking the means away first makes the result blind to a constant offset.
    ma /= double(n);
    mb /= double(n);
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // Dividing by both spreads makes the result blind to loudness too: 1 means the same shape. A
    // constant signal gives 0/0, which is NaN, and the comparison in the test then fails.
    return sab / std::sqrt(saa * sbb);
}

TEST(StreamResamplerTest, espeakRecordingMatchesSoxConversion) {
    ASSERT_STRNE(TAVRIN_ESPEAK_NG, "") << "espeak-ng is needed (scripts/install-deps)";
    ASSERT_STRNE(TAVRIN_SOX, "") << "sox is needed (scripts/install-deps)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString spoken = dir.filePath(QStringLiteral("spoken.wav"));
    const QString reference = dir.filePath(QStringLiteral("reference.wav"));
    ASSERT_TRUE(run(QStringLiteral(TAVRIN_ESPEAK_NG),
                    {QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-w"), spoken,
                     QStringLiteral("Füge die Adresse ein und schicke die Nachricht ab.")}));
    ASSERT_TRUE(run(QStringLiteral(TAVRIN_SOX),
                    {spoken, QStringLiteral("-e"), QStringLiteral("floating-point"),
                     QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-r"),
                     QStringLiteral("16000"), reference}));
    const std::optional<WavFile> input = WavFile::read(spoken);
    const std::optional<WavFile> expected = WavFile::read(reference);
    ASSERT_TRUE(input && expected);
    // The length formula below has both rates written into it, so other rates must end the test
    // here.
    ASSERT_EQ(input->sampleRate, 22050);
    ASSERT_EQ(expected->sampleRate, 16000);

    const std::vector<float> ours =
        resampled(input->samples, input->sampleRate, input->channelCount, 2048);
    // The exact length rounded up: 22050 frames give 16000 samples, and 3 frames (2.18 samples)
    // give 3.
    const auto exactLength =
        std::size_t((input->frameCount() * 16000 + 22050 - 1) / 22050);
    EXPECT_EQ(ours.size(), exactLength);
    // The sizes are made signed before subtracting, since an unsigned difference below zero would
    // wrap to a huge number.
    EXPECT_LE(std::abs(qsizetype(ours.size()) - qsizetype(expected->samples.size())), 1);
    EXPECT_GT(correlation(ours, expected->samples), 0.995);
}

TEST(StreamResamplerTest, bufferSizesDoNotChangeTheStream) {
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 48000.0));
    }
    const std::vector<float> whole = resampled(tone, 48000, 1, 48000);
    ASSERT_EQ(whole.size(), 16000u);
    // 333 does not divide 48000, so the stream ends in a short buffer of 48 frames; 1 hands over
    // each frame in its own call.
    for (qsizetype buffer : {qsizetype(2048), qsizetype(333), qsizetype(1)}) {
        const std::vector<float> pieces = resampled(tone, 48000, 1, buffer);
        ASSERT_EQ(pieces.size(), whole.size()) << buffer;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            ASSERT_NEAR(pieces[i], whole[i], 1e-6) << "buffer " << buffer << " sample " << i;
        }
    }
}

// The expected count is frames * 16000 / rate rounded up, whatever the channel count: 2048 stereo
// frames at 44100 Hz are 743.04 samples, so 744, and a single frame at 22050 Hz still gives one
// sample.
TEST(StreamResamplerTest, ratesAndChannels) {
    struct Row {
        int rate;
        int channels;
        qsizetype frames;
        std::size_t samples;
    } const rows[] = {
        {48000, 2, 48000, 16000}, {44100, 1, 44100, 16000}, {16000, 1, 1000, 1000},
        {8000, 1, 800, 1600},     {44100, 2, 2048, 744},    {22050, 1, 1, 1},
    };
    for (const Row& row : rows) {
        const std::vector<float> input(std::size_t(row.frames * row.channels), 0.25f);
        const std::vector<float> out = resampled(input, row.rate, row.channels, 2048);
        EXPECT_EQ(out.size(), row.samples) << row.rate << "/" << row.channels;
        // A constant signal stays constant away from the edges.
        if (out.size() > 200) {
            EXPECT_NEAR(out[out.size() / 2], 0.25f, 1e-3) << row.rate;
        }
    }
}

TEST(StreamResamplerTest, stereoChannelsAreAveraged) {
    std::vector<float> stereo;
    // The average of 0.6 and -0.2 is 0.2; a sum would give 0.4 and the first channel alone 0.6.
    // The input is already at 16000 Hz, so the length stays 16000.
    for (int i = 0; i < 16000; ++i) {
        stereo.push_back(0.6f);
        stereo.push_back(-0.2f);
    }
    const std::vector<float> out = resampled(stereo, 16000, 2, 2048);
    ASSERT_EQ(out.size(), 16000u);
    EXPECT_NEAR(out[8000], 0.2f, 1e-4);
}

TEST(StreamResamplerTest, noRateOrNoChannelsGiveNothing) {
    for (auto [rate, channels] : {std::pair{0, 1}, std::pair{48000, 0}, std::pair{-1, 2}}) {
        StreamResampler resampler(rate, channels);
        EXPECT_FALSE(resampler.isValid());
        std::vector<float> out;
        // 4096 samples are 2048 frames of two channels, enough for the widest row here.
        const std::vector<float> input(4096, 0.5f);
        resampler.process(input.data(), 2048, out);
        resampler.finish(out);
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
