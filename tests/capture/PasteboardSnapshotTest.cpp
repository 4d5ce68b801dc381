/*
 * Checks how the clipboard's content is saved before a paste and put back afterwards. A bounded
 * read of the fake clipboard yields a content, which becomes a snapshot or none at all, and
 * restoring writes the snapshot back with the program's own marker. That marker ties the steps to
 * the watcher, which has to pass over the restored content instead of recording it as a new copy.
 * Formats without data, formats over the limit and secret contents are tried along the way.
 */
#include "PasteboardSnapshot.h"
#include "PasteboardWatcher.h"

#include <FakeClipboard.h>
#include <FakeWindowSystem.h>

#include <gtest/gtest.h>

namespace {

const QString kUtf8 = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
const QString kHtml = QString::fromLatin1(Clipboard::kHtmlType);
const QString kPrivate = QStringLiteral("application/x-other-program-private");

// The snapshot of what `clipboard` offers, read as the paste reads it.
std::optional<PasteboardSnapshot> snapshotOf(FakeClipboard& clipboard) {
    std::optional<Clipboard::Content> read;
    // The result is used right after this call, which works because the fake clipboard answers
    // within it unless it is told to hold reads.
    clipboard.readBounded(snapshotFormatLimits(),
                          [&](Clipboard::Content content) { read = std::move(content); });
    return read ? makePasteboardSnapshot(*read) : std::nullopt;
}

Clipboard::Content textAndHtml() {
    Clipboard::Content c;
    c.setData(kUtf8, "Hallo");
    c.setData(kHtml, "<b>Hallo</b>");
    return c;
}

TEST(PasteboardSnapshotTest, KeepsEveryReadableFormatInOrder) {
    FakeClipboard clipboard;
    Clipboard::Content offered = textAndHtml();
    // The explicit length is needed because the first byte is zero: built from the bare literal,
    // the array would end there and be empty.
    offered.setData(kPrivate, QByteArray("\x00\x01", 2));
    offered.types.append(QStringLiteral("image/bmp"));  // offered, but the owner never answers
    clipboard.copyFromOtherProgram(offered);

    const auto snapshot = snapshotOf(clipboard);

    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->items.size(), 1);
    const Clipboard::Content& entry = snapshot->items.front();
    // The format without data is gone, while the private one stays although the program does not
    // know it. The owner's order is kept, since programs may take the first format they
    // understand.
    EXPECT_EQ(entry.types, (QStringList{kUtf8, kHtml, kPrivate}));
    EXPECT_EQ(entry.dataFor(kPrivate), QByteArray("\x00\x01", 2));
}

TEST(PasteboardSnapshotTest, NothingToSaveGivesNone) {
    struct Case {
        const char* name;
        Clipboard::Content content;
    };
    Clipboard::Content concealed = textAndHtml();
    concealed.setData(QStringLiteral("org.nspasteboard.ConcealedType"), "");
    Clipboard::Content kdeSecret = textAndHtml();
    // Only the name of the hint is listed, without data. The name alone has to be enough to refuse
    // the snapshot, as its value may be unreadable.
    kdeSecret.types.append(QString::fromLatin1(Clipboard::kPasswordManagerHintType));
    for (const Case& c : {Case{"empty", {}}, Case{"concealed", concealed},
                          Case{"kde secret hint", kdeSecret}}) {
        SCOPED_TRACE(c.name);
        FakeClipboard clipboard;
        clipboard.copyFromOtherProgram(c.content);
        EXPECT_FALSE(snapshotOf(clipboard));
    }
}

// As a bounded read leaves it: a format over the limit has no data and is named as such.
TEST(PasteboardSnapshotTest, FormatsOverTheLimitAreLeftOut) {
    Clipboard::Content someOver = textAndHtml();
    someOver.types.append(kPrivate);
    someOver.overLimitTypes = {kPrivate};
    Clipboard::Content allOver;
    allOver.types = {kUtf8, kHtml};
    allOver.overLimitTypes = {kUtf8, kHtml};

    const auto kept = makePasteboardSnapshot(someOver);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->items.front().types, (QStringList{kUtf8, kHtml}));
    // A content with nothing to save also gives no snapshot, so this separate question is what
    // tells a caller that the formats were there but too large.
    EXPECT_TRUE(overSnapshotLimit(allOver));
    EXPECT_FALSE(makePasteboardSnapshot(allOver)) << "nothing to put back: the clip stays";
}

TEST(PasteboardSnapshotTest, RestorePutsBackEveryFormatMarkedInOneWrite) {
    FakeClipboard clipboard;
    clipboard.copyFromOtherProgram(textAndHtml());
    const auto snapshot = snapshotOf(clipboard);
    ASSERT_TRUE(snapshot);
    Clipboard::Content pasted;
    pasted.setData(kUtf8, "eingefügt");
    clipboard.write(pasted);

    // Counted after the simulated paste, so that the difference covers the restore alone. A
    // restore that wrote format by format would raise the count by two or more.
    const int writesBefore = clipboard.writeCount();
    restorePasteboard(clipboard, *snapshot);

    EXPECT_EQ(clipboard.writeCount(), writesBefore + 1);
    Clipboard::Content expected = textAndHtml();
    expected.setData(internalMarkerType(), "1");
    EXPECT_EQ(clipboard.current(), expected);
}

TEST(PasteboardSnapshotTest, RestoreMergesItemsFirstWins) {
    Clipboard::Content first;
    first.setData(kUtf8, "eins");
    Clipboard::Content second;
    second.setData(kUtf8, "zwei");
    second.setData(kHtml, "<i>zwei</i>");
    FakeClipboard clipboard;

    // The snapshot is built by hand because reading the clipboard gives a single item. For plain
    // text "eins" from the first item stands against "zwei", and the first is kept; HTML is only
    // in the second item and is taken from there.
    restorePasteboard(clipboard, PasteboardSnapshot{{first, second}});

    EXPECT_EQ(clipboard.current().dataFor(kUtf8), QByteArray("eins"));
    EXPECT_EQ(clipboard.current().dataFor(kHtml), QByteArray("<i>zwei</i>"));
    EXPECT_EQ(clipboard.current().dataFor(internalMarkerType()), QByteArray("1"));
}

TEST(PasteboardSnapshotTest, WatcherPassesOverRestore) {
    FakeClipboard clipboard;
    FakeWindowSystem windows;
    int captures = 0;
    int refusals = 0;
    PasteboardWatcher watcher(clipboard, windows, {}, [&](const CapturedContent&) { ++captures; });
    watcher.setOnBlocked([&](SensitiveContentPolicy::CaptureDecision) { ++refusals; });
    clipboard.copyFromOtherProgram(textAndHtml());
    watcher.poll();
    // This first capture proves that the watcher does take this very content, so its silence after
    // the restore can only come from the marker.
    ASSERT_EQ(captures, 1);
    const auto snapshot = snapshotOf(clipboard);
    ASSERT_TRUE(snapshot);

    restorePasteboard(clipboard, *snapshot);
    watcher.poll();

    EXPECT_EQ(captures, 1);
    // The restored content must not count as a refusal either, or the user would be told of a
    // blocked copy that nobody made.
    EXPECT_EQ(refusals, 0);
}

TEST(PasteboardSnapshotTest, MarkedItemKeepsEntryAndAddsMarker) {
    const Clipboard::Content marked = makeMarkedPasteboardItem(textAndHtml());
    EXPECT_EQ(marked.types, (QStringList{kUtf8, kHtml, internalMarkerType()}));
    EXPECT_EQ(marked.dataFor(internalMarkerType()), QByteArray("1"));
}

}  // namespace
