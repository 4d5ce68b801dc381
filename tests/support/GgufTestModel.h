#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A qwen2-style language model with random weights and a real tokenizer, written as GGUF with
// ggml's own writer, for tests and benchmarks of the local runtime. Its answers mean nothing;
// for one file, seed and prompt they are always the same.
struct GgufTestModel {
    // The tokenizer (every "tokenizer.*" key) comes from this vocabulary-only GGUF.
    std::string vocabularyFile;
    int embedding = 64;
    int layers = 2;
    int heads = 4;
    int kvHeads = 2;
    int feedForward = 128;
    int contextLength = 4096;
    // Quantised like a Q4_K_M file (Q4_K matrices, Q6_K output) instead of small exact types;
    // needs `embedding` and `feedForward` to be multiples of 256.
    bool quantised = false;
    // Tokens added to the vocabulary as user-defined tokens (how a model's own tags such as
    // "<think>" are stored).
    std::vector<std::string> addedTokens;
    std::uint32_t seed = 1;

    // Writes the model to `file`; false with `error` set when that fails.
    bool write(const std::string& file, std::string* error = nullptr) const;
};
