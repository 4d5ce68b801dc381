#pragma once

#include <llama.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A llama.cpp sampler for top-p: the candidates get the probabilities of a softmax over all of
// them, and only the most probable ones whose probabilities first add up to at least `p` (at
// least one) are kept, most probable first, marked sorted. The same rule as llama.cpp's own
// top-p sampler, which sorts the whole vocabulary whenever the 256 most probable tokens do not
// reach `p`; this one selects the most probable tokens by their mass and sorts only those, by
// a radix sort when they are many (a flat distribution keeps most of the vocabulary), so no
// token waits for a comparison sort of the whole vocabulary.
// Equal logits are ordered by token id, so the result is one order, not one of several.
llama_sampler* makeTopP(float p);

// The step itself, on `candidates` in place. Does nothing for `p` of 1 or more or for no
// candidates.
void applyTopP(llama_token_data_array& candidates, float p, std::size_t minKeep = 1);

// Working memory of the step's sort, kept from token to token so that no token waits for it
// to be allocated and paged in.
struct TopPScratch {
    std::vector<llama_token_data> candidates;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> movedKeys;
};

// The same with working memory of the caller's.
void applyTopP(llama_token_data_array& candidates, float p, std::size_t minKeep,
               TopPScratch& scratch);

// Whether `a` comes before `b` in the order the step keeps: the higher logit first, equal
// logits by token id, a NaN as the lowest.
bool precedes(const llama_token_data& a, const llama_token_data& b);
