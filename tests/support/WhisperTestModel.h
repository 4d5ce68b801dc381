#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// A multilingual Whisper model with random weights, written in the ggml file format whisper.cpp
// loads (magic, dimensions, mel filters, vocabulary, named tensors), for tests and benchmarks of
// the speech engine. Its transcripts mean nothing; for one file, seed and recording they are
// always the same.
//
// Uniformly random weights make whisper.cpp's decoder wander: no token is likely, every
// temperature of the fallback fails, and a few seconds of audio take minutes. So the decoder's
// position embeddings point at chosen tokens, the way a trained model is confident: German
// detected, a start timestamp, 48 word pieces, the window's end timestamp, end of text. Every
// window then costs what a real one does (one encoder pass and a few dozen decoder steps), and
// the text differs with the seed only.
//
// The default dimensions give a file of about 8 MB, most of it the token embedding: whisper.cpp
// ties the special tokens (end of text, languages, task, timestamps) to the vocabulary size, so
// a multilingual model always has 51,865 rows there.
struct WhisperTestModel {
    // The values of the file's header, in the order they are stored.
    enum class HeaderField {
        magic,
        vocabularySize,
        audioContext,
        audioState,
        audioHeads,
        audioLayers,
        textContext,
        textState,
        textHeads,
        textLayers,
        mels,
        fileType,
        // The mel filter table's own two dimensions.
        filterMels,
        filterBins,
        // How many tokens the vocabulary section says it holds, and the byte length of its first.
        storedTokens,
        firstTokenLength,
    };

    // Where the sections begin in a written file, in bytes; `end` is the size of the whole file.
    struct Layout {
        std::int64_t melFilters = 0;
        std::int64_t vocabulary = 0;
        std::int64_t tensors = 0;
        std::int64_t end = 0;
    };

    static constexpr std::uint32_t kMagic = 0x67676d6c;  // "ggml"

    // Multilingual with 99 languages, as every model of the catalogue.
    std::int32_t vocabularySize = 51865;
    std::int32_t audioContext = 1500;
    std::int32_t audioState = 64;
    std::int32_t audioHeads = 2;
    std::int32_t audioLayers = 2;
    std::int32_t textContext = 448;
    std::int32_t textState = 64;
    std::int32_t textHeads = 2;
    // Not 2: whisper.cpp takes a two-layer decoder for a distilled model and drops timestamps.
    std::int32_t textLayers = 3;
    std::int32_t mels = 80;
    // 1: matrices in 16-bit floats, as the published files; 0: all in 32-bit floats.
    std::int32_t fileType = 1;
    // The text tokens stored in the file (ids 0 to storedTokens - 1); whisper.cpp names the
    // special tokens above them itself, as it does for the published files.
    std::int32_t storedTokens = 50257;
    // Tokens left out of the vocabulary; whisper.cpp's decoder looks up " ", " -" and " '".
    std::set<std::string> leftOutTokens;
    // Header values written in place of the true ones; the sections after the header still follow
    // the true dimensions, so the file is damaged exactly there.
    std::map<HeaderField, std::int64_t> damagedHeader;
    // When zero or more, the file is cut to this many bytes.
    std::int64_t truncatedTo = -1;
    // The decoder says one word piece over and over, and is not quite sure of it: whisper.cpp's
    // repetition check fails the decoding at every temperature, so the transcript is the first
    // of five candidates sampled at the highest one, and rests on the sampler's random state.
    bool hesitant = false;
    std::uint32_t seed = 1;

    // The dimensions of whisper.cpp's "base" model (74M weights, about 150 MB in 16-bit floats).
    static WhisperTestModel baseSize();

    // Writes the model to `file`; false with `error` set when that fails.
    bool write(const std::string& file, std::string* error = nullptr, Layout* layout = nullptr) const;
};
