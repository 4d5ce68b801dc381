// The floating windows' keyboard behaviour: Escape, Space and the loss of the keyboard focus,
// on offscreen windows.

#include <DetachedOverlayPanel.h>
#include <FloatingPanel.h>
#include <QuickLookPanel.h>
#include <VoicePanel.h>
#include <X11KeyboardFocus.h>

#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace {

// One application for the whole run, gone before the program's static data.
const ::testing::Environment* const kGuiApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("window-panel-test",
                                                  QtTestPlatform::fromEnvironment,
                                                  useSoftwareQuickRenderer));

class WindowPanelTest : public ::testing::Test {
protected:
    static void press(QWindow& window, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    // Shows `window` and gives it the keyboard focus.
    static void activate(QWindow& window) {
        window.resize(200, 120);
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Another window of the program takes the keyboard focus.
    void focusElsewhere() {
        if (!m_other) {
            m_other = std::make_unique<QQuickWindow>();
        }
        activate(*m_other);
    }

    // An item that takes the focus and handles `key` itself.
    std::unique_ptr<QQuickItem> focusedItemHandling(QQuickWindow& window, const char* key) {
        QQmlComponent component(&m_engine);
        component.setData(QByteArray("import QtQuick\nItem { focus: true; Keys.on") + key +
                              "Pressed: (event) => event.accepted = true }",
                          QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        item->setParentItem(window.contentItem());
        item->forceActiveFocus();
        EXPECT_TRUE(item->hasActiveFocus());
        return item;
    }

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_other;
};

}  // namespace

TEST_F(WindowPanelTest, FloatingPanelEscapePrefersOnEscapeThenOnCancel) {
    FloatingPanel panel;
    int escapes = 0;
    int cancels = 0;

    press(panel, Qt::Key_Escape);  // neither set: nothing happens

    panel.onCancel = [&] { ++cancels; };
    press(panel, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    panel.onEscape = [&] { ++escapes; };
    press(panel, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(cancels, 1) << "with both set only onEscape runs";

    press(panel, Qt::Key_A);
    EXPECT_EQ(escapes + cancels, 2) << "other keys are not Escape";
}

TEST_F(WindowPanelTest, EscapeHandledByTheContentNeverReachesThePanel) {
    FloatingPanel panel;
    int escapes = 0;
    panel.onEscape = [&] { ++escapes; };
    activate(panel);
    const auto item = focusedItemHandling(panel, "Escape");
    press(panel, Qt::Key_Escape);
    EXPECT_EQ(escapes, 0);
}

TEST_F(WindowPanelTest, FloatingPanelClosesOnResignOnlyWhenItsRuleAgrees) {
    FloatingPanel panel;
    int cancels = 0;
    panel.onCancel = [&] { ++cancels; };

    activate(panel);
    focusElsewhere();
    EXPECT_EQ(cancels, 1) << "the default rule closes";

    panel.shouldCloseOnResign = [] { return false; };
    activate(panel);
    focusElsewhere();
    EXPECT_EQ(cancels, 1) << "a rule answering false keeps the panel";
}

// A window of the program put on screen moments before the panel opened steps back for it (the
// setup window), but the window manager may still hand it the keyboard it had promised; it
// hands it on once it has seen the window go. That loss does not close the panel.
TEST_F(WindowPanelTest, FloatingPanelStaysWhenAWindowThatSteppedBackGetsTheKeyboard) {
    FloatingPanel panel;
    int cancels = 0;
    panel.onCancel = [&] { ++cancels; };
    activate(panel);

    QQuickWindow steppedBack;
    steppedBack.resize(200, 120);
    steppedBack.show();
    steppedBack.requestActivate();
    steppedBack.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() != &panel; }, 2000))
        << "the keyboard never left the panel";
    EXPECT_EQ(cancels, 0);

    activate(panel);
    focusElsewhere();
    EXPECT_EQ(cancels, 1) << "a window of the program on screen that takes the keyboard closes it";
}

TEST_F(WindowPanelTest, VoiceAndOverlayPanelsOnlyAnswerEscape) {
    VoicePanel voice;
    DetachedOverlayPanel overlay;
    press(voice, Qt::Key_Escape);  // without onEscape: nothing
    press(overlay, Qt::Key_Escape);

    int voiceEscapes = 0;
    int overlayEscapes = 0;
    voice.onEscape = [&] { ++voiceEscapes; };
    overlay.onEscape = [&] { ++overlayEscapes; };
    press(voice, Qt::Key_Escape);
    press(overlay, Qt::Key_Escape);
    EXPECT_EQ(voiceEscapes, 1);
    EXPECT_EQ(overlayEscapes, 1);

    activate(voice);
    focusElsewhere();
    activate(overlay);
    focusElsewhere();
    EXPECT_TRUE(voice.isVisible()) << "losing the focus changes nothing";
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(voiceEscapes + overlayEscapes, 2);
}

TEST_F(WindowPanelTest, QuickLookClosesOnSpaceEscapeAndLosingTheFocus) {
    QuickLookPanel preview;
    int closes = 0;
    preview.onClose = [&] { ++closes; };

    press(preview, Qt::Key_Space);
    press(preview, Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    press(preview, Qt::Key_A);
    press(preview, Qt::Key_Return);
    EXPECT_EQ(closes, 2) << "other keys go on to the usual handling";

    activate(preview);
    focusElsewhere();
    EXPECT_EQ(closes, 3);
}

TEST_F(WindowPanelTest, QuickLookWithoutOnCloseHidesItself) {
    QuickLookPanel preview;
    activate(preview);
    press(preview, Qt::Key_Space);
    EXPECT_FALSE(preview.isVisible());

    activate(preview);
    focusElsewhere();
    EXPECT_FALSE(preview.isVisible()) << "losing the focus closes it even without onClose";
}

TEST_F(WindowPanelTest, QuickLookLeavesSpaceToContentThatTakesIt) {
    QuickLookPanel preview;
    int closes = 0;
    preview.onClose = [&] { ++closes; };
    activate(preview);
    const auto item = focusedItemHandling(preview, "Space");
    press(preview, Qt::Key_Space);
    EXPECT_EQ(closes, 0);
    press(preview, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

// Regression: a panel opened less than 100 ms after another window of the program lost the
// keyboard closed at once, on Qt's late report of that loss. A loss to no window of the program
// counts only when the X server took the keyboard from the panel itself after giving it.
TEST(X11KeyboardFocusTest, ALossCountsOnlyOnceTheServerTookTheKeyboardFromTheWindow) {
    QWindow window;
    window.create();
    const auto id = xcb_window_t(window.winId());
    enum Event { mapped, given, taken, takenFromTheWindowUnderThePointer, takenFromAnother };
    const auto send = [&](X11KeyboardFocus& focus, Event event) {
        xcb_generic_event_t raw{};
        if (event == mapped) {
            auto& map = reinterpret_cast<xcb_map_notify_event_t&>(raw);
            map.response_type = XCB_MAP_NOTIFY;
            map.event = map.window = id;
        } else {
            auto& change = reinterpret_cast<xcb_focus_in_event_t&>(raw);
            change.response_type = event == given ? XCB_FOCUS_IN : XCB_FOCUS_OUT;
            change.event = event == takenFromAnother ? id + 1 : id;
            change.detail = event == takenFromTheWindowUnderThePointer ? XCB_NOTIFY_DETAIL_POINTER
                                                                       : XCB_NOTIFY_DETAIL_NONLINEAR;
        }
        focus.nativeEventFilter("xcb_generic_event_t", &raw, nullptr);
    };
    const struct {
        const char* name;
        std::vector<Event> events;
        bool lost;
    } cases[] = {
        {"no server reports on the window", {}, true},
        {"shown, not given the keyboard yet", {mapped}, false},
        {"another window of the program lost it", {mapped, takenFromAnother}, false},
        {"holds the keyboard", {mapped, given}, false},
        {"the server took it", {mapped, given, taken}, true},
        {"only the pointer left", {mapped, given, takenFromTheWindowUnderThePointer}, false},
        {"given back", {mapped, given, taken, given}, false},
        {"taken before it was shown again", {mapped, given, taken, mapped}, false},
    };
    for (const auto& c : cases) {
        X11KeyboardFocus focus(window);
        for (const Event event : c.events) send(focus, event);
        EXPECT_EQ(focus.wasTaken(), c.lost) << c.name;
    }
}
