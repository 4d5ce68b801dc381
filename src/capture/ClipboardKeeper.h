#pragma once

#include "CapturedContent.h"

#include <Clipboard.h>

#include <optional>

// Keeps the clipboard's content after the program that copied it is gone: on X11 the content
// lives in the copying program, and the clipboard is empty once it exits.
//
// It is told the fate of every clipboard change: keep() for a capture that may be served again,
// forget() for any other change. When the clipboard is then left without an owner
// (Clipboard's abandon notice), it takes the clipboard over and serves the kept capture, in the
// formats it was captured with (plain text, RTF, PNG image, file list), marked as the
// program's own write so the watcher does not capture it again. A change that was not kept
// (refused, not captured, not to be stored for good) is never served, nor an older capture in
// its place. It serves only what the clipboard held last: never while an owner holds it, and
// only when the ownership that ended is the one the kept capture was read from. A copy whose
// owner left before it could be read leaves the clipboard empty; a capture whose ownership the
// clipboard could not name is never served.
//
// Main thread only. The clipboard is not owned and must outlive the keeper.
class ClipboardKeeper {
public:
    explicit ClipboardKeeper(Clipboard& clipboard);
    ~ClipboardKeeper();

    ClipboardKeeper(const ClipboardKeeper&) = delete;
    ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

    // The latest change was captured as `content` and may be served again once its ownership
    // (CapturedContent::ownership) ends. Only the bytes it would serve are kept: a copy of
    // 100,000 files is 5 MB of URLs, and several times that as parsed URLs.
    void keep(const CapturedContent& content);
    // The latest change may not be served again (and no earlier one in its place).
    void forget();
    bool isKeeping() const { return m_kept.has_value(); }

    // The clipboard content that stands for `content`: its file list as "text/uri-list", its
    // PNG image, its plain text as UTF-8 text and its RTF data, each only when captured.
    static Clipboard::Content clipboardContentOf(const CapturedContent& content);

private:
    void serve(const std::optional<Clipboard::Ownership>& ended);

    // A kept capture: the content it is served as, and whose copy it was read from.
    struct Kept {
        Clipboard::Content served;
        std::optional<Clipboard::Ownership> ownership;
    };

    Clipboard& m_clipboard;
    int m_abandonKey = 0;
    std::optional<Kept> m_kept;
};
