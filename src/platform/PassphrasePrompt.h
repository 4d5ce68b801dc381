#pragma once

#include <QString>
#include <functional>
#include <optional>

// Asks the user for a passphrase in a modal prompt: a title, an explaining text, one field
// whose characters are hidden and has the keyboard focus, and the buttons "OK" (default) and
// "Abbrechen". The caller hands in texts already in the interface language.
//
// The prompt judges nothing: it answers with the field's text exactly as typed (no trimming,
// any length) or none when the user cancelled. Rules about the length belong to the caller.
// The answer is a secret: nobody keeps, logs or shows it.
//
// Main thread only.
class PassphrasePrompt {
public:
    virtual ~PassphrasePrompt();

    // Shows the prompt and calls `reply` once, on the main thread: the text when "OK" was
    // pressed, none when the prompt was cancelled or closed. May reply before returning.
    // A request while one is open is answered with none at once.
    virtual void askPassphrase(const QString& title, const QString& informativeText,
                               std::function<void(std::optional<QString>)> reply) = 0;
};
