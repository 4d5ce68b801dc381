#pragma once

#include <RecipientGuess.h>
#include <SalutationForms.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// What becomes of a named text (a board item or a titled clip) that a voice command picked:
// pasted at once when nothing is left to ask, else shown in the voice bar for editing, filled
// as far as it can be. Pure; safe on any thread.
//
// A text with no "{{" field to fill is pasted as it stands. A template whose only questions are
// the recipient's (salutation, first or last name, gender switches) is pasted filled when the
// recipient detected in the clipboard and the latest copies answers all of them; a template
// with a field the user must type is always shown.
class VoiceNamedText {
public:
    struct Presentation {
        enum class Kind { paste, preview };
        Kind kind = Kind::paste;
        // What to paste, or the filled text the preview starts from.
        QString text;

        friend bool operator==(const Presentation&, const Presentation&) = default;
    };

    // Whether `content` is a template filled from a recipient: it holds "{{" and a gender
    // switch or a salutation, first-name or last-name field.
    static bool needsRecipient(const QString& content);

    // Decides for `content`. `detectRecipient` is asked only when a recipient may be needed
    // (so the clipboard and the history are read only then); a guess without a gender renders
    // neutral, without a language German, without names as empty names. `clipboard` is the
    // clipboard's text for "{{zwischenablage}}".
    static Presentation present(const QString& content,
                                const std::function<RecipientGuess()>& detectRecipient,
                                const SalutationForms& forms, const QDateTime& now,
                                const std::optional<QString>& clipboard);
};
