#include "ClipboardKeeper.h"

#include "PasteboardSnapshot.h"

ClipboardKeeper::ClipboardKeeper(Clipboard& clipboard)
    : m_clipboard(clipboard), m_abandonKey(clipboard.addAbandonHandler(
          [this](std::optional<Clipboard::Ownership> ended) { serve(ended); })) {}

ClipboardKeeper::~ClipboardKeeper() {
    m_clipboard.removeAbandonHandler(m_abandonKey);
}

void ClipboardKeeper::keep(const CapturedContent& content) {
    m_kept = Kept{clipboardContentOf(content), content.ownership};
}

void ClipboardKeeper::forget() {
    m_kept.reset();
}

Clipboard::Content ClipboardKeeper::clipboardContentOf(const CapturedContent& content) {
    Clipboard::Content served;
    if (!content.fileURLs.isEmpty()) {
        QByteArray list;
        for (const QUrl& url : content.fileURLs) {
            list += url.toEncoded();
            list += "\r\n";  // RFC 2483 ends lines with CR LF
        }
        list.squeeze();  // kept for as long as the copy is the latest: without the room it grew
        served.setData(QString::fromLatin1(Clipboard::kUriListType), list);
    }
    if (content.pngImageData) {
        served.setData(QString::fromLatin1(Clipboard::kPngType), *content.pngImageData);
    }
    if (content.plainText) {
        QByteArray text = content.plainText->toUtf8();
        text.squeeze();  // the encoder leaves room for three bytes a character
        served.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), text);
    }
    if (content.rtfData) {
        served.setData(QString::fromLatin1(Clipboard::kRtfType), *content.rtfData);
    }
    return served;
}

void ClipboardKeeper::serve(const std::optional<Clipboard::Ownership>& ended) {
    // The copy that ended may never have been read (its owner left first): the kept capture is
    // then an earlier copy, which must not stand in for it.
    if (!m_kept || !ended || m_kept->ownership != ended) {
        return;
    }
    restorePasteboard(m_clipboard, PasteboardSnapshot{{m_kept->served}});
}
