#pragma once

// How a paste ended.
enum class PasteOutcome {
    // The clip was put on the clipboard and Ctrl+V was sent to the target.
    pasted,
    // The clip is on the clipboard, but no key was sent: input is not trusted, no window was
    // known to take the key, the target never came to the front, the key events could not be
    // sent, or a newer paste took over before the key was sent. The user can paste by hand;
    // nothing is put back over the clip.
    writtenOnly,
    // The clip could not be put on the clipboard; nothing was sent and nothing is put back.
    failed,
};
