#pragma once

#include "LocalRuntime.h"

#include <QString>

#include <vector>

// The chat prompt of the catalogue's models (ChatML, as the Qwen models are trained on):
//
//   <|im_start|>system\n{system}<|im_end|>\n<|im_start|>user\n{user}<|im_end|>\n
//   <|im_start|>assistant\n
//
// followed, for a model that thinks and a chat that does not ask it to, by an empty think block
// "<think>\n\n</think>\n\n", which makes it answer at once.
class ChatMLTemplate {
public:
    struct Segment {
        QString text;
        // True for the template's own scaffolding, tokenised with its special tokens; false for
        // the chat's contents, tokenised as plain text so they can never forge a role.
        bool scaffolding = false;
    };

    static std::vector<Segment> render(const LocalChat& chat, bool modelThinks);
    // The segments joined: the prompt as the model reads it.
    static QString text(const std::vector<Segment>& segments);
};
