/*
 * Builds a qwen2 model file in three stages. It copies the tokenizer keys of a vocabulary file
 * into a new GGUF context, adds the qwen2 hyperparameters, and then lists the tensors in a plan.
 * That plan sizes one ggml memory pool and drives the loop that fills each tensor with seeded
 * random weights. The GGUF context refers to tensor data inside the pool, so the pool has to live
 * until the file is written.
 */
#include "GgufTestModel.h"

#include <ggml.h>
#include <gguf.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Lets the early returns in write() free the context they leave behind.
struct GgufDeleter {
    void operator()(gguf_context* context) const { gguf_free(context); }
};
// Freeing this context also releases the tensors and their data, which lie in its pool.
struct GgmlDeleter {
    void operator()(ggml_context* context) const { ggml_free(context); }
};

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// text.
bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool GgufTestModel::write(const std::string& file, std::string* error) const {
    // With no_alloc set and no ggml context to fill, just the metadata is read, which is all the
    // tokenizer copy needs.
    gguf_init_params readParameters{/*no_alloc=*/true, /*ctx=*/nullptr};
    std::unique_ptr<gguf_context, GgufDeleter> vocabulary(
        gguf_init_from_file(vocabularyFile.c_str(), readParameters));
    if (!vocabulary)
        return fail(error, "cannot read " + vocabularyFile);
    // The lookup gives a negative index when the key is absent.
    const int64_t tokensKey = gguf_find_key(vocabulary.get(), "tokenizer.ggml.tokens");
    if (tokensKey < 0)
        return fail(error, vocabularyFile + " has no tokens");
    // Row count of the embedding and output matrices, so it has to equal the length of the token
    // list written below: 1000 tokens in the file and 2 added ones give 1002.
    const auto vocabularySize = static_cast<int64_t>(gguf_get_arr_n(vocabulary.get(), tokensKey) +
                                                     addedTokens.size());

    std::unique_ptr<gguf_context, GgufDeleter> out(gguf_init_empty());
    // Tokenizer keys only; the architecture is ours.
    for (int64_t key = 0; key < gguf_get_n_kv(vocabulary.get()); ++key) {
        const std::string name = gguf_get_key(vocabulary.get(), key);
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test.
        if (name.rfind("tokenizer.", 0) != 0)
            continue;
        const gguf_type type = gguf_get_kv_type(vocabulary.get(), key);
        if (type == GGUF_TYPE_STRING) {
            gguf_set_val_str(out.get(), name.c_str(), gguf_get_val_str(vocabulary.get(), key));
        } else if (type == GGUF_TYPE_ARRAY) {
            const gguf_type elementType = gguf_get_arr_type(vocabulary.get(), key);
            const size_t count = gguf_get_arr_n(vocabulary.get(), key);
            if (elementType == GGUF_TYPE_STRING) {
                // Borrowed pointers into the vocabulary context and `addedTokens`;
                // gguf_set_arr_str copies the strings.
                std::vector<const char*> strings(count);
                for (size_t i = 0; i < count; ++i)
                    strings[i] = gguf_get_arr_str(vocabulary.get(), key, i);
                // Appended at the end, so existing token ids stay as they are. The type and score
                // arrays below grow by the same number, because the three are parallel and indexed
                // by token id.
                if (name == "tokenizer.ggml.tokens")
                    for (const std::string& added : addedTokens)
                        strings.push_back(added.c_str());
                gguf_set_arr_str(out.get(), name.c_str(), strings.data(), strings.size());
            } else if (name == "tokenizer.ggml.token_type" && elementType == GGUF_TYPE_INT32) {
                const auto* types = static_cast<const int32_t*>(gguf_get_arr_data(vocabulary.get(), key));
                std::vector<int32_t> extended(types, types + count);
                extended.insert(extended.end(), addedTokens.size(), 4 /* user-defined */);
                gguf_set_arr_data(out.get(), name.c_str(), elementType, extended.data(),
                                  extended.size());
            } else if (name == "tokenizer.ggml.scores" && elementType == GGUF_TYPE_FLOAT32) {
                const auto* scores = static_cast<const float*>(gguf_get_arr_data(vocabulary.get(), key));
                std::vector<float> extended(scores, scores + count);
                extended.insert(extended.end(), addedTokens.size(), 0.0f);
                gguf_set_arr_data(out.get(), name.c_str(), elementType, extended.data(),
                                  extended.size());
            } else {
                gguf_set_arr_data(out.get(), name.c_str(), elementType,
                                  gguf_get_arr_data(vocabulary.get(), key), count);
            }
        } else if (type == GGUF_TYPE_UINT32) {
            gguf_set_val_u32(out.get(), name.c_str(), gguf_get_val_u32(vocabulary.get(), key));
        } else if (type == GGUF_TYPE_INT32) {
            gguf_set_val_i32(out.get(), name.c_str(), gguf_get_val_i32(vocabulary.get(), key));
        } else if (type == GGUF_TYPE_BOOL) {
            gguf_set_val_bool(out.get(), name.c_str(), gguf_get_val_bool(vocabulary.get(), key));
        } else if (type == GGUF_TYPE_FLOAT32) {
            gguf_set_val_f32(out.get(), name.c_str(), gguf_get_val_f32(vocabulary.get(), key));
        }
    }
    // The architecture name is also the prefix under which a loader looks up the hyperparameters,
    // so the "qwen2." keys below must match it.
    gguf_set_val_str(out.get(), "general.architecture", "qwen2");
    gguf_set_val_str(out.get(), "general.name", "Tavrin test model");
    gguf_set_val_u32(out.get(), "qwen2.context_length", static_cast<uint32_t>(contextLength));
    gguf_set_val_u32(out.get(), "qwen2.embedding_length", static_cast<uint32_t>(embedding));
    gguf_set_val_u32(out.get(), "qwen2.block_count", static_cast<uint32_t>(layers));
    gguf_set_val_u32(out.get(), "qwen2.feed_forward_length", static_cast<uint32_t>(feedForward));
    gguf_set_val_u32(out.get(), "qwen2.attention.head_count", static_cast<uint32_t>(heads));
    gguf_set_val_u32(out.get(), "qwen2.attention.head_count_kv", static_cast<uint32_t>(kvHeads));
    gguf_set_val_f32(out.get(), "qwen2.attention.layer_norm_rms_epsilon", 1e-6f);
    gguf_set_val_f32(out.get(), "qwen2.rope.freq_base", 1000000.0f);

    // Width of the key and value projections: head width times the number of key/value heads. The
    // defaults give 64 / 4 * 2 = 32. Dividing first means `embedding` should be a multiple of
    // `heads`.
    const int64_t kvEmbedding = static_cast<int64_t>(embedding) / heads * kvHeads;
    // Block sizes limit the row lengths: Q4_K and Q6_K pack 256 values to a block, Q8_0 packs 32,
    // so `embedding` must be a multiple of 32 even when not quantised.
    const ggml_type matrixType = quantised ? GGML_TYPE_Q4_K : GGML_TYPE_F32;
    const ggml_type embeddingType = quantised ? GGML_TYPE_Q4_K : GGML_TYPE_Q8_0;
    const ggml_type outputType = quantised ? GGML_TYPE_Q6_K : GGML_TYPE_Q8_0;

    // `columns` is the contiguous row length and a matrix's input width; `rows` is its output
    // width.
    struct Planned {
        std::string name;
        ggml_type type;
        int64_t columns;  // ne0
        int64_t rows;     // ne1 (1 for vectors)
        bool norm;
        // Standard deviation of the weights; the output's is larger so that, as in a trained
        // model, a few tokens take most of the probability.
        float spread = 0.08f;
    };
    // After the output norm the squares of the hidden values average about 1, so a logit spreads
    // by the weight spread times sqrt(embedding). Dividing by that root keeps it near 6 at any
    // width: with 64, weights of 0.75 times 8.
    std::vector<Planned> plan{
        {"token_embd.weight", embeddingType, embedding, vocabularySize, false},
        {"output_norm.weight", GGML_TYPE_F32, embedding, 1, true},
        {"output.weight", outputType, embedding, vocabularySize, false,
         6.0f / std::sqrt(static_cast<float>(embedding))},
    };
    for (int layer = 0; layer < layers; ++layer) {
        const std::string prefix = "blk." + std::to_string(layer) + ".";
        plan.push_back({prefix + "attn_norm.weight", GGML_TYPE_F32, embedding, 1, true});
        plan.push_back({prefix + "attn_q.weight", matrixType, embedding, embedding, false});
        plan.push_back({prefix + "attn_k.weight", matrixType, embedding, kvEmbedding, false});
        plan.push_back({prefix + "attn_v.weight", matrixType, embedding, kvEmbedding, false});
        plan.push_back({prefix + "attn_output.weight", matrixType, embedding, embedding, false});
        plan.push_back({prefix + "ffn_norm.weight", GGML_TYPE_F32, embedding, 1, true});
        plan.push_back({prefix + "ffn_gate.weight", matrixType, embedding, feedForward, false});
        plan.push_back({prefix + "ffn_down.weight", matrixType, feedForward, embedding, false});
        plan.push_back({prefix + "ffn_up.weight", matrixType, embedding, feedForward, false});
    }

    // The pool cannot grow after ggml_init, so it is summed up front: data, tensor header and 64
    // bytes for alignment padding per tensor.
    size_t bytes = 0;
    for (const Planned& tensor : plan)
        bytes += ggml_row_size(tensor.type, tensor.columns) * static_cast<size_t>(tensor.rows) +
                 ggml_tensor_overhead() + 64;
    ggml_init_params parameters{bytes, nullptr, /*no_alloc=*/false};
    std::unique_ptr<ggml_context, GgmlDeleter> tensors(ggml_init(parameters));
    if (!tensors)
        return fail(error, "out of memory");

    // One generator serves the whole plan in order, so inserting or reordering tensors changes the
    // weights that follow for the same seed. Norm tensors draw nothing from it.
    std::mt19937 random(seed);
    std::normal_distribution<float> weight(0.0f, 1.0f);
    std::vector<float> row;
    for (const Planned& planned : plan) {
        ggml_tensor* tensor =
            planned.rows == 1
                ? ggml_new_tensor_1d(tensors.get(), planned.type, planned.columns)
                : ggml_new_tensor_2d(tensors.get(), planned.type, planned.columns, planned.rows);
        ggml_set_name(tensor, planned.name.c_str());
        row.resize(static_cast<size_t>(planned.columns));
        char* data = static_cast<char*>(tensor->data);
        const size_t rowBytes = ggml_row_size(planned.type, planned.columns);
        for (int64_t r = 0; r < planned.rows; ++r) {
            for (float& value : row)
                value = planned.norm ? 1.0f : planned.spread * weight(random);
            // The destination already points at row r, hence start 0 and one row; no importance
            // matrix is passed.
            if (planned.type == GGML_TYPE_F32)
                std::copy(row.begin(), row.end(), reinterpret_cast<float*>(data + r * rowBytes));
            else
                ggml_quantize_chunk(planned.type, row.data(), data + r * rowBytes, 0, 1,
                                    planned.columns, nullptr);
        }
        // Records the name, shape and data pointer without copying the weights, so the name must
        // be set beforehand.
        gguf_add_tensor(out.get(), tensor);
    }
    if (!gguf_write_to_file(out.get(), file.c_str(), /*only_meta=*/false))
        return fail(error, "cannot write " + file);
    return true;
}
