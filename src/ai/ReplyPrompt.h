#pragma once

#include <RecipientGuess.h>
#include <SalutationForms.h>

#include <QString>
#include <optional>

class RecipientDetector;

// Answering a message the user copied: the instruction that makes the model address the person
// who wrote it and sign with the user's own name, the exact greeting line the answer must begin
// with, and the repair of a finished draft whose first line greets the wrong person or whose
// last line signs with the wrong name. Callers finish a draft with
// fixSignatureLine(fixGreetingLine(draft, ...), ...), in that order.
//
// Pure text work (German in every interface language: it is sent to the model, not shown).
// `received` is the copied message, `instruction` the user's free text for the reply, `guess`
// the recipient the user confirmed or corrected, if any; `forms` the user's salutation forms
// (SettingsStore::salutationForms()); the detector reads the received message when no guess
// names anyone.
namespace ReplyPrompt {

// The instruction for Prompts::userPrompt, whose text is the received message. Ends with the
// line the answer must begin with, between straight double quotes.
QString replyPrompt(const QString& instruction, const QString& received,
                    const std::optional<RecipientGuess>& guess, const SalutationForms& forms,
                    const RecipientDetector& detector);

// The greeting the answer begins with, never empty. Tried in order, the first non-empty filled
// salutation wins: a "Herr"/"Frau" with a name in the instruction (German, formal), the guess,
// the detector on the received message (unless it found the user's own name, the one the
// message greets), else "Guten Tag," for a formal message and "Hallo," otherwise.
QString greetingLine(const QString& received, const QString& instruction,
                     const std::optional<RecipientGuess>& guess, const SalutationForms& forms,
                     const RecipientDetector& detector);

// The draft with its first non-blank line replaced by greetingLine() where that line is the
// same greeting punctuated differently, a greeting while the instruction names the addressee,
// a line that names the user, or a greeting that does not name the message's writer. Otherwise
// the draft unchanged.
QString fixGreetingLine(const QString& draft, const QString& received, const QString& instruction,
                        const std::optional<RecipientGuess>& guess, const SalutationForms& forms,
                        const RecipientDetector& detector);

// The draft with a signature that names the recipient replaced by the user's own name (the
// name the received message greets, without "Herr"/"Frau"), or removed when that name is not
// known; a short last line under a closing phrase becomes the user's own name. Lines of more
// than five words and lines with the user's own name stay.
QString fixSignatureLine(const QString& draft, const QString& received, const QString& instruction);

}  // namespace ReplyPrompt
