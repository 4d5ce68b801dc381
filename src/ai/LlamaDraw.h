#pragma once

#include <cstdint>

struct llama_sampler;

// A llama.cpp sampler for the end of the runtime's chain in one step: top-p as `makeTopP` keeps
// it, then the temperature, then a draw from a generator seeded with `seed`. It draws the very
// token llama.cpp's temperature and dist samplers after `makeTopP` would, from the same state
// of the same generator, but computes only what the draw needs: the temperature is applied in
// the pass that takes the exponentials, no probability is normalised, and the running sum stops
// at the drawn token. Only `selected` is meaningful afterwards, not the candidates' logits or
// probabilities.
llama_sampler* makeDraw(float p, float temperature, std::uint32_t seed);
