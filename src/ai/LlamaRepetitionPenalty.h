#pragma once

struct llama_sampler;

// A llama.cpp sampler for the repetition penalty over the last `window` tokens it was told of
// (accepted ones: feed it the end of the prompt first). Each distinct token there has its logit
// divided by `penalty` when positive and multiplied by it otherwise. llama.cpp's own penalties
// sampler applies the same rule but looks up every candidate of the vocabulary per token; this
// one touches only the window's few, which matters with vocabularies of 150,000 tokens.
llama_sampler* makeRepetitionPenalty(int window, float penalty);
