#pragma once

#include <QString>

#include <optional>

// Reads the structure of a GGUF model file that llama.cpp trusts without checking, and would
// stop the process over instead of failing: the header, the metadata and the tensor table as
// gguf's own bounded parser reads them (no tensor data), and the token list (a list of texts
// without duplicates, with as many token types and scores as tokens). Runs before any file is
// handed to llama.cpp; touches nothing but the file, reads at most its metadata.
class GgufModelCheck {
public:
    // Why `file` must not be loaded, as a diagnostic in English; none when its structure holds.
    static std::optional<QString> problem(const QString& file);
};
