/*
 * Drives the clipboard watcher over a fake clipboard and a fake window system and checks what each
 * change leads to: a capture, a reported refusal or nothing. A look at the clipboard compares
 * change counts, asks for the policy, reads the content within limits and judges it by its formats
 * and the front application. A table covers the decisions for one poll; single tests then cover
 * late reads, pausing, image conversion and repeated copies. The last part turns to the
 * clipboard's change notices, which run the same look without waiting for the timer. A shared
 * fixture records the callbacks, so the order of copy, state change and poll in each test matters.
 */
#include "ClipItemFactory.h"
#include "PasteboardSnapshot.h"
#include "PasteboardWatcher.h"

#include <BundleInfo.h>
#include <FakeClipboard.h>
#include <FakeWindowSystem.h>
#include <QtApplicationEnvironment.h>
#include <X11TestSupport.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The polling timer needs an event loop.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("PasteboardWatcherTest"));

using Decision = SensitiveContentPolicy::CaptureDecision;
using App = WindowSystem::Application;

// A clipboard content; a format given without data is offered but unreadable.
Clipboard::Content content(
    std::initializer_list<std::pair<QString, std::optional<QByteArray>>> formats) {
    Clipboard::Content result;
    for (const auto& [type, bytes] : formats) {
        if (bytes) {
            result.setData(type, *bytes);
        } else {
            // The type is listed without any data, which is how a format looks when the owner
            // offers it but does not answer.
            result.types.append(type);
        }
    }
    return result;
}

const QString kUtf8 = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
const QString kPlain = QString::fromLatin1(Clipboard::kPlainTextType);
const QString kRtf = QString::fromLatin1(Clipboard::kRtfType);
const QString kPng = QString::fromLatin1(Clipboard::kPngType);
const QString kUriList = QString::fromLatin1(Clipboard::kUriListType);
const QString kHint = QString::fromLatin1(Clipboard::kPasswordManagerHintType);
// The length 18 is the 8 signature bytes plus the 10 of "not really". It cannot be decoded, so the
// tests that expect these bytes back also show that PNG data is handed on without conversion.
const QByteArray kPngBytes("\x89PNG\r\n\x1a\nnot really", 18);
// This application is not on the built-in list of excluded ones and the next one is, so a test
// picks between them to get a capture or a refusal.
const App kEditor{QStringLiteral("Gedit"), QStringLiteral("Gedit")};
const App kKeePassXC{QStringLiteral("KeePassXC"), QStringLiteral("KeePassXC")};

// What one poll led to.
struct Outcome {
    std::optional<Decision> blocked;           // reported refusal
    std::optional<CapturedContent> captured;  // reported capture

    // Both fields are compared, so a row that expects a capture also fails when a refusal is
    // reported along with it.
    bool operator==(const Outcome& other) const = default;
};

// GoogleTest finds this overload by the argument's namespace and uses it in failure messages. Rich
// text and image appear only as present or absent, so two outcomes that differ just in those bytes
// print alike.
void PrintTo(const Outcome& outcome, std::ostream* out) {
    if (outcome.blocked) {
        *out << "blocked " << static_cast<int>(*outcome.blocked);
    } else if (outcome.captured) {
        const CapturedContent& c = *outcome.captured;
        *out << "captured text=" << (c.plainText ? c.plainText->toStdString() : "<none>")
             << " rtf=" << c.rtfData.has_value() << " png=" << c.pngImageData.has_value()
             << " files=" << c.fileURLs.size()
             << " app=" << (c.sourceAppBundleID ? c.sourceAppBundleID->toStdString() : "<none>")
             << " name=" << (c.sourceAppName ? c.sourceAppName->toStdString() : "<none>");
    } else {
        *out << "nothing";
    }
}

Outcome blocked(Decision decision) { return {decision, std::nullopt}; }
Outcome nothing() { return {}; }
Outcome captured(CapturedContent content) { return {std::nullopt, std::move(content)}; }

// A watcher over a fake clipboard and window system that records its callbacks.
class WatcherFixture {
public:
    WatcherFixture()
        : watcher(
              clipboard, windows,
              [this] {
                  ++policyCalls;
                  // The policy is built anew from the current list at each request, so a test can
                  // edit the list between two copies and see the change take effect.
                  return SensitiveContentPolicy(userExcluded);
              },
              [this](const CapturedContent& c) { captures.push_back(c); }) {
        watcher.setOnBlocked([this](Decision d) { refusals.push_back(d); });
    }

    // Polls once and says what came out of it.
    Outcome pollOnce() {
        // Only the results of this poll may count. Whatever an earlier poll or a notice recorded
        // is dropped here, so tests that look at captures made by a notice read the vectors
        // directly.
        captures.clear();
        refusals.clear();
        watcher.poll();
        // One change leads to a capture or to a refusal, never to both, and a single poll never
        // reports two changes.
        EXPECT_LE(captures.size() + refusals.size(), 1u);
        Outcome outcome;
        if (!refusals.empty()) outcome.blocked = refusals.front();
        if (!captures.empty()) outcome.captured = captures.front();
        return outcome;
    }

    FakeClipboard clipboard;
    FakeWindowSystem windows;
    QSet<QString> userExcluded;
    int policyCalls = 0;
    std::vector<CapturedContent> captures;
    std::vector<Decision> refusals;
    // Declared last so that it is constructed after the clipboard, the window system and the
    // vectors its callbacks fill, and destroyed before them.
    PasteboardWatcher watcher;
};

struct DecisionCase {
    const char* name;
    Clipboard::Content clipboard;
    // No value means that there is no front application at all. That differs from an application
    // whose identifier is unknown, and the table has a row for each.
    std::optional<App> front;
    QSet<QString> userExcluded;
    Outcome expected;
};

// Prints the name only; otherwise GoogleTest would fall back to dumping the bytes of the row.
void PrintTo(const DecisionCase& row, std::ostream* out) { *out << row.name; }

CapturedContent textFrom(const QString& text, const std::optional<App>& app) {
    CapturedContent c;
    c.plainText = text;
    // Without an application both source fields stay unset instead of becoming empty strings,
    // which would not compare equal to the watcher's result.
    if (app) {
        c.sourceAppBundleID = app->identifier;
        c.sourceAppName = app->name;
    }
    return c;
}

std::vector<DecisionCase> decisionCases() {
    const QString marker = internalMarkerType();
    std::vector<DecisionCase> cases;

    cases.push_back({"PlainTextFromOrdinaryApp", content({{kUtf8, "hallo"}}), kEditor, {},
                     captured(textFrom("hallo", kEditor))});
    cases.push_back({"OwnMarkerSkipped", content({{kUtf8, "x"}, {marker, "1"}}), kEditor, {},
                     nothing()});
    // The marker is looked at first: the concealed type and the excluded front application would
    // each refuse this content, yet the program's own write must pass without a refusal being
    // reported.
    cases.push_back({"MarkerWinsOverConcealed",
                     content({{kUtf8, "x"}, {QStringLiteral("org.nspasteboard.ConcealedType"), ""},
                              {marker, "1"}}),
                     kKeePassXC, {}, nothing()});
    // These types are offered without data, so the name alone refuses the copy. With the password
    // hint of the next row they make up the eight refused types that the policy test counts.
    for (const char* type :
         {"org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType",
          "org.nspasteboard.AutoGeneratedType", "com.agilebits.onepassword",
          "com.typeit4me.clipping", "de.petermaurer.TransientPasteboardType",
          "Pasteboard generator type"}) {
        cases.push_back({"RefusedType", content({{kUtf8, "geheim"}, {type, std::nullopt}}),
                         kEditor, {}, blocked(Decision::blockedConcealed)});
    }
    cases.push_back({"KdePasswordHintUnreadableStillRefused",
                     content({{kUtf8, "geheim"}, {kHint, std::nullopt}}), kEditor, {},
                     blocked(Decision::blockedConcealed)});
    // Two rules apply here, the hint and the excluded application. The content is judged first, so
    // the reported reason is the concealed type.
    cases.push_back({"ConcealedBeatsExcludedApp",
                     content({{kUtf8, "geheim"}, {kHint, "secret"}}), kKeePassXC, {},
                     blocked(Decision::blockedConcealed)});
    // The user's list is not empty, but with no front application there is nothing to compare it
    // with: the copy is captured and its source stays unset.
    cases.push_back({"NoFrontAppCapturedWithoutSource", content({{kUtf8, "t"}}), std::nullopt,
                     {QStringLiteral("Gedit")}, captured(textFrom("t", std::nullopt))});
    cases.push_back({"FrontAppWithoutIdentifierSkipsLists", content({{kUtf8, "t"}}),
                     App{std::nullopt, std::nullopt}, {}, captured(textFrom("t", std::nullopt))});
    cases.push_back({"DefaultListLinuxClass", content({{kUtf8, "pw"}}), kKeePassXC, {},
                     blocked(Decision::blockedExcludedApp)});
    cases.push_back({"DefaultListBundleID", content({{kUtf8, "pw"}}),
                     App{QStringLiteral("com.bitwarden.desktop"), QStringLiteral("Bitwarden")}, {},
                     blocked(Decision::blockedExcludedApp)});
    cases.push_back({"UserList", content({{kUtf8, "x"}}), kEditor, {QStringLiteral("Gedit")},
                     blocked(Decision::blockedExcludedApp)});
    // The list holds "gedit" and the application is "Gedit". Identifiers are compared by exact
    // case, so this entry does not match and the copy is captured.
    cases.push_back({"UserListOtherAppAllowed", content({{kUtf8, "x"}}), kEditor,
                     {QStringLiteral("gedit")}, captured(textFrom("x", kEditor))});

    {
        CapturedContent c = textFrom("/tmp/a.txt", kEditor);
        c.rtfData = QByteArray("{\\rtf1 a}");
        // No image is expected although one is offered: a copied file often comes with a picture
        // of itself, and the files win. Text and rich text are still read beside them.
        c.fileURLs = {QUrl(QStringLiteral("file:///tmp/a.txt")),
                      QUrl(QStringLiteral("file:///tmp/b%20c.png"))};
        cases.push_back({"FilesBeforeImageTextAndRtfStillRead",
                         content({{kUriList, "file:///tmp/a.txt\r\nfile:///tmp/b%20c.png\r\n"},
                                  {kPng, kPngBytes},
                                  {kUtf8, "/tmp/a.txt"},
                                  {kRtf, "{\\rtf1 a}"}}),
                         kEditor, {}, captured(c)});
    }
    {
        // A list holding only a web address yields no files, but it does not spoil the copy: the
        // address is still captured as text.
        CapturedContent c = textFrom("https://example.org/", kEditor);
        cases.push_back({"WebUrlIsNoFile",
                         content({{kUriList, "https://example.org/\r\n"},
                                  {kUtf8, "https://example.org/"}}),
                         kEditor, {}, captured(c)});
    }
    {
        CapturedContent c;
        c.fileURLs = {QUrl(QStringLiteral("file:///home/u/x"))};
        // Three lines leave one file: the comment is skipped, the web address is valid but no
        // file, and the last line counts although no line break ends it.
        cases.push_back({"CommentsAndWebUrlsLeftOutOfFileList",
                         content({{kUriList, "# copied\r\nhttps://example.org/\r\nfile:///home/u/x"}}),
                         std::nullopt, {}, captured(c)});
    }
    {
        CapturedContent c;
        c.pngImageData = kPngBytes;
        cases.push_back({"LineThatIsNoUrlMeansNoFiles",
                         content({{kUriList, "file:///a\r\nnot a url\r\n"}, {kPng, kPngBytes}}),
                         std::nullopt, {}, captured(c)});
    }
    {
        CapturedContent c = textFrom("Bildtitel", kEditor);
        c.pngImageData = kPngBytes;
        cases.push_back({"ImageWithText", content({{kPng, kPngBytes}, {kUtf8, "Bildtitel"}}),
                         kEditor, {}, captured(c)});
    }
    // Rich text only accompanies a plain text. On its own it makes no capture, and that is not
    // reported as a refusal.
    cases.push_back({"RtfOnlyDropped", content({{kRtf, "{\\rtf1 x}"}}), kEditor, {}, nothing()});
    cases.push_back({"OwnerExitedEmptyDropped", content({}), kEditor, {}, nothing()});
    cases.push_back({"UnreadableTextDropped", content({{kUtf8, std::nullopt}}), kEditor, {},
                     nothing()});
    // The plain format comes first in the owner's list and still loses, so the choice follows the
    // watcher's preference and not the order offered. The bytes c3 bc and c3 9f are the UTF-8
    // forms of ü and ß.
    cases.push_back({"Utf8TextPreferred",
                     content({{kPlain, "alt"}, {kUtf8, QByteArray("gr\xc3\xbc\xc3\x9f")}}),
                     std::nullopt, {}, captured(textFrom(QStringLiteral("grüß"), std::nullopt))});
    // The text format without a stated encoding is decoded as UTF-8 as well: read as Latin-1, the
    // two bytes c3 a4 would give two characters instead of one ä.
    cases.push_back({"PlainTextFallback", content({{kPlain, QByteArray("\xc3\xa4")}}),
                     std::nullopt, {}, captured(textFrom(QStringLiteral("ä"), std::nullopt))});
    return cases;
}

class WatcherDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(WatcherDecisionTest, OnePollDecides) {
    const DecisionCase& row = GetParam();
    WatcherFixture f;
    f.userExcluded = row.userExcluded;
    f.windows.setFrontmostApplication(row.front);
    // The front application and the user's list have to be in place before the poll, which fixes
    // what the copy is judged by.
    f.clipboard.copyFromOtherProgram(row.clipboard);

    EXPECT_EQ(f.pollOnce(), row.expected);
    // The policy is asked for once per change in all rows, including those that end in nothing
    // because of the marker or an empty content.
    EXPECT_EQ(f.policyCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, WatcherDecisionTest, ::testing::ValuesIn(decisionCases()),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores. Seven rows share the name "RefusedType", and the
                             // appended index tells them apart.
                             return std::string(info.param.name) + "_" +
                                    std::to_string(info.index);
                         });

// The watcher reads within the history's limits: what a clip could not hold is never read,
// and an image too large refuses the copy instead of leaving a clip of its side text.
TEST(PasteboardWatcherTest, FormatsOverTheHistorysLimitsAreNotRead) {
    const QByteArray textAtLimit(kMaxClipTextBytes, 'a');
    // One byte more than the limit, while the array above has exactly the limit and is still
    // captured: the limit itself is allowed.
    const QByteArray textOverLimit(kMaxClipTextBytes + 1, 'a');
    const QByteArray imageOverLimit(kMaxClipImageBytes + 1, 'i');
    // Rich text over its limit is only left out. The text beside it is within the limit and makes
    // a capture of its own.
    CapturedContent textWithoutRtf = textFrom("t", std::nullopt);
    CapturedContent files;
    // Files are settled before the image is considered, so an image over the limit does not refuse
    // the copy here as it does beside a mere text.
    files.fileURLs = {QUrl(QStringLiteral("file:///tmp/a.png"))};
    const struct {
        const char* name;
        Clipboard::Content clipboard;
        Outcome expected;
    } cases[] = {
        {"text at the limit", content({{kUtf8, textAtLimit}}),
         captured(textFrom(QString::fromLatin1(textAtLimit), std::nullopt))},
        {"text over the limit", content({{kUtf8, textOverLimit}}), nothing()},
        {"plain text over the limit", content({{kPlain, textOverLimit}}), nothing()},
        {"image over the limit with a text",
         content({{kPng, imageOverLimit}, {kUtf8, "Bildtitel"}}), nothing()},
        {"rich text over the limit", content({{kUtf8, "t"}, {kRtf, textOverLimit}}),
         captured(textWithoutRtf)},
        {"files beside an image over the limit",
         content({{kUriList, "file:///tmp/a.png"}, {kPng, imageOverLimit}}), captured(files)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatcherFixture f;
        f.clipboard.copyFromOtherProgram(c.clipboard);
        // A copy dropped for its size gives no outcome at all; it must not show up as a refusal,
        // which is kept for secret contents and excluded applications.
        EXPECT_EQ(f.pollOnce(), c.expected);
    }
}

// The content arrives after the poll: the decision uses what held when the change was seen.
TEST(PasteboardWatcherTest, LateContentIsJudgedByTheChangesMoment) {
    WatcherFixture f;
    f.clipboard.setHoldingReads(true);
    f.windows.setFrontmostApplication(kEditor);
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "spät"}}));
    // The read starts here and stays open. The front application, Gedit, and the running state
    // belong to this moment, whatever changes before the answer comes.
    f.watcher.poll();
    f.windows.setFrontmostApplication(kKeePassXC);
    // Either change would lose the copy if it were judged on arrival: KeePassXC is excluded, and a
    // paused watcher captures nothing.
    f.watcher.setPaused(true);
    EXPECT_TRUE(f.captures.empty());

    f.clipboard.deliverHeldReads();

    ASSERT_EQ(f.captures.size(), 1u);
    EXPECT_EQ(f.captures.front(), textFrom(QStringLiteral("spät"), kEditor));
}

// An owner leaves and the next copy comes before the reader gets to either change, as on a busy
// machine: both reads find the next copy, which is captured once.
TEST(PasteboardWatcherTest, ReadsOfTwoChangesThatFindTheSameCopyCaptureItOnce) {
    WatcherFixture f;
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "erste Kopie"}}));
    f.watcher.poll();
    f.clipboard.setHoldingReads(true);
    f.clipboard.ownerExits();
    // The owner's exit is a change of its own, so this poll opens a read although the clipboard is
    // empty. The poll after the next copy opens a second one.
    f.watcher.poll();
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "zweite Kopie"}}));
    f.watcher.poll();

    // Both open reads are answered with "zweite Kopie". The watcher has to notice that they
    // brought the same copy, or the list below would hold it twice.
    f.clipboard.deliverHeldReadsOfTheCurrentCopy();

    EXPECT_EQ(f.captures,
              (std::vector<CapturedContent>{textFrom(QStringLiteral("erste Kopie"), {}),
                                            textFrom(QStringLiteral("zweite Kopie"), {})}));
}

// The same text copied twice is two copies; each is captured (the history moves it up).
TEST(PasteboardWatcherTest, SameTextCopiedAgainIsCapturedAgain) {
    WatcherFixture f;
    for (int copy = 0; copy < 2; ++copy) {
        f.clipboard.copyFromOtherProgram(content({{kUtf8, "noch einmal"}}));
        f.watcher.poll();
    }
    // Copies are told apart by the change they belong to and not by their text, so suppressing
    // double reads must not swallow a real second copy.
    EXPECT_EQ(f.captures.size(), 2u);
}

TEST(PasteboardWatcherTest, ContentArrivingAfterTheWatcherIsGoneIsDropped) {
    FakeClipboard clipboard;
    clipboard.setHoldingReads(true);
    FakeWindowSystem windows;
    int captures = 0;
    {
        PasteboardWatcher watcher(clipboard, windows, {},
                                  [&](const CapturedContent&) { ++captures; });
        clipboard.copyFromOtherProgram(content({{kUtf8, "x"}}));
        // Leaves a read open when the watcher is destroyed at the end of the block. The answer
        // delivered later must not reach the destroyed object; the counter lives outside, so a
        // stray capture would be seen.
        watcher.poll();
    }
    clipboard.deliverHeldReads();
    EXPECT_EQ(captures, 0);
}

TEST(PasteboardWatcherTest, TiffOnlyImageArrivesAsPng) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    // Writing TIFF depends on Qt's image format plugin. Where it is not installed, the test stops
    // here instead of blaming the watcher.
    ASSERT_TRUE(image.save(&buffer, "TIFF"));

    WatcherFixture f;
    f.clipboard.copyFromOtherProgram(
        content({{QString::fromLatin1(Clipboard::kTiffType), tiff}}));
    const Outcome outcome = f.pollOnce();

    ASSERT_TRUE(outcome.captured);
    ASSERT_TRUE(outcome.captured->pngImageData);
    // The signature is checked before decoding, because handing on the TIFF bytes under the PNG
    // field would otherwise be harder to tell from a bad conversion.
    EXPECT_TRUE(outcome.captured->pngImageData->startsWith("\x89PNG"));
    const QImage decoded = QImage::fromData(*outcome.captured->pngImageData, "PNG");
    EXPECT_EQ(decoded.size(), image.size());
    // The last pixel of the 3 by 2 image. PNG is lossless, so the colour has to match exactly.
    EXPECT_EQ(decoded.pixelColor(2, 1), QColor(10, 200, 30));
}

TEST(PasteboardWatcherTest, BrokenTiffIsNoImage) {
    WatcherFixture f;
    f.clipboard.copyFromOtherProgram(
        content({{QString::fromLatin1(Clipboard::kTiffType), "II*\0garbage"}, {kUtf8, "t"}}));
    const Outcome outcome = f.pollOnce();
    // An image that cannot be decoded is treated as not offered and the text is still captured,
    // unlike an image over the size limit, which drops the whole copy.
    ASSERT_TRUE(outcome.captured);
    EXPECT_FALSE(outcome.captured->pngImageData);
    EXPECT_EQ(outcome.captured->plainText, QStringLiteral("t"));
}

TEST(PasteboardWatcherTest, ContentPresentAtCreationIsNeverCaptured) {
    FakeClipboard clipboard;
    clipboard.copyFromOtherProgram(content({{kUtf8, "schon da"}}));
    FakeWindowSystem windows;
    int captures = 0;
    PasteboardWatcher watcher(clipboard, windows, {}, [&](const CapturedContent&) { ++captures; });

    // The constructor takes over the current change count, so content that was there before counts
    // as already seen and the first poll finds no change.
    EXPECT_EQ(watcher.lastChangeCount(), clipboard.changeCount());
    watcher.poll();
    EXPECT_EQ(captures, 0);
}

TEST(PasteboardWatcherTest, UnchangedClipboardIsNotRead) {
    WatcherFixture f;
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "eins"}}));
    EXPECT_TRUE(f.pollOnce().captured);
    // Taken after the first capture. The two polls that follow must find the same change count and
    // leave without a read, as each read is a request to the program that owns the clipboard.
    const int reads = f.clipboard.readCount();

    EXPECT_EQ(f.pollOnce(), nothing());
    EXPECT_EQ(f.pollOnce(), nothing());
    EXPECT_EQ(f.clipboard.readCount(), reads);
    EXPECT_EQ(f.policyCalls, 1);
}

TEST(PasteboardWatcherTest, EveryChangeCountsEvenWithSameContent) {
    WatcherFixture f;
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "gleich"}}));
    EXPECT_TRUE(f.pollOnce().captured);
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "gleich"}}));
    EXPECT_TRUE(f.pollOnce().captured);
    EXPECT_EQ(f.watcher.lastChangeCount(), f.clipboard.changeCount());
}

TEST(PasteboardWatcherTest, SeveralChangesBetweenPollsGiveOneCaptureOfTheLatest) {
    WatcherFixture f;
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "alt"}}));
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "neu"}}));
    // Only the latest state can be read, so the two copies are one change to this poll. It takes
    // over the newest count, and "alt" is never seen.
    EXPECT_EQ(f.pollOnce(), captured(textFrom("neu", std::nullopt)));
    EXPECT_EQ(f.pollOnce(), nothing());
}

// A change taken in while paused or suspended stays forgotten after the pause ends.
TEST(PasteboardWatcherTest, PausedOrSuspendedChangeIsNeverCaptured) {
    for (const bool suspend : {false, true}) {
        SCOPED_TRACE(suspend ? "suspended" : "paused");
        WatcherFixture f;
        // An excluded application is in front on purpose: a watcher that still judged copies
        // during the pause would report a refusal, and the next check would show it.
        f.windows.setFrontmostApplication(kKeePassXC);
        suspend ? f.watcher.setSuspended(true) : f.watcher.setPaused(true);
        f.clipboard.copyFromOtherProgram(content({{kUtf8, "während Pause"}}));

        EXPECT_EQ(f.pollOnce(), nothing());  // not even a refusal is counted
        EXPECT_EQ(f.clipboard.readCount(), 0);
        EXPECT_EQ(f.policyCalls, 0);

        suspend ? f.watcher.setSuspended(false) : f.watcher.setPaused(false);
        // The poll during the pause has already taken over the change count, so ending the pause
        // does not bring the copy back. Otherwise something copied in a pause would end up in the
        // history.
        EXPECT_EQ(f.pollOnce(), nothing());

        f.windows.setFrontmostApplication(kEditor);
        f.clipboard.copyFromOtherProgram(content({{kUtf8, "danach"}}));
        EXPECT_EQ(f.pollOnce(), captured(textFrom("danach", kEditor)));
    }
}

TEST(PasteboardWatcherTest, PausedAndSuspendedAreIndependent) {
    WatcherFixture f;
    f.watcher.setPaused(true);
    f.watcher.setSuspended(true);
    // Lifts the suspension only. If both calls shared one flag, this would also end the pause the
    // user had set, and the copy below would be captured.
    f.watcher.setSuspended(false);
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "x"}}));
    EXPECT_EQ(f.pollOnce(), nothing());
    EXPECT_TRUE(f.watcher.isPaused());
}

TEST(PasteboardWatcherTest, EditedUserListAppliesFromNextCopy) {
    WatcherFixture f;
    f.windows.setFrontmostApplication(kEditor);
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "1"}}));
    EXPECT_TRUE(f.pollOnce().captured);

    f.userExcluded = {QStringLiteral("Gedit")};
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "2"}}));
    // The same application was captured a moment ago. The list is read again for each change, so
    // the edit works without creating a new watcher.
    EXPECT_EQ(f.pollOnce(), blocked(Decision::blockedExcludedApp));
}

// Where the front window need not be where a copy came from (a native window of a Wayland
// session, unseen from XWayland), the copy is neither named after the front application nor
// refused for it: an excluded front application must not swallow other programs' copies.
// What the content itself says still refuses it.
TEST(PasteboardWatcherTest, FrontApplicationThatIsNoSourceNeitherNamesNorRefuses) {
    const App xterm{QStringLiteral("XTerm"), QStringLiteral("XTerm")};
    struct Row {
        const char* name;
        bool frontIsSource;
        std::optional<App> front;
        Clipboard::Content clipboard;
        Outcome expected;
    };
    // Rows come in pairs with the same front application and content, so the outcome changes with
    // the source setting alone. The row with KeePassXC shows that the built-in list is ignored as
    // well, not just the user's.
    const std::vector<Row> rows = {
        {"X11: the excluded front application refuses", true, xterm, content({{kUtf8, "a"}}),
         blocked(Decision::blockedExcludedApp)},
        {"X11: the front application is named", true, kEditor, content({{kUtf8, "a"}}),
         captured(textFrom("a", kEditor))},
        {"Wayland: an excluded front application refuses nothing", false, xterm,
         content({{kUtf8, "a"}}), captured(textFrom("a", std::nullopt))},
        {"Wayland: no front application is named", false, kEditor, content({{kUtf8, "a"}}),
         captured(textFrom("a", std::nullopt))},
        {"Wayland: a password manager in front refuses nothing", false, kKeePassXC,
         content({{kUtf8, "a"}}), captured(textFrom("a", std::nullopt))},
        {"Wayland: the password-manager hint still refuses", false, kEditor,
         content({{kUtf8, "geheim"}, {kHint, "secret"}}), blocked(Decision::blockedConcealed)},
    };
    for (const Row& row : rows) {
        WatcherFixture f;
        f.userExcluded = {QStringLiteral("XTerm")};
        f.watcher.setFrontApplicationIsSource(row.frontIsSource);
        f.windows.setFrontmostApplication(row.front);
        f.clipboard.copyFromOtherProgram(row.clipboard);
        EXPECT_EQ(f.pollOnce(), row.expected) << row.name;
    }
}

TEST(PasteboardWatcherTest, RefusalsGoNowhereUntilHandlerSet) {
    FakeClipboard clipboard;
    FakeWindowSystem windows;
    int captures = 0;
    // The policy provider is empty as well. The watcher still has to judge the copy, since the
    // hint keeps it from being captured.
    PasteboardWatcher watcher(clipboard, windows, {}, [&](const CapturedContent&) { ++captures; });
    clipboard.copyFromOtherProgram(content({{kUtf8, "x"}, {kHint, "secret"}}));
    watcher.poll();  // must not call an empty handler
    EXPECT_EQ(captures, 0);
}

// --- Watching: the clipboard's change notice captures at once, the poll is the fallback ------

// Long enough that no poll comes during a test: a capture can only come from a notice.
constexpr double kNoPollSoon = 3600;
// Short enough that a test sees many polls.
constexpr double kPollOften = 0.01;

TEST(PasteboardWatcherTest, NoticeCapturesAtOnceWithoutWaitingForThePoll) {
    WatcherFixture f;
    f.windows.setFrontmostApplication(kEditor);
    // Starting the polling also subscribes to the clipboard's change notices. No event loop runs
    // before the check, so the capture has to happen inside the copy call itself.
    f.watcher.startPolling(kNoPollSoon);

    f.clipboard.copyFromOtherProgram(content({{kUtf8, "sofort"}}));

    ASSERT_EQ(f.captures.size(), 1u);
    EXPECT_EQ(f.captures.front(), textFrom("sofort", kEditor));
}

// The notice runs the same look as the poll: paused, suspended and the program's own marked
// writes are handled as they are there, and a refusal is reported once.
TEST(PasteboardWatcherTest, NoticeKeepsTheWatchersDecisions) {
    struct Row {
        const char* name;
        std::function<void(WatcherFixture&)> change;
        size_t captures;
        std::vector<Decision> refusals;
    };
    const Clipboard::Content text = content({{kUtf8, "x"}});
    const std::vector<Row> rows = {
        {"paused",
         [&](WatcherFixture& f) {
             f.watcher.setPaused(true);
             f.clipboard.copyFromOtherProgram(text);
             // The pause is over before anything is checked. A notice that was put off instead of
             // handled during the pause would now be captured by the poll below.
             f.watcher.setPaused(false);
         },
         0, {}},
        {"suspended",
         [&](WatcherFixture& f) {
             f.watcher.setSuspended(true);
             f.clipboard.copyFromOtherProgram(text);
             f.watcher.setSuspended(false);
         },
         0, {}},
        {"own marked write",
         [&](WatcherFixture& f) { restorePasteboard(f.clipboard, PasteboardSnapshot{{text}}); },
         0, {}},
        {"concealed", [&](WatcherFixture& f) {
             f.clipboard.copyFromOtherProgram(content({{kUtf8, "x"}, {kHint, "secret"}}));
         },
         0, {Decision::blockedConcealed}},
        {"owner exits", [&](WatcherFixture& f) { f.clipboard.ownerExits(); }, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatcherFixture f;
        f.watcher.startPolling(kNoPollSoon);
        row.change(f);
        // Checked before the poll, so it shows that the notice alone took over the change, even
        // where nothing was captured.
        EXPECT_EQ(f.watcher.lastChangeCount(), f.clipboard.changeCount());
        // This extra poll must add nothing: a refusal reported by the notice may not be reported a
        // second time.
        f.watcher.poll();
        EXPECT_EQ(f.captures.size(), row.captures);
        EXPECT_EQ(f.refusals, row.refusals);
    }
}

TEST(PasteboardWatcherTest, LostNoticeIsCaughtByThePoll) {
    WatcherFixture f;
    f.clipboard.setDroppingChangeNotices(true);
    f.watcher.startPolling(kPollOften);

    f.clipboard.copyFromOtherProgram(content({{kUtf8, "verspätet"}}));
    // No events have run yet and the notice was dropped, so nothing can have been captured. The
    // capture awaited below therefore comes from the timer.
    EXPECT_TRUE(f.captures.empty());

    ASSERT_TRUE(runEventsUntil([&] { return !f.captures.empty(); }, 5000));
    EXPECT_EQ(f.captures.front().plainText, QStringLiteral("verspätet"));
}

TEST(PasteboardWatcherTest, NoticeAndPollCaptureAChangeOnce) {
    WatcherFixture f;
    f.watcher.startPolling(kPollOften);
    f.clipboard.copyFromOtherProgram(content({{kUtf8, "einmal"}}));
    // The notice has already captured the copy by now, so this count includes its read, and the
    // polls that follow must not add to it.
    const int reads = f.clipboard.readCount();

    runEventsFor(100);

    EXPECT_EQ(f.captures.size(), 1u);
    EXPECT_EQ(f.clipboard.readCount(), reads);
    EXPECT_EQ(f.policyCalls, 1);
}

TEST(PasteboardWatcherTest, NoNoticeIsHeardOnceWatchingStops) {
    FakeClipboard clipboard;
    FakeWindowSystem windows;
    int captures = 0;
    // Held by pointer so that the test can destroy the watcher while the clipboard lives on.
    auto watcher = std::make_unique<PasteboardWatcher>(
        clipboard, windows, PasteboardWatcher::PolicyProvider{},
        [&](const CapturedContent&) { ++captures; });
    watcher->startPolling(kNoPollSoon);
    watcher->stopPolling();
    clipboard.copyFromOtherProgram(content({{kUtf8, "a"}}));
    EXPECT_EQ(captures, 0);

    watcher->startPolling(kNoPollSoon);
    // Destroyed while still watching, without stopPolling(), so the destructor itself has to end
    // the subscription.
    watcher.reset();  // the clipboard must not call into the watcher that is gone
    clipboard.copyFromOtherProgram(content({{kUtf8, "b"}}));
    EXPECT_EQ(captures, 0);
}

TEST(SensitiveContentPolicyTest, ListsHoldTheKnownNames) {
    EXPECT_EQ(SensitiveContentPolicy::refusedPasteboardTypes().size(), 8);
    EXPECT_TRUE(SensitiveContentPolicy::refusedPasteboardTypes().contains(kHint));
    // One set holds bundle identifiers and Linux window class names side by side, because an
    // application's identifier may be either, depending on the platform.
    for (const char* id : {"com.1password.1password", "com.keepersecurity.keeperdesktop",
                           "com.apple.keychainaccess", "KeePassXC", "Bitwarden", "1Password"}) {
        EXPECT_TRUE(SensitiveContentPolicy::defaultExcludedBundleIDs().contains(id)) << id;
    }
    // The number is pinned on purpose: a new value inserted before this one in the enumeration
    // would shift it and fail here.
    EXPECT_EQ(static_cast<int>(Decision::blockedExcludedApp), 3);
}

TEST(SensitiveContentPolicyTest, EmptyTypesAndNoAppAllow) {
    EXPECT_EQ(SensitiveContentPolicy().decide({}, std::nullopt), Decision::allow);
}

TEST(InternalMarkerTest, NameFollowsBundleIdentifier) {
    EXPECT_EQ(internalMarkerType(),
              "application/x-" + BundleInfo::bundleIdentifier() + ".internal");
    // Compares the characters and not the pointers. Other tests expect the marker's data as a
    // literal "1", so a new value has to be changed there too.
    EXPECT_STREQ(kInternalMarkerValue, "1");
}

}  // namespace
