#pragma once

// The bytes of a small whisper.cpp model file laid out value by value, so a test can damage one
// value at a time. Not a model that transcribes: its one tensor is none whisper.cpp knows.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>

struct WhisperModelFileBytes {
    struct Tensor {
        std::int32_t dimensions = 1;
        QByteArray name = "probe.weight";
        std::int32_t type = 0;  // F32
        QList<std::int32_t> extents = {8};
        // Data bytes written; -1: as many as the extents and type ask (F32 only).
        qint64 dataBytes = -1;
    };

    std::uint32_t magic = 0x67676d6c;
    std::int32_t vocabularySize = 51865;
    std::int32_t audioContext = 1500;
    std::int32_t audioState = 64;
    std::int32_t audioHeads = 2;
    std::int32_t audioLayers = 1;
    std::int32_t textContext = 448;
    std::int32_t textState = 64;
    std::int32_t textHeads = 2;
    std::int32_t textLayers = 1;
    std::int32_t melBands = 80;
    std::int32_t fileType = 1;
    std::int32_t filterBands = 80;
    std::int32_t filterBins = 201;
    QList<QByteArray> tokens = {"!", " ", " -", " '", "a", " Hallo"};
    // Overrides the stored count of vocabulary entries when set.
    std::int32_t storedTokens = -1;
    QList<Tensor> tensors = {Tensor{}};

    QByteArray bytes() const {
        QByteArray out;
        const auto put = [&out](auto value) {
            out.append(reinterpret_cast<const char*>(&value), sizeof(value));
        };
        put(magic);
        for (std::int32_t value : {vocabularySize, audioContext, audioState, audioHeads,
                                   audioLayers, textContext, textState, textHeads, textLayers,
                                   melBands, fileType})
            put(value);
        put(filterBands);
        put(filterBins);
        if (filterBands > 0 && filterBins > 0)
            out.append(QByteArray(qsizetype(filterBands) * filterBins * 4, '\0'));
        put(storedTokens >= 0 ? storedTokens : std::int32_t(tokens.size()));
        for (const QByteArray& token : tokens) {
            put(std::uint32_t(token.size()));
            out.append(token);
        }
        for (const Tensor& tensor : tensors) {
            put(tensor.dimensions);
            put(std::int32_t(tensor.name.size()));
            put(tensor.type);
            qint64 elements = 1;
            for (std::int32_t extent : tensor.extents) {
                put(extent);
                elements *= extent;
            }
            out.append(tensor.name);
            out.append(QByteArray(qsizetype(tensor.dataBytes >= 0 ? tensor.dataBytes : elements * 4),
                                  '\0'));
        }
        return out;
    }
};
