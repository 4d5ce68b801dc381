// The paste stack's Qt Quick heads-up window, rendered offscreen: the QML loads without a
// single warning, binds to the model, follows the stack and reaches it through its buttons.
#include <ui/QmlPasteStackHUDWindow.h>

#include <PasteService.h>
#include <PasteStackController.h>
#include <PasteStackHUDController.h>

#include <FakeClipboard.h>
#include <FakeCompositorWatch.h>
#include <FakeKeyWatcher.h>
#include <FakeSyntheticInput.h>
#include <FakeWindowSystem.h>
#include <ManualScheduler.h>

#include <QmlWarnings.h>
#include <IconTable.h>
#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>

#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("QmlPasteStackHUDWindowTest",
                                                  QtTestPlatform::fromEnvironment,
                                                  useBasicControlsStyle));

QList<ClipItem> numberedClips(int count) {
    QList<ClipItem> result;
    for (int i = 1; i <= count; ++i) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = QStringLiteral("clip %1").arg(i);
        result.append(item);
    }
    return result;
}

class QmlPasteStackHUDWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(m_warnings.take(), QStringList()) << "Qt printed warnings";
    }

    // The item named `name`; a stand-in object (and a failure) when there is none.
    QObject* child(QQuickWindow* window, const char* name) {
        QObject* found = window->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found != nullptr ? found : &m_missing;
    }
    QString textOf(QQuickWindow* window, const char* name) {
        QObject* item = child(window, name);
        return item != nullptr ? item->property("text").toString() : QString();
    }

    QObject m_missing;
    FakeClipboard m_clipboard;
    FakeWindowSystem m_windows;
    FakeSyntheticInput m_input;
    FakeKeyWatcher m_keys;
    ManualScheduler m_scheduler;
    PasteService m_service{m_clipboard, m_windows, m_input, m_scheduler};
    PasteStackController m_stack{m_service, m_keys, m_scheduler, [] { return true; }};
    // Every warning Qt or QML prints while the test runs, once the fixture stands.
    QmlWarnings m_warnings{QmlWarnings::Scope::everything, QmlWarnings::Echo::passOn};
};

TEST_F(QmlPasteStackHUDWindowTest, LoadsAndShowsTheStackWithoutTakingTheFocus) {
    m_stack.start(numberedClips(3));
    QmlPasteStackHUDWindow hud(m_stack);
    QQuickWindow* window = hud.window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());

    hud.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(window->isVisible());
    const Qt::WindowFlags flags = window->flags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(window->size(), QSize(PasteStackHUDWindow::kWidth, PasteStackHUDWindow::kHeight));
    EXPECT_EQ(window->position(),
              PasteStackHUDWindow::placement(QGuiApplication::primaryScreen()->availableGeometry()));

    EXPECT_EQ(textOf(window, "nextLabel"), QStringLiteral("Als Nächstes:"));
    EXPECT_EQ(textOf(window, "preview"), QStringLiteral("clip 1"));
    EXPECT_EQ(textOf(window, "counter"), QStringLiteral("Strg+V fügt ein · 1 von 3"));
    EXPECT_EQ(child(window, "dots")->property("count").toInt(), 3);
    EXPECT_FALSE(child(window, "backButton")->property("enabled").toBool());
    // The stack's symbol is the program's own icon, drawn whatever fonts the desktop has.
    QObject* symbol = child(window, "stackSymbol");
    EXPECT_TRUE(symbol->property("source").toUrl().toString().contains(
        IconTable::fileFor(QStringLiteral("square.stack.3d.up.fill"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return symbol->property("status").toInt() == 1; }))
        << "the icon is drawn (Image.Ready)";
    EXPECT_FALSE(window->grabWindow().isNull());

    hud.hide();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QmlPasteStackHUDWindowTest, FollowsTheStackAndDrivesItWithItsButtons) {
    m_stack.start(numberedClips(13));
    QmlPasteStackHUDWindow hud(m_stack);
    QQuickWindow* window = hud.window();
    ASSERT_NE(window, nullptr);
    hud.show();
    EXPECT_EQ(child(window, "dots")->property("count").toInt(), 0);  // too many for dots

    QMetaObject::invokeMethod(child(window, "skipButton"), "clicked");
    EXPECT_EQ(m_stack.position(), 1);
    EXPECT_EQ(textOf(window, "counter"), QStringLiteral("Strg+V fügt ein · 2 von 13"));
    EXPECT_EQ(textOf(window, "preview"), QStringLiteral("clip 2"));
    EXPECT_TRUE(child(window, "backButton")->property("enabled").toBool());

    QMetaObject::invokeMethod(child(window, "backButton"), "clicked");
    EXPECT_EQ(m_stack.position(), 0);
    EXPECT_EQ(textOf(window, "preview"), QStringLiteral("clip 1"));

    QMetaObject::invokeMethod(child(window, "cancelButton"), "clicked");
    EXPECT_FALSE(m_stack.isActive());
    EXPECT_EQ(textOf(window, "preview"), QStringLiteral("–"));
}

// Whether the pixel at `point` of `image` lets what lies beneath show: transparent, or, in a
// picture without alpha, black, as an X server without a compositor shows such a pixel.
bool isSeeThrough(const QImage& image, QPoint point) {
    const QRgb pixel = image.pixel(point);
    return image.hasAlphaChannel() ? qAlpha(pixel) == 0 : (pixel & 0xffffff) == 0;
}

TEST_F(QmlPasteStackHUDWindowTest, CornersAreRoundedAndTheEdgeClearOnlyWithACompositor) {
    m_stack.start(numberedClips(3));
    FakeCompositorWatch compositor(false);
    QmlPasteStackHUDWindow hud(m_stack, &compositor);
    QQuickWindow* window = hud.window();
    ASSERT_NE(window, nullptr);
    hud.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The corner and the clear edge around the rounded card, at the top left.
    const QList<QPoint> edge = {QPoint(0, 0), QPoint(3, window->height() / 2),
                                QPoint(window->width() / 2, 2), QPoint(7, 7)};
    for (const bool compositing : {false, true, false}) {
        SCOPED_TRACE(compositing ? "with a compositor" : "without a compositor");
        compositor.setCompositing(compositing);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage image = window->grabWindow();
                for (const QPoint& point : edge) {
                    if (isSeeThrough(image, point) != compositing) return false;
                }
                return true;
            },
            1000));
    }
    const QString folder = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grabWindow().save(folder + QStringLiteral("/hud-without-compositor.png")));
}

// A button that ends the stack makes the stack's owner take the window away while the button's
// own click is still being handled, as the program does on every change of the stack.
TEST_F(QmlPasteStackHUDWindowTest, AButtonThatEndsTheStackTakesItsWindowAwayUnharmed) {
    for (const char* button : {"cancelButton", "skipButton"}) {
        SCOPED_TRACE(button);
        PasteStackHUDController owner(
            [this] { return std::make_unique<QmlPasteStackHUDWindow>(m_stack); });
        m_stack.setOnChange([&] {
            if (m_stack.isActive()) {
                owner.show();
            } else {
                owner.hide();
            }
        });
        m_stack.start(numberedClips(1));
        ASSERT_NE(owner.panel(), nullptr);
        QPointer<QQuickWindow> window = static_cast<QmlPasteStackHUDWindow*>(owner.panel())->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

        clickCentre(window, qobject_cast<QQuickItem*>(child(window, button)));

        EXPECT_FALSE(m_stack.isActive());
        EXPECT_EQ(owner.panel(), nullptr);
        EXPECT_TRUE(window.isNull() || !window->isVisible()) << "the window is off the screen";
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); })) << "the window is destroyed";
        m_stack.setOnChange({});
    }
}

// The text of the help (tool tip) the window shows; empty when none shows. Popups are drawn in
// the window's overlay.
QString shownText(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        QString shown = child->property("text").toString();
        if (shown.isEmpty()) shown = shownText(child);
        if (!shown.isEmpty()) return shown;
    }
    return {};
}
QString shownHelp(QQuickWindow* window) {
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (QByteArray(child->metaObject()->className()) == "QQuickOverlay") return shownText(child);
    }
    return {};
}

// The help of a button shows while the pointer rests on it; a click anywhere on the button then
// still reaches the button, whichever it is (the help is drawn inside the low window).
TEST_F(QmlPasteStackHUDWindowTest, AButtonShowingItsHelpStillTakesTheClick) {
    struct Case {
        const char* button;
        int positionAfter;
        bool activeAfter;
    };
    for (const Case& c : {Case{"backButton", 0, true}, Case{"skipButton", 2, true},
                          Case{"cancelButton", 0, false}}) {
        SCOPED_TRACE(c.button);
        m_stack.start(numberedClips(3));
        m_stack.skip();
        QmlPasteStackHUDWindow hud(m_stack);
        QQuickWindow* window = hud.window();
        ASSERT_NE(window, nullptr);
        hud.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* button = qobject_cast<QQuickItem*>(child(window, c.button));
        ASSERT_NE(button, nullptr);
        // As on a desktop with hover effects (the offscreen platform has none).
        button->setProperty("hoverEnabled", true);
        const QPoint centre = centreAfterNextFrame(window, button);

        QTest::mouseMove(window, centre);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownHelp(window) == button->property("help"); }))
            << "the help shows";
        // Its upper part, where the help would lie above a button on a taller window.
        const QPoint upper = button->mapToScene(QPointF(button->width() / 2, 4)).toPoint();
        QTest::mouseMove(window, upper);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, upper);

        EXPECT_EQ(m_stack.isActive(), c.activeAfter);
        if (c.activeAfter) EXPECT_EQ(m_stack.position(), c.positionAfter);
        m_stack.cancel();
    }
}

}  // namespace
