#pragma once

#include <llama.h>

#include <cstdint>
#include <vector>

// A llama.cpp sampler for the end of the runtime's chain in one step: top-p as `makeTopP` keeps
// it, then the temperature, then a draw from a generator seeded with `seed`, one number from
// the generator per token as llama.cpp's dist sampler takes it. For top-p below 1 the
// candidates are not put in order: `drawFromTopP` finds the last kept and the drawn candidate
// as weighted selections. Only `selected` is meaningful afterwards, not the candidates' order,
// logits or probabilities. Up to `threads` threads add up the weights of a large vocabulary.
llama_sampler* makeDraw(float p, float temperature, std::uint32_t seed, int threads = 1);

// Working memory of `drawFromTopP`, kept from token to token.
struct DrawScratch {
    std::vector<double> topPMass;
    std::vector<double> drawMass;
    std::vector<std::uint16_t> rangeOf;
    std::vector<const llama_token_data*> inCutRange;
    std::vector<const llama_token_data*> inDrawRange;
    std::vector<const llama_token_data*> found;
};

struct TopPDraw {
    const llama_token_data* lastKept;
    const llama_token_data* drawn;
};

// Top-p below 1, a temperature above 0 and a draw at `share` (in [0, 1)) of the kept mass, on
// at least one candidate, which stay as they are. In the order top-p keeps (the higher logit
// first, equal logits by token id, a NaN as the lowest) the kept are the fewest first ones whose
// softmax probabilities add up to at least `p`, and the drawn is the first kept one whose
// running weight reaches `share` of the kept weight, the weights being the exponentials
// llama.cpp's temperature and dist samplers take. Neither is found by ordering the candidates:
// the weights are added up over ranges of logits, and only the candidates of the range where a
// sum is reached are ordered. So the sums are doubles added in another order than a walk in
// order adds them, and llama.cpp adds up top-p's float probabilities in order: where a running
// sum meets its target within rounding, the last kept or the drawn may be a neighbour of the
// one an ordered walk finds. A NaN has no weight. Up to `threads` threads add up the weights,
// each over its own part of the candidates; the parts, and so the sums, depend only on their
// number.
TopPDraw drawFromTopP(const llama_token_data_array& candidates, float p, float temperature,
                      double share, DrawScratch& scratch, int threads = 1);
