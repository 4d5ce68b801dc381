#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The layout of a whisper.cpp model file (the ggml format), read and checked before whisper.cpp
// is given the file. whisper.cpp trusts its input: a header value out of range makes it read out
// of bounds or abort the program (an unknown file type, a vocabulary without " ", " -" or " '",
// mel filters of another size), and a file that ends after its vocabulary loads as a model with
// no weights at all. Everything whisper.cpp would act on is checked here: the magic, every
// hyper-parameter, the mel filters, every vocabulary entry and every tensor record up to the
// last byte of the file. Tensor data is skipped, not read.
struct WhisperModelHeader {
    // The hyper-parameters in file order.
    std::int32_t vocabularySize = 0;
    std::int32_t audioContext = 0;
    std::int32_t audioState = 0;
    std::int32_t audioHeads = 0;
    std::int32_t audioLayers = 0;
    std::int32_t textContext = 0;
    std::int32_t textState = 0;
    std::int32_t textHeads = 0;
    std::int32_t textLayers = 0;
    std::int32_t melBands = 0;
    // The weight type, with the quantisation version in its thousands.
    std::int32_t fileType = 0;
    // Vocabulary entries stored in the file (whisper.cpp adds the rest of `vocabularySize`).
    std::int32_t storedTokens = 0;
    int tensors = 0;

    // The file's header, or nothing with `problem` saying (in English, for the diagnostics) what
    // is wrong. Blocks while it reads: about 1 MB of vocabulary plus one record per tensor.
    static std::optional<WhisperModelHeader> read(const QString& file, QString* problem);
};
