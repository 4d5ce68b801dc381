// The heads-up display of the paste stack: its window's life beside the stack, its placement,
// and what its view model shows and does.
#include <PasteService.h>
#include <PasteStackController.h>
#include <PasteStackHUDController.h>
#include <PasteStackHUDModel.h>
#include <PasteStackHUDWindow.h>

#include <FakeClipboard.h>
#include <FakeKeyWatcher.h>
#include <FakeSettingsBackend.h>
#include <FakeSyntheticInput.h>
#include <FakeWindowSystem.h>
#include <ManualScheduler.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Only the kind and the plain text are set, which is enough for these tests, as the preview they
// check is drawn from the plain text.
ClipItem textClip(const QString& text) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = text;
    return item;
}

// Numbering starts at 1 like the counter's, so at position 2 of the stack, counted from 0, the
// next clip is "clip 3".
QList<ClipItem> numberedClips(int count) {
    QList<ClipItem> result;
    for (int i = 1; i <= count; ++i) {
        result.append(textClip(QStringLiteral("clip %1").arg(i)));
    }
    return result;
}

// Records the life of every window the HUD controller makes.
struct WindowLog {
    // The counts live outside the window because the destroyed count can only be read once the
    // window is gone. Made minus destroyed gives the number of windows still alive.
    int made = 0;
    int shown = 0;
    int hidden = 0;
    int destroyed = 0;
};

// Puts nothing on screen and only counts calls. It keeps a reference to the log, so the log must
// outlive every window, including one still open when a test ends.
class FakeHUDWindow : public PasteStackHUDWindow {
public:
    explicit FakeHUDWindow(WindowLog& log) : m_log(log) { ++m_log.made; }
    ~FakeHUDWindow() override { ++m_log.destroyed; }
    void show() override { ++m_log.shown; }
    void hide() override { ++m_log.hidden; }

private:
    WindowLog& m_log;
};

class PasteStackHUDTest : public ::testing::Test {
protected:
    // The callback is set in the body, after all members are built, so m_hud exists by the time a
    // change can reach it.
    PasteStackHUDTest() {
        // Wired as the application wires it: every change shows or hides the window.
        m_stack.setOnChange([this] {
            if (m_stack.isActive()) {
                m_hud.show();
            } else {
                m_hud.hide();
            }
        });
    }

    // The press alone may leave work waiting in the manual scheduler. Running it all here means
    // the stack has already moved on when the caller checks it, with no real waiting.
    void pressCtrlV() {
        m_keys.press(Qt::Key_V, Qt::ControlModifier);
        m_scheduler.runAll();
    }

    // Declaration order matters. The service and the stack take references to the fakes above
    // them, and m_log comes before m_hud so that a window destroyed along with the controller can
    // still write its count.
    FakeClipboard m_clipboard;
    FakeWindowSystem m_windows;
    FakeSyntheticInput m_input;
    ManualScheduler m_scheduler;
    PasteService m_service{m_clipboard, m_windows, m_input, m_scheduler};
    FakeKeyWatcher m_keys;
    PasteStackController m_stack{m_service, m_keys, m_scheduler, [] { return true; }};
    WindowLog m_log;
    // The controller calls this factory for each window it needs, so every window counts into the
    // same log.
    PasteStackHUDController m_hud{[this] { return std::make_unique<FakeHUDWindow>(m_log); }};
    PasteStackHUDModel m_model{m_stack};
};

// Start, paste and step back each report a change, and the fixture answers each with show(). The
// single count shows that repeated calls keep the existing window.
TEST_F(PasteStackHUDTest, windowIsBuiltOncePerStackAndGoneWhenItEnds) {
    m_stack.start(numberedClips(3));
    pressCtrlV();
    m_stack.back();
    EXPECT_EQ(m_log.made, 1);  // changes redraw the content, they do not rebuild the window
    EXPECT_EQ(m_log.shown, 1);
    EXPECT_NE(m_hud.panel(), nullptr);

    m_stack.cancel();
    EXPECT_EQ(m_hud.panel(), nullptr);
    // The start also resets the stack, but no window exists at that point, so only the cancel is
    // counted as a hide.
    EXPECT_EQ(m_log.hidden, 1);
    EXPECT_EQ(m_log.destroyed, 1);

    m_stack.start(numberedClips(2));
    EXPECT_EQ(m_log.made, 2);  // a fresh window for the next stack
}

// Pasting the last clip ends the stack by itself; no cancel is needed for the window to go.
TEST_F(PasteStackHUDTest, oneClipStackEndsWithOneCtrlV) {
    m_stack.start(numberedClips(1));
    EXPECT_EQ(m_model.counter(), "Strg+V fügt ein · 1 von 1");
    ASSERT_NE(m_hud.panel(), nullptr);

    pressCtrlV();
    EXPECT_FALSE(m_stack.isActive());
    EXPECT_EQ(m_hud.panel(), nullptr);
}

TEST_F(PasteStackHUDTest, restartingLeavesExactlyOneWindow) {
    m_stack.start(numberedClips(3));
    // The reset before the new stack removes the old window; the new stack builds its own.
    m_stack.start(numberedClips(2));
    EXPECT_NE(m_hud.panel(), nullptr);
    // The difference is checked, not the single counts: two windows made and one destroyed leave
    // one.
    EXPECT_EQ(m_log.made - m_log.destroyed, 1);
}

// Both rows imply a window 480 wide and 64 high. On the first screen x is 640 - 240 = 400, on the
// second 1280 + 960 - 240 = 2000. There y is 995.52 - 64 = 931.52, which must round to 932;
// cutting the fraction off would give 931.
TEST(PasteStackHUDPlacementTest, centredWithItsBottomEightPercentAboveTheFreeArea) {
    struct Case {
        QRect available;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        // 800 high: the bottom edge 64 above 800, the top another 64 higher.
        {QRect(0, 0, 1280, 800), QPoint(400, 672)},
        // A second screen to the right, below a 24-pixel top panel: bottom 1080 - 84.48.
        {QRect(1280, 24, 1920, 1056), QPoint(2000, 932)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasteStackHUDWindow::placement(c.available), c.expected);
    }
}

// The model must also answer without a stack, with a dash as the preview. Going back becomes
// possible only once the stack has left its first clip.
TEST_F(PasteStackHUDTest, modelShowsTheNextClipAndHowFarTheStackGot) {
    EXPECT_EQ(m_model.preview(), "–");
    EXPECT_FALSE(m_model.canGoBack());

    m_stack.start(numberedClips(3));
    EXPECT_EQ(m_model.nextLabel(), "Als Nächstes:");
    EXPECT_EQ(m_model.preview(), "clip 1");
    EXPECT_FALSE(m_model.canGoBack());

    pressCtrlV();
    pressCtrlV();
    EXPECT_EQ(m_model.preview(), "clip 3");
    EXPECT_EQ(m_model.counter(), "Strg+V fügt ein · 3 von 3");
    EXPECT_EQ(m_model.dots(), (QStringList{"done", "done", "current"}));
    EXPECT_TRUE(m_model.canGoBack());
}

// The text has 50 characters in 100 code units, and 46 characters in 92 units must remain. Cutting
// by code units would keep only 23 characters. No ellipsis is added.
TEST_F(PasteStackHUDTest, previewIsCutToFortySixCharacters) {
    // "é" written as e + combining accent: one character of two code units.
    const QString decomposed = QStringLiteral("e\u0301");
    m_stack.start({textClip(decomposed.repeated(50))});
    EXPECT_EQ(m_model.preview(), decomposed.repeated(46));
}

// A skipped clip counts as done, just like a pasted one. With 12 clips and one skip that gives one
// done, one current and ten pending; one clip more and the list is empty.
TEST_F(PasteStackHUDTest, dotsOnlyForStacksOfAtMostTwelveClips) {
    m_stack.start(numberedClips(12));
    m_stack.skip();
    QStringList expected{"done", "current"};
    for (int i = 0; i < 10; ++i) {
        expected.append("pending");
    }
    EXPECT_EQ(m_model.dots(), expected);

    m_stack.start(numberedClips(13));
    EXPECT_TRUE(m_model.dots().isEmpty());
}

TEST_F(PasteStackHUDTest, buttonsWorkTheStackAndAnnounceTheChange) {
    int changes = 0;
    QObject::connect(&m_model, &PasteStackHUDModel::changed, [&] { ++changes; });
    m_stack.start(numberedClips(3));
    const int afterStart = changes;
    // One start is announced twice, first for the reset and then for the new stack, even when
    // nothing was running before.
    EXPECT_EQ(afterStart, 2);

    m_model.skip();
    EXPECT_EQ(m_stack.position(), 1);
    m_model.back();
    EXPECT_EQ(m_stack.position(), 0);
    m_model.cancel();
    EXPECT_FALSE(m_stack.isActive());
    // Skip, back and cancel add exactly one announcement each, so the total is 2 + 3 = 5.
    EXPECT_EQ(changes, afterStart + 3);
    EXPECT_EQ(m_model.backHelp(), "Ein Item zurück");
    EXPECT_EQ(m_model.skipHelp(), "Item überspringen");
    EXPECT_EQ(m_model.cancelHelp(), "Stapel abbrechen (Rest verwerfen)");
}

// The model is built with the fixture, before the language is set, so its texts cannot be fixed at
// construction.
TEST_F(PasteStackHUDTest, textsFollowTheInterfaceLanguage) {
    FakeSettingsBackend settings;
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    SettingsBackend::setStandard(&settings);
    m_stack.start(numberedClips(2));

    EXPECT_EQ(m_model.nextLabel(), "Up next:");
    EXPECT_EQ(m_model.counter(), "Ctrl+V pastes · 1 of 2");
    EXPECT_EQ(m_model.cancelHelp(), "Cancel stack (discard the rest)");
    // The backend is a local object, so it must be unregistered before it goes out of scope. The
    // checks above use EXPECT, which lets a failing test still reach this line.
    SettingsBackend::setStandard(nullptr);
}

}  // namespace
