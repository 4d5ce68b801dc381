// The clipboard against a real X server (run through tests/scripts/with-xvfb.sh): background
// reads answer on the event loop in the order asked, also when the program's own content is
// answered without asking the X server; other programs asking for the program's content get
// each format it offers and a refusal for any other at once.
#include <linux/QtClipboard.h>

#include <QtApplicationEnvironment.h>
#include <StallMonitor.h>
#include <X11TestSupport.h>
#include <XcbSelectionRequester.h>
#include <XclipOwner.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("QtClipboardX11Test", QtTestPlatform::x11));

const QString kUtf8 = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);

class QtClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
    }
};

TEST_F(QtClipboardX11Test, BoundedReadsAnswerInTheOrderAsked) {
    QtClipboard clipboard;
    // Large enough to come in chunks, so that the other program's read takes a while.
    XclipOwner other(QByteArray(4 << 20, 'x'));
    ASSERT_TRUE(other.isReady());
    ASSERT_TRUE(runEventsUntil([&] { return clipboard.changeCount() > 0; }, 5000));
    std::vector<std::string> answers;

    clipboard.readBounded({{kUtf8, 8 << 20}}, [&](const Clipboard::Content& content) {
        answers.push_back("fremd");
        EXPECT_FALSE(content.isEmpty());
    });
    Clipboard::Content own;
    own.setData(kUtf8, "eigen");
    clipboard.write(own);
    clipboard.readBounded({{kUtf8, 8 << 20}}, [&](const Clipboard::Content& content) {
        answers.push_back(content.dataFor(kUtf8).value_or("?").toStdString());
    });
    EXPECT_TRUE(answers.empty());  // never within the call

    ASSERT_TRUE(runEventsUntil([&] { return answers.size() == 2; }, 20000));
    EXPECT_EQ(answers, (std::vector<std::string>{"fremd", "eigen"}));
}

// The ownership an owner's leaving ends is the one the bounded read of its copy named, not that
// of the copy before it.
TEST_F(QtClipboardX11Test, AbandonNamesTheOwnershipTheReadOfItsCopyNamed) {
    QtClipboard clipboard;
    std::vector<std::optional<Clipboard::Ownership>> ended;
    clipboard.addAbandonHandler(
        [&](std::optional<Clipboard::Ownership> left) { ended.push_back(left); });
    // The read that finds `text`: xclip says it owns the clipboard a moment before the server
    // has heard so.
    const auto readCopyOf = [&](const QByteArray& text) {
        std::optional<Clipboard::Content> read;
        runEventsUntil(
            [&] {
                if (read && read->dataFor(kUtf8) == text) {
                    return true;
                }
                read.reset();
                clipboard.readBounded({{kUtf8, 1024}},
                                      [&](Clipboard::Content content) { read = content; });
                return runEventsUntil([&] { return read.has_value(); }, 5000) &&
                       read->dataFor(kUtf8) == text;
            },
            5000);
        return read.value_or(Clipboard::Content());
    };

    XclipOwner first("erste");
    ASSERT_TRUE(first.isReady());
    const Clipboard::Content firstCopy = readCopyOf("erste");
    auto second = std::make_unique<XclipOwner>("zweite");
    ASSERT_TRUE(second->isReady());
    const Clipboard::Content secondCopy = readCopyOf("zweite");
    ASSERT_EQ(firstCopy.dataFor(kUtf8), QByteArray("erste"));
    ASSERT_EQ(secondCopy.dataFor(kUtf8), QByteArray("zweite"));
    second->stop();
    ASSERT_TRUE(runEventsUntil([&] { return !ended.empty(); }, 5000));

    ASSERT_TRUE(firstCopy.ownership);
    ASSERT_TRUE(secondCopy.ownership);
    EXPECT_NE(firstCopy.ownership, secondCopy.ownership);
    EXPECT_EQ(ended, (std::vector<std::optional<Clipboard::Ownership>>{secondCopy.ownership}));
}

// Regression: PRIMARY's bounded reads read the whole selection on the event loop, so a paste
// into a Shift+Insert terminal froze while another program held a huge selection.
TEST_F(QtClipboardX11Test, PrimaryIsReadInTheBackgroundAndGivenUpPastTheLimit) {
    constexpr qint64 kSelectionBytes = 200LL << 20;
    constexpr qint64 kLimit = 1 << 20;
    // Far from the seconds a read in whole on the event loop takes. The event loop counts as
    // held by what the main thread did or waited for, not by its wait for a processor, which a
    // loaded machine stretches without bound.
    constexpr double kLongestHoldMs = 500;
    QtClipboard clipboard;
    Clipboard* const primary = clipboard.primarySelection();
    ASSERT_NE(primary, nullptr);
    const std::unique_ptr<XclipOwner> big =
        XclipOwner::servingLetters(kSelectionBytes, QStringLiteral("primary"));
    ASSERT_TRUE(big && big->isReady());
    ASSERT_TRUE(runEventsUntil([&] { return primary->changeCount() > 0; }, 5000));

    StallMonitor stalls;
    stalls.start();
    std::optional<Clipboard::Content> answer;
    primary->readBounded({{kUtf8, kLimit}},
                         [&](Clipboard::Content content) { answer = std::move(content); });
    EXPECT_FALSE(answer);  // never within the call
    ASSERT_TRUE(runEventsUntil([&] { return answer.has_value(); }, 20000));
    stalls.stop();

    std::printf("event loop held at most %.0f ms (late at most %.0f ms, busy at most %.0f ms)\n",
                stalls.maxHeldMs(), stalls.maxStallMs(), stalls.maxBusyMs());
    EXPECT_LT(stalls.maxHeldMs(), kLongestHoldMs);
    EXPECT_EQ(answer->types, QStringList{kUtf8});
    EXPECT_EQ(answer->overLimitTypes, QStringList{kUtf8});
    EXPECT_FALSE(answer->dataFor(kUtf8));
}

}  // namespace

namespace {

TEST_F(QtClipboardX11Test, PlainTextReadTakesOnlyText) {
    QtClipboard clipboard;
    clipboard.write({});
    EXPECT_EQ(clipboard.readPlainText(), std::nullopt);
    Clipboard::Content own;
    own.setData(kUtf8, QStringLiteral("eigen").toUtf8());
    clipboard.write(own);
    EXPECT_EQ(clipboard.readPlainText(), QStringLiteral("eigen"));

    {
        const qint64 beforeOther = clipboard.changeCount();
        XclipOwner other(QByteArray("Grüße von Anna"));
        ASSERT_TRUE(other.isReady());
        ASSERT_TRUE(runEventsUntil([&] { return clipboard.changeCount() > beforeOther; }, 5000));
        EXPECT_EQ(clipboard.readPlainText(), QStringLiteral("Grüße von Anna"));
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bild.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1024, '\0'));
    file.close();
    const qint64 before = clipboard.changeCount();
    auto image = XclipOwner::servingFile(path, QStringLiteral("image/png"));
    ASSERT_TRUE(image->isReady());
    ASSERT_TRUE(runEventsUntil([&] { return clipboard.changeCount() > before; }, 5000));
    // An image alone is no text, and its bytes are never fetched for the question.
    EXPECT_EQ(clipboard.readPlainText(), std::nullopt);
}

}  // namespace

namespace {

// Regression: while this program held an image, another program's request for text got a
// notice naming a property that was never written; Tk waited 5 s for it, its window frozen, and
// then pasted the text put back after the paste. Every format the content does not offer is
// refused at once, on both selections; the ones it offers are still served.
TEST_F(QtClipboardX11Test, FormatsTheContentDoesNotOfferAreRefusedAtOnce) {
    // Far above a refusal on an idle server (a few milliseconds), far below the seconds a
    // requestor waits for an answer that never comes.
    constexpr qint64 kRefusedWithinMs = 100;
    const QByteArray png("\x89PNG\r\n\x1a\n-bild-", 14);
    Clipboard::Content image;
    image.setData(QString::fromLatin1(Clipboard::kPngType), png);
    image.setData(QStringLiteral("application/x-app.tavrin.Tavrin.internal"), "1");
    Clipboard::Content text;
    text.setData(kUtf8, QStringLiteral("Grüße").toUtf8());
    struct Case {
        const char* name;
        Clipboard::Content content;
        QByteArray target;
        std::optional<QByteArray> served;  // none: refused
    };
    const Case cases[] = {
        {"image asked for UTF8_STRING", image, "UTF8_STRING", std::nullopt},
        {"image asked for STRING", image, "STRING", std::nullopt},
        {"image asked for TEXT", image, "TEXT", std::nullopt},
        {"image asked for text/plain", image, "text/plain", std::nullopt},
        {"image asked for another image format", image, "image/jpeg", std::nullopt},
        {"image asked for PNG", image, "image/png", png},
        {"text asked for UTF8_STRING", text, "UTF8_STRING", QStringLiteral("Grüße").toUtf8()},
        {"text asked for STRING", text, "STRING", QStringLiteral("Grüße").toLatin1()},
        {"text asked for PNG", text, "image/png", std::nullopt},
    };
    QtClipboard clipboard;
    ASSERT_NE(clipboard.primarySelection(), nullptr);
    for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
        XcbSelectionRequester requester(selection);
        ASSERT_TRUE(requester.isConnected());
        Clipboard& written =
            QByteArray(selection) == "CLIPBOARD" ? clipboard : *clipboard.primarySelection();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(selection) + ": " + c.name);
            written.write(c.content);

            const XcbSelectionRequester::Answer answer = requester.ask(c.target);

            ASSERT_TRUE(answer.answered) << "no answer within " << answer.milliseconds << " ms";
            EXPECT_EQ(answer.refused, !c.served.has_value());
            EXPECT_EQ(answer.data, c.served);
            if (!c.served) {
                EXPECT_LT(answer.milliseconds, kRefusedWithinMs);
            }
        }
    }
}

}  // namespace
