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
#include <HiddenFieldsClipboardGate.h>
#include <OnboardingModel.h>
#include <OnboardingWindowController.h>
#include <SettingsWindowController.h>
#include <ShortcutSettingsController.h>
#include <SettingsWindowModel.h>
#include <TrayController.h>
#include <UpdateChecker.h>
#include <WindowWarmUp.h>

#include <FakeHotKeys.h>
#include <FakeWindowBackground.h>

#include <QClipboard>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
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

    // Shows the setup window and waits until it is warmed up and on screen.
    static void showSetupWindow(OnboardingWindowController& controller, QQuickWindow*& window) {
        controller.show();
        window = controller.window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isWarmingUp(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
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
    QQuickWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(showSetupWindow(controller, window));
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

// Copies while the setup window is closed do not count the history for it (a count of every
// clip per copy); shown again, it counts them.
TEST_F(AppWindowsTest, AClosedSetupWindowDoesNotCountTheClipsOnACopy) {
    build();
    OnboardingWindowController controller(*env);
    QQuickWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(showSetupWindow(controller, window));
    window->close();
    ASSERT_FALSE(window->isVisible());
    QSignalSpy reads(&controller.model(), &OnboardingModel::changed);
    for (int i = 0; i < 3; ++i) {
        storeText(QStringLiteral("Kopie %1").arg(i));
        env->bumpRefreshToken();
    }
    EXPECT_EQ(reads.count(), 0);
    controller.show();
    EXPECT_EQ(controller.model().capturedCount(), 3);
}

// On XWayland the keystroke is trusted, yet reaches no native window: the setup window claims
// no readiness and says, in German, what works and what stands in for the hot key.
TEST_F(AppWindowsTest, SetupWindowInAWaylandSessionSaysWhatWorks) {
    AppEnvironmentParts p = parts();
    p.displaySession = DisplaySession(DisplaySession::Kind::wayland);
    build(std::move(p));
    syntheticInput.setTrusted(true);
    env->start();
    FakeHotKeys hotKeys(&settingsBackend);
    OnboardingWindowController controller(*env, &hotKeys);
    QQuickWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(showSetupWindow(controller, window));

    QQuickItem* notes = item(*window, "waylandNotes");
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = "waylandNote" + QByteArray::number(i);
        if (QQuickItem* note = item(*window, name.constData())) {
            shown.append(note->property("text").toString());
        }
    }
    ASSERT_EQ(shown.size(), 5);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Wayland-Sitzung: Tavrin läuft über")));
    EXPECT_TRUE(shown[2].contains(QStringLiteral("Das Tastenkürzel wirkt nicht")));
    EXPECT_TRUE(shown[3].contains(QStringLiteral("Ausgeschlossene Apps wirken nicht")));
    EXPECT_TRUE(shown[4].contains(QStringLiteral("für den Befehl „tavrin“ öffnet das Panel")));
    // No label anywhere claims direct pasting is ready.
    std::function<void(QQuickItem*)> noReadyClaim = [&](QQuickItem* parent) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->isVisible()) {
                EXPECT_FALSE(child->property("text").toString().contains(
                    QStringLiteral("Direktes Einfügen ist bereit")));
            }
            noReadyClaim(child);
        }
    };
    noReadyClaim(window->contentItem());
    // Step 3 agrees with step 2: no hot key over every app, no paste into the last app, and
    // no capture rule that only some compositors keep.
    QStringList visibleTexts;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* parent) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->isVisible()) {
                visibleTexts.append(child->property("text").toString());
                collect(child);
            }
        }
    };
    collect(window->contentItem());
    for (const char* contradiction : {"über jeder App", "zuletzt aktive App", "Strg+Alt+V",
                                      "X11-Fenster den Fokus"}) {
        EXPECT_TRUE(visibleTexts.filter(QString::fromUtf8(contradiction)).isEmpty())
            << contradiction;
    }
    EXPECT_TRUE(visibleTexts.contains(QStringLiteral("legt die Auswahl in die Zwischenablage")));
    EXPECT_FALSE(visibleTexts.filter(QStringLiteral("Desktop-Kürzel für „tavrin“")).isEmpty());
    saveArtifact(*window, QStringLiteral("onboarding-wayland.png"));

    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(item(*window, "waylandNote0")->property("text").toString(),
              QStringLiteral("Wayland session: Tavrin runs through XWayland and reaches only "
                             "programs with X11 windows."));
}

namespace {

// Watches every Qt Quick window of the program: counts the frames each has drawn, and notes how
// many it had drawn when it was shown where the user sees it (a show without the window
// manager, taking no input, is no such show), and what `background` held for it then.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(const FakeWindowBackground* background = nullptr)
        : m_background(background) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstFrameProbe() override { QCoreApplication::instance()->removeEventFilter(this); }

    QList<int> framesAtShow;
    QList<QImage> backgroundsAtShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window == nullptr) {
            return false;
        }
        if (!m_frames.contains(window)) {
            m_frames.insert(window, 0);
            connect(window, &QQuickWindow::frameSwapped, this, [this, window] {
                ++m_frames[window];
            });
        }
        const Qt::WindowFlags unseen = Qt::X11BypassWindowManagerHint |
                                       Qt::WindowTransparentForInput;
        if (event->type() == QEvent::Show && (window->flags() & unseen) != unseen) {
            framesAtShow.append(m_frames.value(window));
            backgroundsAtShow.append(m_background ? m_background->picture(*window) : QImage());
        }
        return false;
    }

private:
    const FakeWindowBackground* m_background;
    QHash<QQuickWindow*, int> m_frames;
};

}  // namespace

TEST_F(AppWindowsTest, SetupWindowComesOnScreenWithItsFirstFrameDrawn) {
    build();
    FirstFrameProbe probe;
    OnboardingWindowController controller(*env);
    QSignalSpy cameOnScreen(&controller, &OnboardingWindowController::cameOnScreen);
    controller.show();
    ASSERT_NE(controller.window(), nullptr);
    controller.show();  // again while it is drawn unseen
    EXPECT_TRUE(controller.isComingOnScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !probe.framesAtShow.isEmpty(); }, 5000))
        << "the window never came on screen";
    EXPECT_GE(probe.framesAtShow.first(), 1) << "shown before it had drawn a frame";
    ASSERT_TRUE(cameOnScreen.wait(5000)) << "its frame on screen ends the first show";
    EXPECT_FALSE(controller.isComingOnScreen());
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_FALSE(env->settings().didShowOnboarding()) << "drawing unseen is no closing";

    controller.model().done();
    controller.show();
    EXPECT_TRUE(controller.window()->isVisible()) << "a later show is at once";
    EXPECT_EQ(probe.framesAtShow.size(), 2);
    EXPECT_EQ(cameOnScreen.count(), 1);
}

TEST_F(AppWindowsTest, SetupWindowIsMappedWithItsDrawnFrameAsBackground) {
    build();
    FakeWindowBackground background;
    FirstFrameProbe probe(&background);
    OnboardingWindowController controller(*env, nullptr, &background);
    QSignalSpy cameOnScreen(&controller, &OnboardingWindowController::cameOnScreen);
    controller.show();
    ASSERT_TRUE(cameOnScreen.wait(5000));
    ASSERT_EQ(probe.backgroundsAtShow.size(), 1);
    const QImage shown = probe.backgroundsAtShow.first();
    QQuickWindow& window = *controller.window();
    EXPECT_EQ(shown.size(), window.size() * window.devicePixelRatio())
        << "the display shows the frame drawn unseen from the mapping on";
    EXPECT_GT(colourCount(shown), 8) << "its content, not a plain area";
    EXPECT_TRUE(background.picture(window).isNull())
        << "gone once the window has drawn where it is seen";
}

TEST_F(AppWindowsTest, WarmedPictureStaysUntilAFrameIsDrawnWhereItIsSeen) {
    // The software renderer draws a frame at show(), before the window is mapped; clearing the
    // picture on that frame left the mapped window black until the next one.
    QQuickWindow window;
    window.resize(200, 120);
    window.setColor(Qt::darkCyan);
    FakeWindowBackground background;
    WindowWarmUp warmUp(window, &background);
    bool done = false;
    warmUp.start([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_FALSE(background.picture(window).isNull());

    emit window.frameSwapped();  // drawn while unmapped
    QCoreApplication::processEvents();
    EXPECT_FALSE(background.picture(window).isNull()) << "a frame nobody saw took it away";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return background.picture(window).isNull(); }, 5000))
        << "the window's own frame where it is seen takes over";
}

TEST_F(AppWindowsTest, SetupWindowClosedBeforeItCameOnScreenStaysAway) {
    build();
    OnboardingWindowController controller(*env);
    QSignalSpy cameOnScreen(&controller, &OnboardingWindowController::cameOnScreen);
    controller.show();
    ASSERT_TRUE(controller.isWarmingUp());
    controller.model().done();
    EXPECT_TRUE(env->settings().didShowOnboarding());
    ASSERT_TRUE(cameOnScreen.wait(5000)) << "the first show is over all the same";
    QTest::qWait(50);
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(AppWindowsTest, SettingsWindowShowsShortcutsAndTheDictationChoice) {
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    SettingsWindowController controller(*env, &hotKeys);
    controller.show();
    QQuickWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->title(), QStringLiteral("Einstellungen"));
    QQuickItem* tabs = item(*window, "tabBar");
    ASSERT_NE(tabs, nullptr);
    tabs->setProperty("currentIndex", 1);

    QQuickItem* toggle = item(*window, "recorder_togglePanel");
    QQuickItem* plain = item(*window, "recorder_pastePlainLast");
    QQuickItem* dictation = item(*window, "dictationPicker");
    ASSERT_TRUE(toggle && plain && dictation);
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Strg+Alt+V"));
    EXPECT_EQ(plain->property("text").toString(), QStringLiteral("Kein Shortcut"));
    EXPECT_EQ(dictation->property("displayText").toString(),
              QStringLiteral("Umschalt+Super halten (empfohlen)"));
    EXPECT_EQ(dictation->property("currentIndex").toInt(), 0);
    saveArtifact(*window, QStringLiteral("settings.png"));

    controller.shortcutsTab().chooseDictationUsesFnShift(false);
    EXPECT_FALSE(env->settings().dictationUsesFnShift());
    EXPECT_EQ(dictation->property("currentIndex").toInt(), 1);
}

namespace {

// What the tray menu shows as the shortcut of the entry whose text is `text`; empty when it
// shows none. Fails the test when there is no such entry.
QString menuShortcut(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        // The menu shows the shortcut after a tab in the entry's text.
        if (action->text().section(QLatin1Char('\t'), 0, 0) == text) {
            return action->text().section(QLatin1Char('\t'), 1);
        }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return {};
}

}  // namespace

TEST_F(AppWindowsTest, ShortcutLabelsFollowTheRecordedShortcutEverywhere) {
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    hotKeys.onKeyUp(HotKeyNames::togglePanel, [] {});
    TrayController tray(*env, windowSystem, &hotKeys, {});
    SettingsWindowController settings(*env, &hotKeys);
    settings.show();
    ASSERT_NE(settings.window(), nullptr);
    QQuickItem* recorder = item(*settings.window(), "recorder_togglePanel");
    ASSERT_NE(recorder, nullptr);
    OnboardingWindowController setup(*env, &hotKeys);
    setup.show();
    ASSERT_NE(setup.window(), nullptr);
    QQuickItem* setupKey = item(*setup.window(), "panelShortcut");
    ASSERT_NE(setupKey, nullptr);

    struct Case {
        const char* name;
        std::function<void()> change;
        QString shown;  // in the tray menu, the settings window and the setup window
    } cases[] = {
        {"default", [] {}, QStringLiteral("Strg+Alt+V")},
        {"recorded elsewhere",
         [&] { hotKeys.setShortcut(HotKeyNames::togglePanel,
                                   KeyCombination(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier)); },
         QStringLiteral("Strg+Alt+H")},
        {"with the Super key",
         [&] { hotKeys.setShortcut(HotKeyNames::togglePanel,
                                   KeyCombination(Qt::Key_V, Qt::MetaModifier)); },
         QStringLiteral("Super+V")},
        {"back to the default", [&] { hotKeys.resetToDefault(HotKeyNames::togglePanel); },
         QStringLiteral("Strg+Alt+V")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        QCoreApplication::processEvents();  // no menu opened in between
        EXPECT_EQ(menuShortcut(tray.menu(), QStringLiteral("Verlauf öffnen")), c.shown);
        EXPECT_EQ(recorder->property("text").toString(), c.shown);
        EXPECT_EQ(setupKey->property("text").toString(), c.shown);
        EXPECT_TRUE(setupKey->isVisible());
    }

    hotKeys.setShortcut(HotKeyNames::togglePanel, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(menuShortcut(tray.menu(), QStringLiteral("Verlauf öffnen")), QString())
        << "a removed shortcut shows none";
    EXPECT_EQ(recorder->property("text").toString(), QStringLiteral("Kein Shortcut"));
    EXPECT_FALSE(setupKey->isVisible()) << "the setup window shows no key then";
    saveArtifact(*setup.window(), QStringLiteral("onboarding-without-panel-shortcut.png"));
}

TEST_F(AppWindowsTest, LeftClickOnTheTrayIconOpensTheMenuMiddleClickDoesNothing) {
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    TrayController tray(*env, windowSystem, &hotKeys, {});
    struct Case {
        const char* name;
        QSystemTrayIcon::ActivationReason reason;
        bool opens;
    } cases[] = {
        {"left click", QSystemTrayIcon::Trigger, true},
        {"middle click", QSystemTrayIcon::MiddleClick, false},
        // The first click of the two already opened the menu.
        {"double click", QSystemTrayIcon::DoubleClick, false},
        // The desktop's tray opens the context menu itself.
        {"right click", QSystemTrayIcon::Context, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emit tray.trayIcon().activated(c.reason);
        QCoreApplication::processEvents();
        EXPECT_EQ(tray.menu().isVisible(), c.opens);
        tray.menu().hide();
    }
}

// The capture modes carry their symbols into the tray menu; entries without one show none.
TEST_F(AppWindowsTest, TrayMenuEntriesShowTheirSymbols) {
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    TrayController tray(*env, windowSystem, &hotKeys, {});
    const struct {
        const char* text;
        bool symbol;
    } cases[] = {{"Ein", true}, {"Vergesslich", true}, {"Aus", true}, {"Tavrin beenden", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QAction* found = nullptr;
        for (QAction* action : tray.menu().actions()) {
            if (action->text().section(QLatin1Char('\t'), 0, 0) == QString::fromUtf8(c.text)) {
                found = action;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(!found->icon().isNull(), c.symbol);
        if (c.symbol) {
            const QImage drawn = found->icon().pixmap(16, 16).toImage();
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y)
                for (int x = 0; x < drawn.width() && !inked; ++x) inked = qAlpha(drawn.pixel(x, y)) > 0;
            EXPECT_TRUE(inked) << "the symbol is drawn";
        }
    }
}

// A message without a tray is a box beside the program's windows: the panel, opened by its hot
// key while the box is still up, takes keys and clicks as always.
TEST_F(AppWindowsTest, WithoutATrayAMessageBoxLeavesTheOtherWindowsUsable) {
    build();
    TrayController tray(*env, windowSystem, nullptr, {});
    tray.show();
    ASSERT_FALSE(tray.usesTray());
    QSignalSpy shown(&tray, &TrayController::messageShown);
    settingsBackend.setValue(QString(UpdateChecker::kFeedURLKey),
                             QStringLiteral("http://example.org/feed.json"));
    tray.checkForUpdates();  // refused at once: no HTTPS, so no request leaves the machine
    ASSERT_EQ(shown.size(), 1);
    QWidget* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QMessageBox") && widget->isVisible()) box = widget;
    }
    ASSERT_NE(box, nullptr) << "the message is shown";
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    box->close();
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
    // A language switch reaches the window as it reaches the menu.
    env->setAppLanguage(AppLanguage::english);
    auto* note = tray.fallbackWindow()->findChild<QLabel*>();
    auto* button = tray.fallbackWindow()->findChild<QPushButton*>();
    ASSERT_TRUE(note && button);
    EXPECT_EQ(note->text(), QStringLiteral("No system tray found – Tavrin’s menu is here."));
    EXPECT_EQ(button->text(), QStringLiteral("Menu"));
    env->setAppLanguage(AppLanguage::german);
    EXPECT_EQ(button->text(), QStringLiteral("Menü"));

    QAction* off = nullptr;
    QAction* quit = nullptr;
    for (QAction* action : tray.menu().actions()) {
        // The shown shortcut follows the text after a tab.
        const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
        if (text == QStringLiteral("Aus")) off = action;
        if (text == QStringLiteral("Tavrin beenden")) quit = action;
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

namespace {

// Clipboard content that counts how often it is asked what it holds.
class CountingMimeData : public QMimeData {
public:
    mutable int asked = 0;

    bool hasFormat(const QString& type) const override {
        ++asked;
        return QMimeData::hasFormat(type);
    }
    QStringList formats() const override {
        ++asked;
        return QMimeData::formats();
    }
};

}  // namespace

// Copies made while the settings window is hidden: none of its text fields asks the clipboard
// what it holds (on X11 a round trip to the clipboard's owner per field, for every copy). Shown
// again, its fields know whether the clipboard holds text, and follow the next copy.
TEST_F(AppWindowsTest, TextFieldsOfAHiddenWindowDoNotAskTheClipboard) {
    HiddenFieldsClipboardGate gate;  // as the program makes it: before the first window
    build();
    FakeHotKeys hotKeys(&settingsBackend);
    SettingsWindowController settings(*env, &hotKeys);
    settings.show();
    ASSERT_NE(settings.window(), nullptr);
    QQuickWindow& window = *settings.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first page with fields that take a paste.
    QList<QQuickItem*> fields;
    QQuickItem* tabs = item(window, "tabBar");
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; fields.isEmpty() && tab < tabs->property("count").toInt(); ++tab) {
        tabs->setProperty("currentIndex", tab);
        QCoreApplication::processEvents();
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* found) {
            if ((found->inherits("QQuickTextInput") || found->inherits("QQuickTextEdit")) &&
                !found->property("readOnly").toBool() && found->isVisible()) {
                fields.append(found);
            }
            for (QQuickItem* child : found->childItems()) collect(child);
        };
        collect(window.contentItem());
    }
    ASSERT_FALSE(fields.isEmpty());
    window.close();
    ASSERT_FALSE(window.isVisible());

    QClipboard* clipboard = QGuiApplication::clipboard();
    for (int copy = 0; copy < 3; ++copy) {
        auto* content = new CountingMimeData;
        content->setText(QStringLiteral("Kopie %1 von außen").arg(copy));
        clipboard->setMimeData(content);
        EXPECT_EQ(content->asked, 0) << "copy " << copy;
    }
    EXPECT_GE(gate.quietFieldCount(), fields.size());

    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(gate.quietFieldCount(), 0);
    for (QQuickItem* field : std::as_const(fields)) {
        EXPECT_TRUE(field->property("canPaste").toBool()) << field->objectName().toStdString();
    }
    auto* image = new CountingMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    clipboard->setMimeData(image);
    EXPECT_GT(image->asked, 0);
    for (QQuickItem* field : std::as_const(fields)) {
        EXPECT_FALSE(field->property("canPaste").toBool()) << field->objectName().toStdString();
    }
    window.close();
}
