/*
 * Opens a model's metadata with gguf and returns the first reason to refuse the file, or nothing
 * when every check passes. Each checked key goes through valueOf, which brings scalars and arrays
 * into one Value, so the checks only compare its fields. The token list comes before the token
 * types and scores because its count is what theirs must equal. The closing duplicate scan reads
 * the tokens as texts and relies on the earlier type check for that.
 */
#include "GgufModelCheck.h"

#include <QFile>

#include <gguf.h>

#include <memory>
#include <string>
#include <unordered_set>

namespace {

struct GgufDeleter {
    void operator()(gguf_context* context) const { gguf_free(context); }
};

// The type of `key`'s value (its element type for an array, with `count` set), or none.
struct Value {
    bool found = false;
    bool array = false;
    gguf_type type = GGUF_TYPE_COUNT;
    std::size_t count = 0;
};

Value valueOf(const gguf_context* context, const char* key) {
    const int64_t id = gguf_find_key(context, key);
    if (id < 0)
        return {};
    // A scalar counts as one value; only the array flag tells it from an array of one element.
    Value value{true, false, gguf_get_kv_type(context, id), 1};
    // gguf's array getters accept only array keys, so they must stay behind this test.
    if (value.type == GGUF_TYPE_ARRAY) {
        value.array = true;
        value.type = gguf_get_arr_type(context, id);
        value.count = gguf_get_arr_n(context, id);
    }
    return value;
}

}  // namespace

std::optional<QString> GgufModelCheck::problem(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    const gguf_init_params parameters{/*no_alloc=*/true, /*ctx=*/nullptr};
    // The deleter frees the context on every early return below.
    const std::unique_ptr<gguf_context, GgufDeleter> context(
        gguf_init_from_file(path.constData(), parameters));
    if (!context)
        return QStringLiteral("header, metadata or tensor table unreadable");

    const Value architecture = valueOf(context.get(), "general.architecture");
    if (!architecture.found || architecture.array || architecture.type != GGUF_TYPE_STRING)
        return QStringLiteral("no architecture");

    const Value tokens = valueOf(context.get(), "tokenizer.ggml.tokens");
    // The upper bound keeps every token id within a signed 32-bit integer, and an empty list is
    // refused like a missing one.
    if (!tokens.found || !tokens.array || tokens.type != GGUF_TYPE_STRING || tokens.count == 0 ||
        tokens.count > std::size_t(INT32_MAX))
        return QStringLiteral("no token list");
    const Value types = valueOf(context.get(), "tokenizer.ggml.token_type");
    // The key may be absent, but when present it needs one entry per token: 100 tokens with 99
    // types are refused.
    if (types.found && (!types.array || types.type != GGUF_TYPE_INT32 || types.count != tokens.count))
        return QStringLiteral("token types do not match the token list");
    const Value scores = valueOf(context.get(), "tokenizer.ggml.scores");
    if (scores.found && (!scores.array ||
                         (scores.type != GGUF_TYPE_FLOAT32 && scores.type != GGUF_TYPE_INT32) ||
                         scores.count != tokens.count))
        return QStringLiteral("scores do not match the token list");
    const Value merges = valueOf(context.get(), "tokenizer.ggml.merges");
    if (merges.found && (!merges.array || merges.type != GGUF_TYPE_STRING))
        return QStringLiteral("merges are not a list of texts");

    // llama.cpp maps every text to its id and asserts that no two ids share one; an empty text
    // stands for "[EMPTY_<id>]" there.
    const int64_t tokensKey = gguf_find_key(context.get(), "tokenizer.ggml.tokens");
    std::unordered_set<std::string> seen;
    seen.reserve(tokens.count);
    for (std::size_t id = 0; id < tokens.count; ++id) {
        std::string text = gguf_get_arr_str(context.get(), tokensKey, id);
        // An empty text at id 7 becomes "[EMPTY_7]" and so collides with a token literally spelled
        // that way.
        if (text.empty())
            text = "[EMPTY_" + std::to_string(id) + "]";
        if (!seen.insert(std::move(text)).second)
            return QStringLiteral("token %1 appears twice in the token list").arg(id);
    }
    return std::nullopt;
}
