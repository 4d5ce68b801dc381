#pragma once

#include "TonePreset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A text snippet handed to the model as material: its title and its content.
struct PromptSnippet {
    QString title;
    QString content;
};

// The texts sent to a language model. Pure text building; the sentences of our own are in the
// interface language, so an English interface sends English instructions.
namespace Prompts {

// Where a prompt's instruction ends and the text to work on begins. Never translated: the masking
// review splits prompts at it.
inline constexpr QStringView kTextSeparator = u"\n\n---\n";
// Longer texts are cut to this many characters (grapheme clusters) before they are sent.
inline constexpr qsizetype kMaximumTextCharacters = 6000;

// The two fixed lines, then every saved instruction exactly as stored (an empty one gives an
// empty line), then the tone's line; joined by single line feeds.
QString systemPrompt(const QStringList& savedInstructions, std::optional<TonePreset> tone);

// The instruction, the snippets (when there are any) under their heading, the separator and the
// text, cut to kMaximumTextCharacters with a marker when longer.
QString userPrompt(const QString& instruction, const QString& text,
                   const QList<PromptSnippet>& snippets);

// The instruction that asks the model to revise `draft` as `request` says. Not translated: the
// same wording is sent in every interface language.
QString draftRevisionInstruction(const QString& draft, const QString& request);

}  // namespace Prompts
