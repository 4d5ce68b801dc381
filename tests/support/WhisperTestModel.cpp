/*
 * Writes a whisper.cpp model file whose weights are made up from a seed, yet whose decoder is
 * steered towards a fixed series of tokens. write() checks the dimensions, then streams header,
 * mel filters, vocabulary and tensors through one Writer, which counts offsets and remembers a
 * failed write. Tensors are first listed in a plan and then filled in that order from one shared
 * random generator, so the order decides the values as well as the layout. The token embedding
 * must come before the decoder's positional embedding, which is computed from it. Damaged header
 * values replace just the stored numbers, and cutting the file is the last step.
 */
#include "WhisperTestModel.h"

#include <ggml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Returns false whatever happens, so a caller can report and leave in one statement; a null
// `error` drops the text.
bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Drops the result of fclose, so write() flushes and checks the stream itself before the handle
// goes.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Numbers go out in the machine's own byte order. A failure sticks: later calls still run, and the
// caller asks failed() once at the end.
class Writer {
public:
    explicit Writer(std::FILE* file) : m_file(file) {}

    void bytes(const void* data, std::size_t size) {
        // The size test keeps a possibly null pointer of an empty vector or string away from
        // fwrite.
        if (size && std::fwrite(data, 1, size, m_file) != size)
            m_failed = true;
        // Counts the bytes asked for, even after a failure, so offsets mean something only while
        // failed() is false.
        m_offset += static_cast<std::int64_t>(size);
    }
    // Takes 64 bits so that sizes, extents and damaged values pass without a cast at the call;
    // just the low 32 bits are stored, so -1 becomes four bytes of 0xFF.
    void i32(std::int64_t value) {
        const auto stored = static_cast<std::int32_t>(value);
        bytes(&stored, sizeof stored);
    }
    void u32(std::int64_t value) {
        const auto stored = static_cast<std::uint32_t>(value);
        bytes(&stored, sizeof stored);
    }
    std::int64_t offset() const { return m_offset; }
    bool failed() const { return m_failed; }

private:
    std::FILE* m_file;
    std::int64_t m_offset = 0;
    bool m_failed = false;
};

// Uniform values from the generator's raw output, so a seed gives the same file with any
// standard library.
class Weights {
public:
    explicit Weights(std::uint32_t seed) : m_random(seed) {}
    // Uniform in [-limit, limit].
    float next(float limit) {
        // The raw 32-bit value is scaled by 2^32 to [0, 1): 0 gives -limit and 2^31 gives 0. A
        // standard distribution class would not do, since its algorithm is left to each library.
        const double unit = double(m_random()) / 4294967296.0;
        return float((2.0 * unit - 1.0) * limit);
    }

private:
    std::mt19937 m_random;
};

// The mel filter bank of the published models (Slaney scale, 0 to 8 kHz, area-normalised) for a
// 400-point FFT at 16 kHz, so the engine's log-mel input has the usual shape.
std::vector<float> melFilters(int mels, int bins) {
    // Linear below 1000 Hz, logarithmic above. The branches meet at 15, as 1000 / (200 / 3) = 15;
    // 8000 Hz comes to about 45.25.
    const auto hzToMel = [](double hz) {
        const double linear = hz / (200.0 / 3.0);
        return hz < 1000.0 ? linear : 15.0 + std::log(hz / 1000.0) / (std::log(6.4) / 27.0);
    };
    const auto melToHz = [](double mel) {
        return mel < 15.0 ? mel * (200.0 / 3.0)
                          : 1000.0 * std::exp((std::log(6.4) / 27.0) * (mel - 15.0));
    };
    // Filter m spans edges m to m + 2 with its peak at m + 1, so neighbours overlap and two more
    // edges than filters are needed: 82 for 80 mels.
    std::vector<double> edges(std::size_t(mels) + 2);
    const double top = hzToMel(8000.0);
    for (std::size_t i = 0; i < edges.size(); ++i)
        edges[i] = melToHz(top * double(i) / double(mels + 1));
    std::vector<float> filters(std::size_t(mels) * std::size_t(bins), 0.0f);
    for (int m = 0; m < mels; ++m) {
        const double lower = edges[std::size_t(m)];
        const double centre = edges[std::size_t(m) + 1];
        const double upper = edges[std::size_t(m) + 2];
        // A triangle of this height over its width in Hz has area 1, so wide high filters do not
        // outweigh narrow low ones.
        const double norm = 2.0 / (upper - lower);
        for (int b = 0; b < bins; ++b) {
            // Dividing by bins - 1 puts the last bin at exactly 8000 Hz: with 201 bins the step is
            // 40 Hz. `bins` must be above 1.
            const double hz = 8000.0 * double(b) / double(bins - 1);
            const double rising = (hz - lower) / (centre - lower);
            const double falling = (upper - hz) / (upper - centre);
            // The lower of the two slopes is the triangle, 1 at the centre; outside the edges one
            // slope is negative and the weight becomes 0.
            const double weight = std::max(0.0, std::min(rising, falling));
            filters[std::size_t(m) * std::size_t(bins) + std::size_t(b)] = float(weight * norm);
        }
    }
    return filters;
}

// The text tokens: the 256 single bytes, words and word pieces with and without a leading
// space (among them " ", " -" and " '"), then made-up pieces up to `count`. All distinct.
std::vector<std::string> vocabulary(int count, const std::set<std::string>& leftOut) {
    std::vector<std::string> tokens;
    std::set<std::string> seen;
    const auto add = [&](const std::string& token) {
        // The order of the tests matters: `seen` takes a token just when it is really added. A
        // refused token uses up no id, so the ones after it move up and later pieces fill the
        // count.
        if (int(tokens.size()) < count && !leftOut.count(token) && seen.insert(token).second)
            tokens.push_back(token);
    };
    // With nothing left out, a token's id equals its byte, and the words below start at id 256.
    for (int byte = 0; byte < 256; ++byte)
        add(std::string(1, char(byte)));
    // Entries of one byte, such as "." and "-", are already there and are dropped by add(), unless
    // they were left out, which refuses them here too.
    for (const char* word : {" -", " '", " die", " der", " das", " und", " ein", " ist",
                             " Adresse", " Füge", " füge", " Nachricht", " schicke", " ab",
                             " Hallo", " Welt", " Brief", " heute", " morgen", "en", "er", "ch",
                             "st", "ung", ".", ",", "?", "!", " ,", " .", " \"", "'s", "-"}) {
        add(word);
    }
    static const char* const pieces[] = {"a", "e", "i", "o", "u", "ä", "ö", "ü", "b", "d",
                                         "f", "g", "h", "k", "l", "m", "n", "r", "s", "t",
                                         "w", "z", "sch", "ch"};
    constexpr std::size_t kPieces = sizeof pieces / sizeof pieces[0];
    // Counts in base 24 with the pieces as digits, lowest first; every third k gets a leading
    // space. k = 0 gives " e", k = 69 gives " ae" (24 is digit 0, then digit 1). The + 1 keeps the
    // digits from being empty. Repeats are refused by add(), and longer numbers keep bringing new
    // strings, so the loop ends.
    for (std::uint64_t k = 0; int(tokens.size()) < count; ++k) {
        std::string token = (k % 3 == 0) ? " " : "";
        for (std::uint64_t rest = k / 3 + 1; rest; rest /= kPieces)
            token += pieces[rest % kPieces];
        add(token);
    }
    return tokens;
}

// One entry of write()'s plan. `limit` bounds the random values of the `weights` and
// `tokenEmbedding` fills; the other fills ignore it.
struct Tensor {
    std::string name;
    std::vector<std::int64_t> shape;  // ggml order: the first dimension varies fastest
    ggml_type type;
    enum class Fill { weights, ones, zeros, tokenEmbedding, textPositions, hesitantNorm };
    Fill fill = Fill::weights;
    float limit = 0.0f;
};

// The tokens each decoder position points at (see write()).
std::vector<std::vector<std::int32_t>> positionTargets(std::int32_t vocabularySize,
                                                       std::int32_t textContext,
                                                       std::int32_t textTokens, bool hesitant,
                                                       std::uint32_t seed) {
    // From 51865 entries on, the vocabulary is multilingual and the special tokens sit one id
    // higher: end of text is 50257 instead of 50256.
    const bool multilingual = vocabularySize >= 51865;
    const std::int32_t endOfText = 50256 + (multilingual ? 1 : 0);
    const std::int32_t startOfTranscript = endOfText + 1;
    const std::int32_t languages = vocabularySize - 51765 - (multilingual ? 1 : 0);
    const std::int32_t firstTimestamp = 50363 + (multilingual ? 1 : 0) + (languages - 98);
    // Each target picks a row of the token embedding, so ids must stay below vocabularySize. For
    // 51865 entries the sum is 51865, one past the last row, and 51864 is taken.
    const std::int32_t lastTimestamp = std::min(firstTimestamp + 1500, vocabularySize - 1);
    constexpr std::int32_t kGerman = 2;  // whisper.cpp's language table: en, zh, de, ...
    constexpr std::int32_t kTextLength = 48;
    // A generator of its own, so drawing words does not shift the weights' random series.
    std::mt19937 random(seed + 1);
    // Words start after the single bytes; a vocabulary too small for that falls back to its last
    // token.
    const std::int32_t firstWord = std::min(256, textTokens - 1);
    // Stops before end of text, so a drawn word is never a special token.
    const std::int32_t words = std::min(textTokens, endOfText) - firstWord;
    const auto word = [&] {
        // The max avoids a remainder by zero when no word is in range.
        return firstWord + std::int32_t(random() % std::uint32_t(std::max(words, 1)));
    };
    const std::int32_t repeated = word();
    // End of text is the default, so decoding that runs past the script stops. The script has 48
    // words at positions 3 to 50 and a closing token at 51; from 52 on the default holds. A
    // textContext below 52 cuts the script short.
    std::vector<std::vector<std::int32_t>> targets(std::size_t(textContext), {endOfText});
    for (std::int32_t p = 0; p < textContext; ++p) {
        // The target at p is the token predicted after reading position p. Position 0 follows the
        // start token, so there a multilingual model names the language: 50258 + 1 + 2 = 50261,
        // German.
        std::vector<std::int32_t>& target = targets[std::size_t(p)];
        if (p == 0)
            target = {multilingual ? startOfTranscript + 1 + kGerman : endOfText};
        else if (p == 2)
            target = {firstTimestamp};
        else if (p >= 3 && p < 3 + kTextLength)
            target = {hesitant ? repeated : word()};
        else if (p == 3 + kTextLength)
            target = {lastTimestamp};
    }
    return targets;
}

// Each decoder position's embedding: a long vector along its target token's embedding row, so
// the residual stream is dominated by it and greedy decoding emits the targets one by one with
// high probability, whatever the random layers add (see write()).
void fillTextPositions(std::vector<float>& values, const std::vector<float>& tokenEmbedding,
                       const std::vector<std::vector<std::int32_t>>& targets, std::int64_t state,
                       Weights& weights) {
    // For a state of 512 this is about 271, or 12 per component on average, against noise of at
    // most 0.05 added below.
    const float length = 12.0f * std::sqrt(float(state));
    std::vector<double> direction(static_cast<std::size_t>(state));
    for (std::size_t p = 0; p < targets.size(); ++p) {
        std::fill(direction.begin(), direction.end(), 0.0);
        for (std::int32_t token : targets[p]) {
            // Relies on the embedding being stored row by row, `state` floats for each token.
            const float* row = tokenEmbedding.data() + std::size_t(token) * std::size_t(state);
            double norm = 0.0;
            for (std::int64_t i = 0; i < state; ++i)
                norm += double(row[i]) * double(row[i]);
            // The floor keeps an all-zero row from causing a division by zero.
            norm = std::sqrt(std::max(norm, 1e-12));
            for (std::int64_t i = 0; i < state; ++i)
                direction[std::size_t(i)] += double(row[i]) / norm;
        }
        double norm = 0.0;
        for (double component : direction)
            norm += component * component;
        const double scale = double(length) / std::sqrt(std::max(norm, 1e-12));
        // `values` must already hold targets.size() × state floats; write() sizes it from the
        // tensor's shape, whose second extent is textContext.
        float* out = values.data() + p * std::size_t(state);
        for (std::int64_t i = 0; i < state; ++i)
            out[i] = float(direction[std::size_t(i)] * scale) + weights.next(0.05f);
    }
}

}  // namespace

// The dimensions of Whisper's base model; fields not set here keep their defaults.
WhisperTestModel WhisperTestModel::baseSize() {
    WhisperTestModel model;
    model.audioState = 512;
    model.audioHeads = 8;
    model.audioLayers = 6;
    model.textState = 512;
    model.textHeads = 8;
    model.textLayers = 6;
    return model;
}

// False with `error` set on failure, when a partly written file may remain; `layout` is filled on
// success alone.
bool WhisperTestModel::write(const std::string& file, std::string* error, Layout* layout) const {
    // Checked before the file is opened, so refused dimensions leave an existing file as it was.
    if (audioState <= 0 || textState <= 0 || audioLayers < 0 || textLayers < 0 || mels <= 0 ||
        audioContext <= 0 || textContext <= 0 || vocabularySize < storedTokens ||
        (fileType != 0 && fileType != 1)) {
        return fail(error, "the dimensions must describe a model; damage goes in damagedHeader");
    }
    std::unique_ptr<std::FILE, FileCloser> handle(std::fopen(file.c_str(), "wb"));
    if (!handle)
        return fail(error, "cannot create " + file);
    Writer out(handle.get());
    // Swaps in a damaged value for the stored number alone. The data after it still follows the
    // real dimensions, so header and contents then disagree.
    const auto header = [this](HeaderField field, std::int64_t value) {
        const auto damaged = damagedHeader.find(field);
        return damaged == damagedHeader.end() ? value : damaged->second;
    };

    // The fields carry no names in the file; the reader knows them by position, so this order is
    // fixed.
    out.u32(header(HeaderField::magic, kMagic));
    out.i32(header(HeaderField::vocabularySize, vocabularySize));
    out.i32(header(HeaderField::audioContext, audioContext));
    out.i32(header(HeaderField::audioState, audioState));
    out.i32(header(HeaderField::audioHeads, audioHeads));
    out.i32(header(HeaderField::audioLayers, audioLayers));
    out.i32(header(HeaderField::textContext, textContext));
    out.i32(header(HeaderField::textState, textState));
    out.i32(header(HeaderField::textHeads, textHeads));
    out.i32(header(HeaderField::textLayers, textLayers));
    out.i32(header(HeaderField::mels, mels));
    out.i32(header(HeaderField::fileType, fileType));

    Layout sections;
    constexpr int kBins = 201;  // 1 + 400 / 2
    sections.melFilters = out.offset();
    out.i32(header(HeaderField::filterMels, mels));
    out.i32(header(HeaderField::filterBins, kBins));
    const std::vector<float> filters = melFilters(mels, kBins);
    out.bytes(filters.data(), filters.size() * sizeof(float));

    sections.vocabulary = out.offset();
    const std::vector<std::string> tokens = vocabulary(storedTokens, leftOutTokens);
    out.i32(header(HeaderField::storedTokens, std::int64_t(tokens.size())));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Just the first token's length can be damaged; its real bytes follow either way.
        out.u32(i == 0 ? header(HeaderField::firstTokenLength, std::int64_t(tokens[i].size()))
                       : std::int64_t(tokens[i].size()));
        out.bytes(tokens[i].data(), tokens[i].size());
    }

    // The tensors whisper.cpp looks up, with the types and shapes its loader expects.
    sections.tensors = out.offset();
    // The file type decides the weight matrices and convolution kernels; biases, norms and
    // positional embeddings stay 32-bit.
    const ggml_type matrix = fileType == 1 ? GGML_TYPE_F16 : GGML_TYPE_F32;
    // Uniform values in [-l, l] have variance l² / 3, so this limit gives 1 / fanIn and a layer's
    // output keeps about the scale of its input. For 512 inputs it is about 0.077.
    const auto spread = [](std::int64_t fanIn) { return std::sqrt(3.0f / float(fanIn)); };
    std::vector<Tensor> plan;
    const auto vec = [&plan](const std::string& name, std::int64_t n, Tensor::Fill fill) {
        plan.push_back({name, {n}, GGML_TYPE_F32, fill, 0.0f});
    };
    const auto mat = [&](const std::string& name, std::int64_t in, std::int64_t outputs) {
        plan.push_back({name, {in, outputs}, matrix, Tensor::Fill::weights, spread(in)});
    };
    // One transformer block with state `s`; `cross` adds the decoder's attention to the encoder
    // output. The key matrix has no bias, unlike query, value and out.
    const auto block = [&](const std::string& prefix, std::int64_t s, bool cross) {
        vec(prefix + "mlp_ln.weight", s, Tensor::Fill::ones);
        vec(prefix + "mlp_ln.bias", s, Tensor::Fill::zeros);
        mat(prefix + "mlp.0.weight", s, 4 * s);
        vec(prefix + "mlp.0.bias", 4 * s, Tensor::Fill::zeros);
        mat(prefix + "mlp.2.weight", 4 * s, s);
        vec(prefix + "mlp.2.bias", s, Tensor::Fill::zeros);
        for (const std::string& attention : cross ? std::vector<std::string>{"attn", "cross_attn"}
                                                 : std::vector<std::string>{"attn"}) {
            vec(prefix + attention + "_ln.weight", s, Tensor::Fill::ones);
            vec(prefix + attention + "_ln.bias", s, Tensor::Fill::zeros);
            mat(prefix + attention + ".query.weight", s, s);
            vec(prefix + attention + ".query.bias", s, Tensor::Fill::zeros);
            mat(prefix + attention + ".key.weight", s, s);
            mat(prefix + attention + ".value.weight", s, s);
            vec(prefix + attention + ".value.bias", s, Tensor::Fill::zeros);
            mat(prefix + attention + ".out.weight", s, s);
            vec(prefix + attention + ".out.bias", s, Tensor::Fill::zeros);
        }
    };
    const std::int64_t a = audioState;
    const std::int64_t t = textState;
    plan.push_back({"encoder.positional_embedding", {a, audioContext}, GGML_TYPE_F32,
                    Tensor::Fill::weights, 0.5f});
    plan.push_back({"encoder.conv1.weight", {3, mels, a}, matrix, Tensor::Fill::weights,
                    spread(3 * std::int64_t(mels))});
    // Two dimensions, not one: the leading 1 lets the bias spread over the time axis of the
    // convolution's output.
    plan.push_back({"encoder.conv1.bias", {1, a}, GGML_TYPE_F32, Tensor::Fill::zeros});
    plan.push_back({"encoder.conv2.weight", {3, a, a}, matrix, Tensor::Fill::weights,
                    spread(3 * a)});
    plan.push_back({"encoder.conv2.bias", {1, a}, GGML_TYPE_F32, Tensor::Fill::zeros});
    vec("encoder.ln_post.weight", a, Tensor::Fill::ones);
    vec("encoder.ln_post.bias", a, Tensor::Fill::zeros);
    for (int layer = 0; layer < audioLayers; ++layer)
        block("encoder.blocks." + std::to_string(layer) + ".", a, false);
    // This limit gives each component a variance of 100 / t, so a token's row is about 10 long
    // whatever the state size.
    plan.push_back({"decoder.token_embedding.weight", {t, vocabularySize}, matrix,
                    Tensor::Fill::tokenEmbedding, 10.0f * std::sqrt(3.0f / float(t))});
    plan.push_back({"decoder.positional_embedding", {t, textContext}, GGML_TYPE_F32,
                    Tensor::Fill::textPositions, 0.0f});
    // A hesitant model's final norm shrinks every logit: its chosen token's comes to about 15,
    // the others' spread around 0, so sampling at the highest temperature now and then picks
    // another token (see fillTextPositions()).
    plan.push_back({"decoder.ln.weight", {t}, GGML_TYPE_F32,
                    hesitant ? Tensor::Fill::hesitantNorm : Tensor::Fill::ones, 0.0f});
    vec("decoder.ln.bias", t, Tensor::Fill::zeros);
    for (int layer = 0; layer < textLayers; ++layer)
        block("decoder.blocks." + std::to_string(layer) + ".", t, true);

    // One generator serves the tensors in plan order; adding, moving or resizing a random one
    // changes the values of those after it.
    Weights weights(seed);
    const std::vector<std::vector<std::int32_t>> targets =
        positionTargets(vocabularySize, textContext, storedTokens, hesitant, seed);
    std::vector<float> tokenEmbedding;
    std::vector<float> values;
    std::vector<ggml_fp16_t> halves;
    for (const Tensor& tensor : plan) {
        // Each record is dimension count, name length, type, extents, name, data; the name comes
        // after the extents although its length comes before them.
        out.i32(std::int64_t(tensor.shape.size()));
        out.i32(std::int64_t(tensor.name.size()));
        out.i32(tensor.type);
        std::int64_t count = 1;
        for (std::int64_t extent : tensor.shape) {
            out.i32(extent);
            count *= extent;
        }
        out.bytes(tensor.name.data(), tensor.name.size());
        // The buffer is reused and may hold the previous tensor's values; the fills below
        // overwrite every element.
        values.resize(std::size_t(count));
        if (tensor.fill == Tensor::Fill::textPositions) {
            fillTextPositions(values, tokenEmbedding, targets, t, weights);
        } else {
            // A normalised state of length √t along a row about 10 long gives a logit near 10·√t,
            // about 226 for t = 512. The scale there is about 0.07, which brings it to roughly 15.
            const float hesitantScale = 15.0f / (9.5f * std::sqrt(float(t)));
            for (float& value : values) {
                value = tensor.fill == Tensor::Fill::hesitantNorm ? hesitantScale
                        : tensor.fill == Tensor::Fill::ones       ? 1.0f
                        : tensor.fill == Tensor::Fill::zeros ? 0.0f
                                                             : weights.next(tensor.limit);
            }
        }
        // Kept before the conversion to 16 bits, for the positional embedding later in the plan.
        if (tensor.fill == Tensor::Fill::tokenEmbedding)
            tokenEmbedding = values;
        if (tensor.type == GGML_TYPE_F16) {
            halves.resize(values.size());
            ggml_fp32_to_fp16_row(values.data(), halves.data(), count);
            out.bytes(halves.data(), halves.size() * sizeof(ggml_fp16_t));
        } else {
            out.bytes(values.data(), values.size() * sizeof(float));
        }
    }
    sections.end = out.offset();
    // Buffered data may fail to reach the disk only at the flush, so both checks are needed.
    if (out.failed() || std::fflush(handle.get()) != 0)
        return fail(error, "cannot write " + file);
    // Closes the file before it is cut by its path.
    handle.reset();

    // Negative keeps the whole file and 0 empties it; a size beyond the end would lengthen it with
    // zeros.
    if (truncatedTo >= 0) {
        std::error_code failure;
        std::filesystem::resize_file(file, std::uintmax_t(truncatedTo), failure);
        if (failure)
            return fail(error, "cannot cut " + file + ": " + failure.message());
    }
    // The offsets describe the file before any cut, so `end` can lie past its actual size.
    if (layout)
        *layout = sections;
    return true;
}
