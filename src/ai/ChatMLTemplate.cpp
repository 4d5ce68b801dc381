/*
 * Builds the prompt as alternating scaffolding and chat segments, which text joins in order.
 */
#include "ChatMLTemplate.h"

std::vector<ChatMLTemplate::Segment> ChatMLTemplate::render(const LocalChat& chat,
                                                            bool modelThinks) {
    std::vector<Segment> segments{
        {QStringLiteral("<|im_start|>system\n"), true},
        {chat.system, false},
        {QStringLiteral("<|im_end|>\n<|im_start|>user\n"), true},
        {chat.user, false},
        {QStringLiteral("<|im_end|>\n<|im_start|>assistant\n"), true},
    };
    // The closed think block follows the opened assistant turn, so the model continues after it. A
    // model that does not think gets no such block.
    if (modelThinks && !chat.enableThinking)
        segments.push_back({QStringLiteral("<think>\n\n</think>\n\n"), true});
    return segments;
}

QString ChatMLTemplate::text(const std::vector<Segment>& segments) {
    QString out;
    for (const Segment& segment : segments)
        out += segment.text;
    return out;
}
