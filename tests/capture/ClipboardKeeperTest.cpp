// The clipboard keeper over the in-memory clipboard: once the owner of a kept capture leaves the
// clipboard, the capture is served again in the formats it was captured with, marked as the
// program's own write; a forgotten change, a clipboard another program took, or an owner that
// left with a copy that was never read is left alone.
#include "ClipboardKeeper.h"
#include "PasteboardSnapshot.h"

#include <FakeClipboard.h>

#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace {

QString type(const char* name) {
    return QString::fromLatin1(name);
}

// Expected contents are marked with the same helper the other tests check, so comparing whole
// contents also checks that the served copy carries the marker.
Clipboard::Content marked(Clipboard::Content content) {
    return makeMarkedPasteboardItem(content);
}

TEST(ClipboardKeeperTest, KeptCaptureIsServedInItsFormatsOnceItsOwnerLeaves) {
    struct Case {
        const char* name;
        CapturedContent captured;
        Clipboard::Content served;  // as the clipboard holds it afterwards
    };
    CapturedContent text;
    text.plainText = QStringLiteral("Grüße");
    text.rtfData = QByteArray("{\\rtf1 Gr\\'fc\\'dfe}");
    text.sourceAppBundleID = QStringLiteral("Gedit");
    CapturedContent image;
    // The length 14 is the 8 signature bytes plus the 6 of "-bytes". This is not a decodable
    // image: the same bytes are expected back, so the picture must be passed on as it was
    // captured.
    image.pngImageData = QByteArray("\x89PNG\r\n\x1a\n-bytes", 14);
    CapturedContent files;
    files.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/c.png"))};
    files.plainText = QStringLiteral("a b.txt");

    Clipboard::Content servedText;
    servedText.setData(type(Clipboard::kPlainTextUtf8Type), "Grüße");
    // Nothing stands for the capture's source application here: it is known to the capture but
    // must not turn up as a format on the clipboard.
    servedText.setData(type(Clipboard::kRtfType), "{\\rtf1 Gr\\'fc\\'dfe}");
    Clipboard::Content servedImage;
    servedImage.setData(type(Clipboard::kPngType), QByteArray("\x89PNG\r\n\x1a\n-bytes", 14));
    Clipboard::Content servedFiles;
    // The URLs go back in percent-encoded form, so the space in "a b.txt" becomes %20, and each
    // line ends in CRLF, the last one included.
    servedFiles.setData(type(Clipboard::kUriListType),
                        "file:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\n");
    servedFiles.setData(type(Clipboard::kPlainTextUtf8Type), "a b.txt");

    const Case cases[] = {{"text with rich text", text, marked(servedText)},
                          {"image", image, marked(servedImage)},
                          {"files", files, marked(servedFiles)}};
    for (const Case& c : cases) {
        FakeClipboard clipboard;
        ClipboardKeeper keeper(clipboard);
        Clipboard::Content copied;  // what the program offered; its capture is what counts
        // The offered text differs on purpose from the captures in the table. Were the keeper to
        // save the clipboard's content itself instead of the capture handed to it, "kopiert" would
        // show up in the comparison.
        copied.setData(type(Clipboard::kPlainTextType), "kopiert");
        clipboard.copyFromOtherProgram(copied);
        CapturedContent captured = c.captured;
        // The ownership has to be read after the copy and before keep(), because it ties the
        // capture to this very copy. Without it the capture is not served, as the last case of the
        // next test shows.
        captured.ownership = clipboard.ownership();
        keeper.keep(captured);
        // The owner's exit is the only trigger. No method of the keeper is called after it, so the
        // keeper has to hear of the exit from the clipboard and write the content back by itself.
        clipboard.ownerExits();
        EXPECT_EQ(clipboard.current(), c.served) << c.name;
    }
}

TEST(ClipboardKeeperTest, NothingIsServedUnlessTheLatestChangeWasKeptAndItsOwnerLeft) {
    Clipboard::Content copied;
    copied.setData(type(Clipboard::kPlainTextUtf8Type), "alt");
    Clipboard::Content later;
    later.setData(type(Clipboard::kPlainTextUtf8Type), "neu");
    // A copy by the program numbered `program`, captured as the watcher reads it.
    const auto keepCopy = [&](FakeClipboard& clipboard, ClipboardKeeper& keeper,
                              quint64 program = 7) {
        clipboard.copyFromOtherProgram(copied, program);
        CapturedContent text;
        text.plainText = QStringLiteral("alt");
        text.ownership = clipboard.ownership();
        keeper.keep(text);
    };
    // Each case runs its own sequence on a fresh clipboard and keeper; the loop below then asks
    // only whether the keeper wrote anything.
    struct Case {
        const char* name;
        std::function<void(FakeClipboard&, ClipboardKeeper&)> after;
    };
    const Case cases[] = {
        {"nothing kept", [](FakeClipboard& clipboard, ClipboardKeeper&) { clipboard.ownerExits(); }},
        {"a later change forgotten",
         [&](FakeClipboard& clipboard, ClipboardKeeper& keeper) {
             keepCopy(clipboard, keeper);
             keeper.forget();
             clipboard.ownerExits();
         }},
        {"another program took the clipboard",
         [&](FakeClipboard& clipboard, ClipboardKeeper& keeper) {
             keepCopy(clipboard, keeper);
             // The first owner is gone here too, but the clipboard has a new one. Serving the kept
             // "alt" now would overwrite the other program's "neu".
             clipboard.copyFromOtherProgram(later);
         }},
        {"a later copy's owner left before it was read",
         [&](FakeClipboard& clipboard, ClipboardKeeper& keeper) {
             keepCopy(clipboard, keeper);
             clipboard.copyFromOtherProgram(later);
             // The kept "alt" is older than the lost "neu". Bringing it back would present an
             // outdated copy as the latest one, so the clipboard is left as it is.
             clipboard.ownerExits();
         }},
        {"the same program copied again and left before it was read",
         [&](FakeClipboard& clipboard, ClipboardKeeper& keeper) {
             keepCopy(clipboard, keeper, 7);
             // Both copies come from program 7, so comparing the program alone would take the
             // second copy for the kept one. The ownership has to tell two copies by one program
             // apart.
             clipboard.copyFromOtherProgram(later, 7);
             clipboard.ownerExits();
         }},
        {"a capture whose ownership the clipboard could not name",
         [&](FakeClipboard& clipboard, ClipboardKeeper& keeper) {
             clipboard.copyFromOtherProgram(copied);
             CapturedContent text;
             text.plainText = QStringLiteral("alt");
             // The ownership keeps its default value here, so the capture cannot be matched to the
             // copy on the clipboard, and the exit that follows must not be taken for its owner's.
             keeper.keep(text);
             clipboard.ownerExits();
         }},
    };
    for (const Case& c : cases) {
        FakeClipboard clipboard;
        ClipboardKeeper keeper(clipboard);
        c.after(clipboard, keeper);
        // Copies by other programs do not add to this count, so zero means the keeper never wrote,
        // not even the same content again.
        EXPECT_EQ(clipboard.writeCount(), 0) << c.name;
    }

    // A keeper that is gone serves nothing.
    FakeClipboard clipboard;
    {
        ClipboardKeeper keeper(clipboard);
        // The capture is kept and would be served on exit, but the keeper is destroyed at the end
        // of this block while the clipboard lives on. The exit below must therefore not reach the
        // destroyed object.
        keepCopy(clipboard, keeper);
    }
    clipboard.ownerExits();
    EXPECT_EQ(clipboard.writeCount(), 0);
}

}  // namespace
