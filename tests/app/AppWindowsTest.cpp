// The program's windows offscreen: each QML view loads without a single warning and shows its
// model's state; without a system tray the menu lives in a small window.

#include <QmlWarnings.h>
#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Registered before the shared test support's environment, so its application is a widget
// application (the tray menu needs one).
const ::testing::Environment* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("app-windows-test", QtTestPlatform::fromEnvironment,
                                               useSoftwareQuickRenderer));

}  // namespace

#include "AppTestSupport.h"

#include <AppQml.h>
#include <OnboardingModel.h>
#include <OnboardingWindowController.h>
#include <SettingsWindowController.h>
#include <SettingsWindowModel.h>
#include <TrayController.h>
#include <UpdateChecker.h>

#include <FakeHotKeys.h>

#include <QDir>
#include <QMenu>
#include <QQuickItem>
#include <QSystemTrayIcon>
#include <QTest>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

class AppWindowsTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        AppQml::useFixedStyle();
        // What setting the style said is not the views' business.
        warnings.take();
    }
    void TearDown() override {
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};

    // The visual item named `name`, searched through the item tree.
    static QQuickItem* item(QQuickWindow& window, const char* name) {
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* parent) -> QQuickItem* {
            for (QQuickItem* child : parent->childItems()) {
                if (child->objectName() == QLatin1String(name)) {
                    return child;
                }
                if (QQuickItem* found = search(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        QQuickItem* found = search(window.contentItem());
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Keeps a picture of the window for people reading the test results.
    static void saveArtifact(QQuickWindow& window, const QString& fileName) {
        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/") + fileName;
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toUtf8().constData());
    }
};

}  // namespace

TEST_F(AppWindowsTest, OnboardingWindowShowsTheStepsAndRecordsItsClosing) {
    build();
    OnboardingWindowController controller(*env);
    controller.show();
    QQuickWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->title(), QStringLiteral("Tavrin einrichten"));
    EXPECT_EQ(window->width(), 520);

    QQuickItem* count = item(*window, "capturedCountLabel");
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->isVisible()) << "no count before the first copy";
    storeText(QStringLiteral("erste Kopie"));
    env->bumpRefreshToken();
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("✔ Elemente im Verlauf: 1"));
    saveArtifact(*window, QStringLiteral("onboarding.png"));

    controller.model().done();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(env->settings().didShowOnboarding());

    env->setAppLanguage(AppLanguage::english);
    controller.show();
    EXPECT_EQ(controller.window(), window) << "the window is built once";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), QStringLiteral("Set Up Tavrin"));
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("✔ Items in history: 1"));
}

TEST_F(AppWindowsTest, SettingsWindowShowsShortcutsAndTheDictationSwitch) {
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    SettingsWindowController controller(*env, &hotKeys);
    controller.show();
    QQuickWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->title(), QStringLiteral("Einstellungen"));

    QQuickItem* toggle = item(*window, "recorder_togglePanel");
    QQuickItem* plain = item(*window, "recorder_pastePlainLast");
    QQuickItem* dictation = item(*window, "dictationSwitch");
    ASSERT_TRUE(toggle && plain && dictation);
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Ctrl+Alt+V"));
    EXPECT_EQ(plain->property("text").toString(), QStringLiteral("Kein Shortcut"));
    EXPECT_TRUE(dictation->property("checked").toBool());
    saveArtifact(*window, QStringLiteral("settings.png"));

    controller.model().setDictationUsesFnShift(false);
    EXPECT_FALSE(env->settings().dictationUsesFnShift());
    EXPECT_FALSE(dictation->property("checked").toBool());
}

TEST_F(AppWindowsTest, WithoutATrayTheMenuLivesInASmallWindow) {
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    int quits = 0;
    TrayController tray(*env, windowSystem, &hotKeys, {{}, [&] { ++quits; }, {}});
    tray.show();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(tray.usesTray());
    ASSERT_NE(tray.fallbackWindow(), nullptr);
    EXPECT_TRUE(tray.fallbackWindow()->isVisible());

    QAction* off = nullptr;
    QAction* quit = nullptr;
    for (QAction* action : tray.menu().actions()) {
        if (action->text() == QStringLiteral("Aus")) off = action;
        if (action->text() == QStringLiteral("Tavrin beenden")) quit = action;
    }
    ASSERT_TRUE(off && quit);
    off->trigger();
    EXPECT_EQ(env->captureMode(), CaptureMode::off);
    EXPECT_EQ(tray.iconState().symbol(), TrayIconState::Symbol::emptyClipboard);
    quit->trigger();
    EXPECT_EQ(quits, 1);

    EXPECT_EQ(tray.updateChecker(), nullptr) << "no update checker before the first check";
    settingsBackend.setValue(QString(UpdateChecker::kFeedURLKey),
                             QStringLiteral("http://example.org/feed.json"));
    tray.checkForUpdates();  // refused at once: no HTTPS, so no request leaves the machine
    ASSERT_NE(tray.updateChecker(), nullptr);
    EXPECT_FALSE(tray.updateChecker()->isChecking());

    QCoreApplication::processEvents();  // the rebuild after the mode change
    bool offChecked = false;
    for (QAction* action : tray.menu().actions()) {
        if (action->text() == QStringLiteral("Aus")) offChecked = action->isChecked();
    }
    EXPECT_TRUE(offChecked);
}
