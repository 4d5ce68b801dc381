// A window's background on a real X server with a window manager (run through
// tests/scripts/with-xvfb-openbox.sh): a window that never draws itself shows the picture set
// for it from the moment it is mapped, opaque or translucent, and nothing of its own again once
// the picture is cleared.
#include <linux/XcbWindowBackground.h>

#include <QtApplicationEnvironment.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

const ::testing::Environment* const kGuiApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("xcb-window-background-test",
                                                  QtTestPlatform::x11));

const QColor kLeft(0xd0, 0x30, 0x20);
const QColor kRight(0x20, 0x50, 0xc0);

// Two halves, so that a picture shown shifted or tiled would be told apart.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), kLeft);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                     kRight);
    return image;
}

// What the screen shows at `point` of `window` now.
QColor shownAt(const QWindow& window, QPoint point) {
    const QPoint global = window.mapToGlobal(point);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

class XcbWindowBackgroundTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server";
        }
    }
};

}  // namespace

TEST_P(XcbWindowBackgroundTest, WindowThatNeverDrawsShowsThePictureFromItsMapping) {
    const bool translucent = GetParam();
    QWindow window;  // no backing store: it never draws a pixel of its own
    if (translucent) {
        QSurfaceFormat format;
        format.setAlphaBufferSize(8);
        window.setFormat(format);
    }
    window.setTitle(QStringLiteral("background test"));
    window.resize(200, 150);
    window.create();
    XcbWindowBackground background;
    ASSERT_TRUE(background.setPicture(window, picture(window.size() * window.devicePixelRatio())));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(near(shownAt(window, QPoint(50, 75)), kLeft)) << "at its mapping";
    EXPECT_TRUE(near(shownAt(window, QPoint(150, 75)), kRight));
    EXPECT_TRUE(near(shownAt(window, QPoint(199, 149)), kRight));

    // Cleared: mapped again, it shows what lies beneath, not the picture.
    background.clear(window);
    window.hide();
    QTest::qWait(100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(near(shownAt(window, QPoint(50, 75)), kLeft));
    EXPECT_FALSE(near(shownAt(window, QPoint(150, 75)), kRight));
}

INSTANTIATE_TEST_SUITE_P(Depths, XcbWindowBackgroundTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "translucent" : "opaque"; });

TEST(XcbWindowBackground, RefusesWhatItCannotShow) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server";
    }
    QWindow window;
    window.resize(40, 30);
    XcbWindowBackground background;
    EXPECT_FALSE(background.setPicture(window, QImage())) << "a null picture";
    background.clear(window);  // none set: harmless
}
