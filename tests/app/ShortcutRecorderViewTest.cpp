// The settings window's shortcut recorders offscreen: clicking a field and pressing keys
// records, cancels and removes shortcuts, a refusal is shown below the field, and the view
// loads and runs without a single QML warning.

#include <QmlWarnings.h>
#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Registered before the shared test support's environment, so its application is a GUI
// application.
const ::testing::Environment* const kGuiApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("shortcut-recorder-view-test",
                                                  QtTestPlatform::fromEnvironment,
                                                  useSoftwareQuickRenderer));

}  // namespace

#include "AppTestSupport.h"

#include <AppQml.h>
#include <SettingsWindowController.h>
#include <SettingsWindowModel.h>

#include <FakeHotKeys.h>

#include <QDir>
#include <QStyleHints>
#include <QQuickItem>
#include <QTest>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to live in the same
// namespace as QString, which Qt can be configured to put in one of its own. With it a failed
// comparison prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// Drives a real settings window with fake hot keys. Input goes in as mouse and key events on the
// window, and results are read back from the QML items, the fake hot keys and the settings
// backend.
class ShortcutRecorderViewTest : public AppEnvironmentTest {
protected:
    // The order matters: build() makes the environment that the lines below dereference, the hot
    // keys need the settings backend, and the window comes last because its controller takes both.
    void SetUp() override {
        // Done before the window is made, because Qt Quick Controls settles on its style when the
        // first controls are loaded.
        AppQml::useFixedStyle();
        // What setting the style said is not the view's business.
        warnings.take();
        build();
        // Works on the fixture's settings backend, so a test can look up what a recording stored
        // under HotKeys::settingsKey().
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
        hotKeys->onKeyUp(HotKeyNames::togglePanel, [] {});
        hotKeys->onKeyUp(HotKeyNames::voicePaste, [] {});
        // With a dictation shortcut of its own, so that all five recorders are shown.
        env->settings().setDictationUsesFnShift(false);
        openOnShortcuts();
    }
    // Opens the window on its "Kurzbefehle" tab.
    void openOnShortcuts() {
        // The new controller is built before the assignment destroys an earlier one. A test that
        // reopens the window therefore resets the controller first, so that two windows do not
        // exist side by side.
        controller = std::make_unique<SettingsWindowController>(*env, hotKeys.get());
        controller->show();
        // The pointer is borrowed and fetched anew for each controller; items found in the
        // previous window must not be used after this.
        window = controller->window();
        ASSERT_NE(window, nullptr);
        // Positions and input count on a window that is on screen. A fatal failure here during
        // SetUp keeps GoogleTest from running the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QQuickItem* tabs = findItemNamed(window->contentItem(), QStringLiteral("tabBar"));
        ASSERT_NE(tabs, nullptr);
        tabs->setProperty("currentIndex", 1);
        // An item of the shortcut page is looked up to make sure that the page exists before a
        // test searches it for recorders.
        ASSERT_NE(findItemNamed(window->contentItem(), QStringLiteral("panelLegend")), nullptr);
    }
    // The controller goes first, so that warnings raised while the QML is being torn down are
    // counted as well.
    void TearDown() override {
        controller.reset();
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    // Uses EXPECT because ASSERT needs a function returning void; a missing recorder is reported
    // with the name of its hot key.
    QQuickItem* recorder(const QString& hotKey) const {
        QQuickItem* found = findItemNamed(window->contentItem(), QStringLiteral("recorder_") + hotKey);
        EXPECT_NE(found, nullptr) << hotKey.toStdString();
        return found;
    }
    QString shown(const QString& hotKey) const {
        return recorder(hotKey)->property("text").toString();
    }
    QQuickItem* errorLabel(const QString& hotKey) const {
        return findItemNamed(recorder(hotKey), QStringLiteral("error"));
    }
    // Sends a real click to the middle of the field, so it passes through the normal event
    // delivery. A field of 200 by 30 at scene position (100, 50) is clicked at (200, 65).
    void click(const QString& hotKey) {
        QQuickItem* field = findItemNamed(recorder(hotKey), QStringLiteral("field"));
        ASSERT_NE(field, nullptr);
        const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The key goes to the window, which hands it to the item with the focus; a recorder gets it
    // only after its field was clicked.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, key, modifiers);
    }

    // Declared before the hot keys and the controller, so it is destroyed after them. In the same
    // way the hot keys outlive the controller that holds a plain pointer to them.
    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<SettingsWindowController> controller;
    QQuickWindow* window = nullptr;
};

// While a field shows this text it is recording; the tests use it as the visible sign of that
// state.
const QString kPrompt = QStringLiteral("Tastenkürzel drücken …");

}  // namespace

// Takes one recorder through its states in a single run: empty, recording, set, cancelled,
// removed, and then the same texts in English. Each part starts from what the previous one left.
TEST_F(ShortcutRecorderViewTest, ClickRecordsTheNextCombinationEscapeCancelsBackspaceRemoves) {
    const QString palette = HotKeyNames::openPalette;
    EXPECT_EQ(shown(HotKeyNames::togglePanel), QStringLiteral("Strg+Alt+V"));
    EXPECT_EQ(shown(palette), QStringLiteral("Kein Shortcut"));

    click(palette);
    EXPECT_EQ(shown(palette), kPrompt);
    press(Qt::Key_P);  // no modifier: not a shortcut, recording goes on
    EXPECT_EQ(shown(palette), kPrompt);
    press(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shown(palette), QStringLiteral("Strg+Alt+P"));
    EXPECT_EQ(hotKeys->displayText(palette), QStringLiteral("Strg+Alt+P"));
    // The stored form does not follow the language: the field shows "Strg+Alt+P" while the
    // settings hold "Ctrl+Alt+P", so a change of language leaves the saved shortcut readable.
    EXPECT_EQ(settingsBackend.stringValue(HotKeys::settingsKey(palette)),
              QStringLiteral("Ctrl+Alt+P"));

    click(palette);
    press(Qt::Key_Escape);
    EXPECT_EQ(shown(palette), QStringLiteral("Strg+Alt+P"));
    // The model is asked too, since the old text alone would not prove that the recording has
    // ended.
    EXPECT_FALSE(controller->model().isRecording());
    EXPECT_TRUE(window->isVisible()) << "Escape only ends the recording";

    // Space on the focused field starts recording too.
    press(Qt::Key_Space);
    EXPECT_EQ(shown(palette), kPrompt);
    press(Qt::Key_Backspace);
    EXPECT_EQ(shown(palette), QStringLiteral("Kein Shortcut"));
    EXPECT_FALSE(hotKeys->shortcut(palette));
    EXPECT_FALSE(errorLabel(palette)->isVisible());

    // The window stays open, so its texts have to follow the new language without being built
    // again.
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(shown(palette), QStringLiteral("No shortcut"));
    click(palette);
    EXPECT_EQ(shown(palette), QStringLiteral("Press a shortcut …"));
    press(Qt::Key_Escape);
}

// Ctrl+Alt+V already belongs to togglePanel, so recording it for voicePaste has to fail and leave
// Alt+Shift+V both displayed and active.
TEST_F(ShortcutRecorderViewTest, RefusedCombinationIsShownAndTheOldShortcutStays) {
    const QString voice = HotKeyNames::voicePaste;
    const int heightBefore = window->height();
    click(voice);
    press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);  // the panel's shortcut
    EXPECT_EQ(shown(voice), QStringLiteral("Alt+Umschalt+V"));
    // Checked besides the text: an attempt that released the old combination before trying the new
    // one would still show it but no longer react to it.
    EXPECT_TRUE(hotKeys->isActive(voice));
    QQuickItem* error = errorLabel(voice);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(),
              QStringLiteral("Das Tastenkürzel „Strg+Alt+V“ ist bereits vergeben."));

    // The shortcut tab has room for it; a taller page would make the window grow.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Compares the label's lower edge with the window's height, both in scene coordinates: a
        // label at y 400 that is 20 high ends at 420 and fits a window of 480. It is polled
        // because the layout may settle after the key press.
        return error->mapToScene(QPointF(0, error->height())).y() <= window->height();
    })) << "the explanation is not cut off";
    EXPECT_GE(window->height(), heightBefore);
    // QImage::save() creates no folders, so the target is made first.
    QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
    const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/settings-recorder-refused.png");
    EXPECT_TRUE(window->grabWindow().save(path));
    std::printf("artifact: %s\n", path.toUtf8().constData());

    click(voice);
    // The same label item is asked again: starting a recording hides it, and the next combination
    // is then accepted normally.
    EXPECT_FALSE(error->isVisible()) << "a new attempt starts clean";
    press(Qt::Key_J, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown(voice), QStringLiteral("Alt+Umschalt+J"));
}

// At most one field records at a time. The abandoned field returns to its old shortcut, and the
// key that follows reaches the second field alone.
TEST_F(ShortcutRecorderViewTest, ClickingAnotherFieldEndsTheFirstRecording) {
    click(HotKeyNames::togglePanel);
    EXPECT_EQ(shown(HotKeyNames::togglePanel), kPrompt);
    click(HotKeyNames::voiceDictation);
    EXPECT_EQ(shown(HotKeyNames::togglePanel), QStringLiteral("Strg+Alt+V"));
    EXPECT_EQ(shown(HotKeyNames::voiceDictation), kPrompt);
    // F8 is accepted without a modifier, unlike the bare P in the first test.
    press(Qt::Key_F8);
    EXPECT_EQ(shown(HotKeyNames::voiceDictation), QStringLiteral("F8"));
    EXPECT_EQ(shown(HotKeyNames::togglePanel), QStringLiteral("Strg+Alt+V"));
}

TEST_F(ShortcutRecorderViewTest, HintCoversNoLabelOfTheWindow) {
    // A desktop with a mouse shows hover effects; the offscreen platform says it has none.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    // Closed before reopening, so the new window is built with hover effects switched on and the
    // old one is gone.
    controller.reset();
    openOnShortcuts();
    const QString hint = QStringLiteral(
        "Klicken und das Tastenkürzel drücken. Esc bricht ab, die Rücktaste entfernt es.");
    // Among the notes of "Kurzbefehle" the hint is a line of its own, above the fields; the
    // panel's recorder on "Allgemein" shows it over the field.
    QQuickItem* line = findItemNamed(window->contentItem(), QStringLiteral("recorderHint"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->property("text").toString(), hint);
    findItemNamed(window->contentItem(), QStringLiteral("tabBar"))->setProperty("currentIndex", 0);
    // The popups live in the window's overlay, beside its content item.
    QQuickItem* const top = window->contentItem()->parentItem() != nullptr
                                ? window->contentItem()->parentItem()
                                : window->contentItem();
    // Every item of the window below `parent`, depth first.
    std::function<void(QQuickItem*, QList<QQuickItem*>&)> collect =
        [&](QQuickItem* parent, QList<QQuickItem*>& all) {
            // Follows childItems(), the visual tree, rather than QObject children. The lambda can
            // call itself because it captures the named std::function by reference.
            for (QQuickItem* child : parent->childItems()) {
                all.append(child);
                collect(child, all);
            }
        };
    // Brings items with different parents into one coordinate system; without that their
    // rectangles could not be compared.
    auto sceneRect = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    for (const QString& name : {HotKeyNames::togglePanel}) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* field = findItemNamed(recorder(name), QStringLiteral("field"));
        ASSERT_NE(field, nullptr);
        QTest::mouseMove(window, field->mapToScene(QPointF(field->width() / 2, field->height() / 2))
                                     .toPoint());
        QQuickItem* tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Collected afresh on each poll, because the hint's items may come into being only
                // after the mouse has rested on the field.
                QList<QQuickItem*> all;
                collect(top, all);
                for (QQuickItem* item : all) {
                    // Buttons are left out since one may carry the same text. The parent of the
                    // matching item is taken as the hint's whole area, not just its text.
                    if (item->isVisible() && item->property("text").toString() == hint &&
                        !item->inherits("QQuickAbstractButton")) {
                        tip = item->parentItem();
                        return true;
                    }
                }
                return false;
            },
            3000))
            << "the hint did not show";
        // Waits until the fade-in is complete, so that the measurement and the picture show the
        // hint in its final state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->opacity() == 1.0; }, 1000));
        const QRectF tipArea = sceneRect(tip);
        EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(tipArea));

        QList<QQuickItem*> all;
        collect(top, all);
        for (QQuickItem* item : all) {
            // The hint's own label is skipped because it lies inside the hint and would count as
            // covered.
            if (!item->inherits("QQuickLabel") || !item->isVisible() || tip->isAncestorOf(item)) {
                continue;
            }
            EXPECT_FALSE(tipArea.intersects(sceneRect(item)))
                << "the hint covers \"" << item->property("text").toString().toStdString()
                << "\"";
        }
        if (name == HotKeyNames::togglePanel) {
            QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
            const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/settings-recorder-hint-") +
                                 name + QStringLiteral(".png");
            EXPECT_TRUE(window->grabWindow().save(path));
            std::printf("artifact: %s\n", path.toUtf8().constData());
        }
        // Away from every field, so the hint goes before the next one is hovered.
        QTest::mouseMove(window, QPoint(2, window->height() - 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 3000));
    }
}
