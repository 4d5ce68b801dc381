/*
 * Lowers the logits of recently seen tokens as a llama.cpp sampler. Accepting a token adds it to a
 * bounded window, and applying penalises each distinct token of that window; reset empties the
 * window and clone carries it over. The state travels as the sampler's ctx and is deleted by the
 * free callback.
 */
#include "LlamaRepetitionPenalty.h"

#include <llama.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

struct RepetitionPenalty {
    int window;
    float penalty;
    std::deque<llama_token> recent;
};

const char* repetitionPenaltyName(const llama_sampler*) {
    return "tavrin-repetition-penalty";
}

void repetitionPenaltyAccept(llama_sampler* sampler, llama_token token) {
    auto* state = static_cast<RepetitionPenalty*>(sampler->ctx);
    // A window of 0 or less remembers nothing, which leaves apply without effect.
    if (state->window <= 0)
        return;
    state->recent.push_back(token);
    while (static_cast<int>(state->recent.size()) > state->window)
        state->recent.pop_front();
}

void repetitionPenaltyApply(llama_sampler* sampler, llama_token_data_array* candidates) {
    auto* state = static_cast<RepetitionPenalty*>(sampler->ctx);
    if (state->recent.empty() || state->penalty == 1.0f)
        return;
    // Sorted first because std::unique drops only neighbours: 7, 3, 7 becomes 3, 7, and token 7 is
    // penalised once.
    std::vector<llama_token> distinct(state->recent.begin(), state->recent.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const auto size = static_cast<llama_token>(candidates->size);
    for (const llama_token token : distinct) {
        llama_token_data* data = nullptr;
        // Candidates straight from the logits stand in token order.
        if (token >= 0 && token < size && candidates->data[token].id == token) {
            data = &candidates->data[token];
        } else {
            // An earlier sampler may have reordered or removed candidates, so the token is
            // searched for; one that is gone is skipped.
            for (std::size_t i = 0; i < candidates->size; ++i)
                if (candidates->data[i].id == token) {
                    data = &candidates->data[i];
                    break;
                }
        }
        if (!data)
            continue;
        // With a penalty of 2, a logit of 4 becomes 2 and one of -4 becomes -8. Dividing a
        // negative logit would raise it instead.
        data->logit = data->logit <= 0 ? data->logit * state->penalty : data->logit / state->penalty;
    }
    // The new logits may break a descending order, and a later sampler that trusts the flag would
    // take the first candidate as the highest.
    candidates->sorted = false;
}

void repetitionPenaltyReset(llama_sampler* sampler) {
    static_cast<RepetitionPenalty*>(sampler->ctx)->recent.clear();
}

llama_sampler* repetitionPenaltyClone(const llama_sampler* sampler) {
    const auto* state = static_cast<const RepetitionPenalty*>(sampler->ctx);
    llama_sampler* copy = makeRepetitionPenalty(state->window, state->penalty);
    static_cast<RepetitionPenalty*>(copy->ctx)->recent = state->recent;
    return copy;
}

void repetitionPenaltyFree(llama_sampler* sampler) {
    delete static_cast<RepetitionPenalty*>(sampler->ctx);
}

}  // namespace

llama_sampler* makeRepetitionPenalty(int window, float penalty) {
    // Static because each sampler keeps a pointer to this table instead of a copy.
    static llama_sampler_i interface = [] {
        llama_sampler_i i{};
        i.name = repetitionPenaltyName;
        i.accept = repetitionPenaltyAccept;
        i.apply = repetitionPenaltyApply;
        i.reset = repetitionPenaltyReset;
        i.clone = repetitionPenaltyClone;
        i.free = repetitionPenaltyFree;
        return i;
    }();
    return llama_sampler_init(&interface, new RepetitionPenalty{window, penalty, {}});
}

