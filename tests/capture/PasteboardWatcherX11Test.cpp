// The watcher against a real X server (run through tests/scripts/with-xvfb.sh): another
// program's copy is captured, at once through the clipboard's change notice (XFixes) and without
// waiting for the polling timer, the program's own marked write is not, an
// owner that exits leaves no clip behind, and a copy far over the history's limits is refused
// without stalling the event loop or taking the copy's size in memory.
#include "PasteboardSnapshot.h"
#include "PasteboardWatcher.h"

#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>

#include <QtApplicationEnvironment.h>
#include <ResidentMemory.h>
#include <StallMonitor.h>
#include <X11TestSupport.h>
#include <XclipOwner.h>

#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("PasteboardWatcherX11Test",
                                                  QtTestPlatform::x11));

class PasteboardWatcherX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
        m_clipboard = std::make_unique<QtClipboard>();
        m_windows = std::make_unique<X11WindowSystem>();
        m_watcher = std::make_unique<PasteboardWatcher>(
            *m_clipboard, *m_windows, [] { return SensitiveContentPolicy(); },
            [this](const CapturedContent& content) { m_captures.push_back(content); });
        m_watcher->setOnBlocked(
            [this](SensitiveContentPolicy::CaptureDecision) { ++m_refusals; });
        m_watcher->startPolling(0.2);
    }

    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<X11WindowSystem> m_windows;
    std::unique_ptr<PasteboardWatcher> m_watcher;
    std::vector<CapturedContent> m_captures;
    int m_refusals = 0;
};

TEST_F(PasteboardWatcherX11Test, OtherProgramsCopyIsCapturedAndOwnMarkedWriteIsNot) {
    XclipOwner xclip("Grüße aus xclip");
    ASSERT_TRUE(xclip.isReady());

    // Two poll periods and a half: one to see the change, time to ask the owner.
    ASSERT_TRUE(runEventsUntil([this] { return !m_captures.empty(); }, 500));
    ASSERT_EQ(m_captures.size(), 1u);
    EXPECT_EQ(m_captures.front().plainText, QStringLiteral("Grüße aus xclip"));
    // No window manager runs on the test display: no front application.
    EXPECT_EQ(m_captures.front().sourceAppBundleID, std::nullopt);

    Clipboard::Content own;
    own.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), "eingefügt");
    restorePasteboard(*m_clipboard, PasteboardSnapshot{{own}});
    const qint64 afterWrite = m_clipboard->changeCount();
    ASSERT_TRUE(runEventsUntil([&] { return m_watcher->lastChangeCount() >= afterWrite; }, 2000));

    EXPECT_EQ(m_captures.size(), 1u);
    EXPECT_EQ(m_refusals, 0);
    const Clipboard::Content served = m_clipboard->read();
    EXPECT_EQ(served.dataFor(internalMarkerType()), QByteArray("1"));
}

// No poll comes within the test: only the change notice can capture the copies.
TEST_F(PasteboardWatcherX11Test, CopiesAreCapturedThroughTheChangeNoticeWithoutAPoll) {
    m_watcher->startPolling(3600);
    for (const char* text : {"erste Kopie", "zweite Kopie"}) {
        const size_t before = m_captures.size();
        XclipOwner xclip(text);
        ASSERT_TRUE(xclip.isReady());
        ASSERT_TRUE(runEventsUntil([&] { return m_captures.size() > before; }, 5000))
            << text;
        EXPECT_EQ(m_captures.back().plainText, QString::fromUtf8(text));
    }
    EXPECT_EQ(m_captures.size(), 2u);
}

// The owner of a captured copy leaves and the next copy is made before this program hears of
// either: the reads of both changes find the next copy, which is captured once.
TEST_F(PasteboardWatcherX11Test, CopyAfterALeavingOwnerHeardOfLateIsCapturedOnce) {
    m_watcher->startPolling(3600);
    auto first = std::make_unique<XclipOwner>("erste Kopie");
    ASSERT_TRUE(first->isReady());
    ASSERT_TRUE(runEventsUntil([this] { return !m_captures.empty(); }, 5000));

    first.reset();
    const std::unique_ptr<XclipOwner> second = XclipOwner::withoutEvents("zweite Kopie");
    ASSERT_TRUE(second->isReady());
    ASSERT_TRUE(runEventsUntil([this] { return m_captures.size() >= 2; }, 5000));
    // Reads answer in order: once a later copy is captured, both changes have been read.
    XclipOwner third("dritte Kopie");
    ASSERT_TRUE(third.isReady());
    ASSERT_TRUE(runEventsUntil(
        [this] { return m_captures.back().plainText == QStringLiteral("dritte Kopie"); }, 5000));

    QStringList texts;
    for (const CapturedContent& capture : m_captures) {
        texts.append(capture.plainText.value_or(QString()));
    }
    EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(),
              "erste Kopie | zweite Kopie | dritte Kopie");
}

TEST_F(PasteboardWatcherX11Test, OtherProgramSeesTheMarker) {
    Clipboard::Content own;
    own.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), "markiert");
    restorePasteboard(*m_clipboard, PasteboardSnapshot{{own}});

    QProcess targets;
    targets.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                            QStringLiteral("clipboard"), QStringLiteral("-o"),
                                            QStringLiteral("-t"), QStringLiteral("TARGETS")});
    // This process serves the request, so the event loop must run while xclip waits.
    ASSERT_TRUE(
        runEventsUntil([&] { return targets.state() == QProcess::NotRunning; }, 10000));
    const QByteArray listed = targets.readAllStandardOutput();
    EXPECT_TRUE(listed.contains(internalMarkerType().toLatin1())) << listed.toStdString();
    EXPECT_TRUE(listed.contains("UTF8_STRING")) << listed.toStdString();
}

TEST_F(PasteboardWatcherX11Test, OwnerThatExitsLeavesNoClip) {
    {
        XclipOwner xclip("kurz");
        ASSERT_TRUE(xclip.isReady());
        ASSERT_TRUE(runEventsUntil([this] { return !m_captures.empty(); }, 5000));
        const qint64 before = m_clipboard->changeCount();
        xclip.stop();
        // Qt reports the owner's exit as a change of the clipboard.
        ASSERT_TRUE(runEventsUntil([&] { return m_clipboard->changeCount() > before; }, 5000));
    }
    const qint64 emptied = m_clipboard->changeCount();
    ASSERT_TRUE(runEventsUntil([&] { return m_watcher->lastChangeCount() >= emptied; }, 2000));
    EXPECT_EQ(m_captures.size(), 1u);
    EXPECT_TRUE(m_clipboard->read().isEmpty());
}

TEST_F(PasteboardWatcherX11Test, CopyFarOverTheLimitIsRefusedWhileTheEventLoopKeepsAnswering) {
    constexpr qint64 kCopyBytes = 200LL << 20;
    // Bounds far from the figures of a reader that takes the copy in whole on the event loop
    // (seconds, the copy's size several times over) and from the bench's targets. The event loop
    // counts as held by what the main thread did or waited for, not by the time it waited for a
    // processor, which a loaded machine stretches without bound.
    constexpr double kLongestHoldMs = 500;
    constexpr qint64 kMemoryGrowthBytes = 128LL << 20;

    // The later copy's program is started before the watch: this thread waits for its fork and
    // exec, which is no part of the watcher's work and which a busy machine stretches.
    const std::unique_ptr<XclipOwner> small = XclipOwner::startedFor("danach");
    const qint64 start = m_clipboard->changeCount();
    const std::unique_ptr<XclipOwner> big = XclipOwner::servingLetters(kCopyBytes);
    ASSERT_TRUE(big && big->isReady());
    StallMonitor stalls;
    const qint64 before = ResidentMemory::currentBytes();
    ASSERT_TRUE(ResidentMemory::resetPeak());
    stalls.start();

    ASSERT_TRUE(runEventsUntil([&] { return m_clipboard->changeCount() > start; }, 5000));
    const qint64 bigChange = m_clipboard->changeCount();
    ASSERT_TRUE(runEventsUntil([&] { return m_watcher->lastChangeCount() >= bigChange; }, 5000));
    // A small copy after the big one: once it is captured, the big one has been dealt with.
    runEventsFor(300);
    small->copy();
    ASSERT_TRUE(small->isReady());
    ASSERT_TRUE(runEventsUntil([this] { return !m_captures.empty(); }, 20000));
    runEventsFor(300);
    stalls.stop();

    const qint64 growth = ResidentMemory::peakBytes() - before;
    std::printf("event loop held at most %.0f ms (late at most %.0f ms, busy at most %.0f ms), "
                "resident peak +%lld MiB\n",
                stalls.maxHeldMs(), stalls.maxStallMs(), stalls.maxBusyMs(),
                static_cast<long long>(growth >> 20));
    EXPECT_LT(stalls.maxHeldMs(), kLongestHoldMs);
    EXPECT_LT(growth, kMemoryGrowthBytes);
    ASSERT_EQ(m_captures.size(), 1u);
    EXPECT_EQ(m_captures.front().plainText, QStringLiteral("danach"));
}

}  // namespace
