// The settings window: its tabs in order with their titles, a language switch that retranslates
// the open window, the "Allgemein", "Kurzbefehle", "KI" and "Über" pages at work, without a
// single QML warning. On a real X display (TAVRIN_ON_X_DISPLAY) it keeps pictures of the tabs,
// the "KI" tab connected to a loopback service standing in for the cloud.

#include <QmlWarnings.h>
#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

// Registered before the shared test support's environment, so its application is a GUI
// application.
const ::testing::Environment* const kGuiApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>(
        "settings-window-view-test", QtTestPlatform::fromEnvironment, useSoftwareQuickRenderer));

}  // namespace

#include <AIService.h>
#include <AISettingsController.h>
#include <AboutSettingsController.h>
#include <AppQml.h>
#include <BundleInfo.h>
#include <CloudProvider.h>
#include <FakeHotKeys.h>
#include <FakeLoginItem.h>
#include <FakeSecretStore.h>
#include <LoopbackHttpServer.h>
#include <GeneralSettingsController.h>
#include <QtTaskRunner.h>
#include <SettingsBackend.h>
#include <SettingsTabs.h>
#include <SettingsWindowController.h>
#include <SettingsWindowModel.h>
#include <ShortcutSettingsController.h>
#include <neighbours/HeadlessOnboardingController.h>

#include <QDir>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "AppTestSupport.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

class SettingsWindowViewTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        AppQml::useFixedStyle();
        warnings.take();
        AppEnvironmentParts p = parts();
        p.secretStore = &secrets;
        p.loginItem = &loginItem;
        build(std::move(p));
        // As in the program: the text lookup reads the language from these settings.
        SettingsBackend::setStandard(&settingsBackend);
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
        hotKeys->onKeyUp(HotKeyNames::togglePanel, [] {});
    }
    void TearDown() override {
        controller.reset();
        SettingsBackend::setStandard(nullptr);
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    void open(CloudProvider* cloud = nullptr) {
        controller = cloud != nullptr
                         ? std::make_unique<SettingsWindowController>(*env, hotKeys.get(), cloud)
                         : std::make_unique<SettingsWindowController>(*env, hotKeys.get());
        controller->show();
        window = controller->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QQuickItem* item(const QString& name) const {
        QQuickItem* found = findItemNamed(window->contentItem(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    QStringList tabTitles() const {
        QStringList titles;
        for (const char* name : {"tab_general", "tab_shortcuts", "tab_placeholders", "tab_actions",
                                 "tab_ai", "tab_privacy", "tab_about"}) {
            if (QQuickItem* tab = findItemNamed(window->contentItem(), QString::fromUtf8(name))) {
                titles.append(tab->property("text").toString());
            }
        }
        return titles;
    }
    void showAITab() { showTab(QStringLiteral("ai"), QStringLiteral("aiContent")); }
    // Clicks the tab and waits for an item of its page.
    void showTab(const QString& tab, const QString& pageItem) {
        click(item(QStringLiteral("tab_") + tab));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return findItemNamed(window->contentItem(), pageItem) != nullptr; }));
    }
    // The user picks a row of a combo box.
    static void activate(QQuickItem* comboBox, int index) {
        ASSERT_NE(comboBox, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(comboBox, "activated", Q_ARG(int, index)));
    }
    bool visible(const QString& name) const {
        QQuickItem* found = findItemNamed(window->contentItem(), name);
        return found != nullptr && found->isVisible();
    }

    void saveArtifact(const QString& fileName, QQuickWindow* shown = nullptr) {
#ifdef TAVRIN_TEST_ARTIFACT_DIR
        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
        const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/") + fileName;
        const QImage image = (shown != nullptr ? shown : window)->grabWindow();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toUtf8().constData());
#endif
    }

    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    FakeSecretStore secrets;
    FakeLoginItem loginItem;
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<SettingsWindowController> controller;
    QQuickWindow* window = nullptr;
};

#ifndef TAVRIN_ON_X_DISPLAY

TEST_F(SettingsWindowViewTest, TabsInOrderFollowALanguageSwitchWhileOpen) {
    open();
    const QStringList german{QStringLiteral("Allgemein"),   QStringLiteral("Kurzbefehle"),
                             QStringLiteral("Platzhalter"), QStringLiteral("Aktionen"),
                             QStringLiteral("KI"),          QStringLiteral("Privatsphäre"),
                             QStringLiteral("Über")};
    EXPECT_EQ(tabTitles(), german);
    EXPECT_EQ(window->title(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(window->width(), 520);
    showAITab();
    const QString germanCaption =
        item(QStringLiteral("cloudSection")) != nullptr ? controller->aiTab().keyNote() : QString();

    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("General"), QStringLiteral("Shortcuts"),
                                        QStringLiteral("Placeholders"), QStringLiteral("Actions"),
                                        QStringLiteral("AI"), QStringLiteral("Privacy"),
                                        QStringLiteral("About")}));
    EXPECT_EQ(window->title(), QStringLiteral("Settings"));
    EXPECT_NE(controller->aiTab().keyNote(), germanCaption);
    EXPECT_TRUE(findItemNamed(window->contentItem(), QStringLiteral("aiContent")) != nullptr)
        << "the open tab stays";
    EXPECT_EQ(window->width(), 520);

    env->setAppLanguage(AppLanguage::german);
    EXPECT_EQ(tabTitles(), german);
}

// The window has one width; at it every tab shows its whole caption, side by side within the
// window, in both languages.
TEST_F(SettingsWindowViewTest, EveryTabCaptionIsShownWhole) {
    open();
    for (AppLanguage language : kAllAppLanguages) {
        env->setAppLanguage(language);
        QTest::qWait(50);
        qreal right = 0;
        for (const char* name : {"tab_general", "tab_shortcuts", "tab_placeholders", "tab_actions",
                                 "tab_ai", "tab_privacy", "tab_about"}) {
            QQuickItem* tab = item(QString::fromUtf8(name));
            ASSERT_NE(tab, nullptr);
            SCOPED_TRACE(tab->property("text").toString().toStdString());
            EXPECT_LE(tab->property("implicitContentWidth").toReal(),
                      tab->property("availableWidth").toReal() + 0.5);
            const qreal left = tab->mapToScene(QPointF(0, 0)).x();
            EXPECT_GE(left, right - 0.5) << "tabs do not overlap";
            right = left + tab->width();
            EXPECT_LE(right, window->width() + 0.5);
        }
    }
}

// Every text shown below `parent` (labels, buttons, fields), in tree order.
QStringList textsBelow(QQuickItem* parent) {
    QStringList texts;
    for (QQuickItem* child : parent->childItems()) {
        const QVariant text = child->property("text");
        if (child->isVisible() && text.typeId() == QMetaType::QString &&
            !text.toString().isEmpty()) {
            texts.append(text.toString());
        }
        texts += textsBelow(child);
    }
    return texts;
}

TEST_F(SettingsWindowViewTest, EachTabFillsItsSlotAndALanguageSwitchRetranslatesEveryTab) {
    struct Row {
        const char* tab;
        const char* page;
        const char* german;
        const char* english;
    } const rows[] = {
        {"general", "generalPage", "Allgemein", "General"},
        {"shortcuts", "shortcutsPage", "Kurzbefehle", "Shortcuts"},
        {"placeholders", "placeholdersPage", "Platzhalter", "Placeholders"},
        {"actions", "actionsPage", "Aktionen", "Actions"},
        {"ai", "aiPage", "KI", "AI"},
        {"privacy", "privacyPage", "Privatsphäre", "Privacy"},
        {"about", "aboutPage", "Über", "About"},
    };
    open();
    QStringList german;
    QStringList english;
    for (const Row& row : rows) {
        german.append(QString::fromUtf8(row.german));
        english.append(QString::fromUtf8(row.english));
    }
    EXPECT_EQ(tabTitles(), german) << "seven tabs in their order";
    QQuickItem* bar = item(QStringLiteral("tabBar"));
    ASSERT_NE(bar, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tab);
        const QString pageName = QString::fromUtf8(row.page);
        showTab(QString::fromUtf8(row.tab), pageName);
        QQuickItem* page = item(pageName);
        ASSERT_NE(page, nullptr);
        // The page fills the slot under the tab bar, the window's width and the tab's height.
        EXPECT_EQ(window->width(), 520);
        EXPECT_EQ(page->width(), 520);
        EXPECT_EQ(page->mapToScene(QPointF(0, 0)).y(), bar->height());
        int height = 0;
        for (const SettingsTabInfo& info : SettingsTabs::all()) {
            if (info.name == QString::fromUtf8(row.tab)) {
                height = info.height;
            }
        }
        EXPECT_GE(window->height(), bar->height() + height);
        EXPECT_EQ(page->height(), window->height() - bar->height());

        const QStringList before = textsBelow(page);
        ASSERT_FALSE(before.isEmpty());
        env->setAppLanguage(AppLanguage::english);
        EXPECT_EQ(tabTitles(), english);
        ASSERT_EQ(item(pageName), page) << "the page stays while it retranslates";
        EXPECT_NE(textsBelow(page), before) << "the page's texts follow the language";
        env->setAppLanguage(AppLanguage::german);
        EXPECT_EQ(tabTitles(), german);
        EXPECT_EQ(textsBelow(page), before) << "and come back";
    }
}

// The window is centred for the short first page; the tall "Privatsphäre" page grows it. Its
// bottom, where the erase button is, stays on the screen (or, where the screen is too low for
// the whole window, its top edge does).
TEST_F(SettingsWindowViewTest, ATallerTabKeepsTheWindowOnTheScreen) {
    open();
    showTab(QStringLiteral("privacy"), QStringLiteral("privacyContent"));
    const QRect area = window->screen()->availableGeometry();
    const QMargins frame = window->frameMargins();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() > 600; })) << window->height();
    QTest::qWait(100);
    const int bottom = window->y() + window->height() + frame.bottom();
    EXPECT_TRUE(bottom <= area.y() + area.height() || window->y() == area.y() + frame.top())
        << "window " << window->y() << " to " << bottom << ", screen area " << area.y() << " to "
        << area.y() + area.height();
}

TEST_F(SettingsWindowViewTest, TheGeneralPageLoadsWritingNothingAndActsOnlyOnTheUser) {
    env->setDisplayFontSize(12.0);
    settingsBackend.remove(SettingsStore::kDisplayFontSize);
    open();
    // The first tab, shown at once.
    ASSERT_TRUE(visible(QStringLiteral("generalPage")));
    for (QLatin1StringView key : {SettingsStore::kRestoreClipboard, SettingsStore::kDisplayFontSize,
                                  SettingsStore::kAppLanguage}) {
        EXPECT_FALSE(settingsBackend.hasStoredValue(key)) << "showing the tab wrote " << key.data();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(item(QStringLiteral("displaySize_%1").arg(i))->property("checked").toBool())
            << "12 pt is no segment";
    }
    EXPECT_TRUE(item(QStringLiteral("restoreClipboardSwitch"))->property("checked").toBool());

    click(item(QStringLiteral("displaySize_2")));
    EXPECT_EQ(env->settings().displayFontSize(), 15.5);
    EXPECT_TRUE(item(QStringLiteral("displaySize_2"))->property("checked").toBool());
    // Clicking the chosen segment again keeps it chosen.
    click(item(QStringLiteral("displaySize_2")));
    EXPECT_TRUE(item(QStringLiteral("displaySize_2"))->property("checked").toBool());

    click(item(QStringLiteral("restoreClipboardSwitch")));
    EXPECT_FALSE(env->settings().restoreClipboard());

    // A registration that fails: the switch goes back to off by itself.
    loginItem.setFailing(true);
    click(item(QStringLiteral("launchAtLoginSwitch")));
    EXPECT_FALSE(item(QStringLiteral("launchAtLoginSwitch"))->property("checked").toBool());
    loginItem.setFailing(false);
    click(item(QStringLiteral("launchAtLoginSwitch")));
    EXPECT_TRUE(loginItem.isEnabled());
    EXPECT_TRUE(item(QStringLiteral("launchAtLoginSwitch"))->property("checked").toBool());

    // Direct paste: not available, then available within a poll.
    EXPECT_TRUE(visible(QStringLiteral("directPasteMissing")));
    EXPECT_FALSE(visible(QStringLiteral("directPasteReady")));
    click(item(QStringLiteral("openSetupButton")));
    auto* setup = dynamic_cast<HeadlessOnboardingController*>(&env->onboardingController());
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->showCount(), 1);
    syntheticInput.setTrusted(true);
    env->accessibilityPollTick();
    EXPECT_TRUE(visible(QStringLiteral("directPasteReady")));
    EXPECT_FALSE(visible(QStringLiteral("directPasteMissing")));

    // The language picker retranslates the open window; its names stay.
    activate(item(QStringLiteral("languagePicker")), 1);
    EXPECT_EQ(env->appLanguage(), AppLanguage::english);
    EXPECT_EQ(item(QStringLiteral("tab_general"))->property("text").toString(),
              QStringLiteral("General"));
    EXPECT_EQ(item(QStringLiteral("launchAtLoginSwitch"))->property("text").toString(),
              QStringLiteral("Start at login"));
    EXPECT_EQ(item(QStringLiteral("languagePicker"))->property("currentText").toString(),
              QStringLiteral("English"));
    EXPECT_EQ(item(QStringLiteral("recorder_togglePanel"))->property("text").toString(),
              QStringLiteral("Ctrl+Alt+V"))
        << "the shortcut's key names follow the language";
    activate(item(QStringLiteral("languagePicker")), 0);
    EXPECT_EQ(env->appLanguage(), AppLanguage::german);
    EXPECT_EQ(item(QStringLiteral("recorder_togglePanel"))->property("text").toString(),
              QStringLiteral("Strg+Alt+V"));
}

TEST_F(SettingsWindowViewTest, ThePanelShortcutIsOneEntryOnGeneralAndShortcuts) {
    open();
    const QString onGeneral = item(QStringLiteral("recorder_") + HotKeyNames::togglePanel)
                                  ->property("text")
                                  .toString();
    EXPECT_FALSE(onGeneral.isEmpty());
    EXPECT_EQ(onGeneral, controller->model().shortcutText(HotKeyNames::togglePanel));
    ShortcutRecorderModel* recorder = controller->model().recorder(HotKeyNames::togglePanel);
    ASSERT_NE(recorder, nullptr);
    recorder->startRecording();
    recorder->keyPressed(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    showTab(QStringLiteral("shortcuts"), QStringLiteral("panelLegend"));
    EXPECT_EQ(item(QStringLiteral("recorder_") + HotKeyNames::togglePanel)
                  ->property("text")
                  .toString(),
              QStringLiteral("Strg+Alt+H"));
}

TEST_F(SettingsWindowViewTest, TheShortcutPageShowsTheDictationRecorderOnlyForAnOwnShortcut) {
    open();
    showTab(QStringLiteral("shortcuts"), QStringLiteral("panelLegend"));
    EXPECT_EQ(item(QStringLiteral("dictationPicker"))->property("currentIndex").toInt(), 0);
    EXPECT_FALSE(visible(QStringLiteral("recorder_") + HotKeyNames::voiceDictation));
    EXPECT_FALSE(settingsBackend.hasStoredValue(SettingsStore::kDictationUsesFnShift))
        << "showing the tab writes nothing";

    activate(item(QStringLiteral("dictationPicker")), 1);
    EXPECT_FALSE(env->settings().dictationUsesFnShift());
    EXPECT_TRUE(visible(QStringLiteral("recorder_") + HotKeyNames::voiceDictation));

    // A language switch keeps the choice shown; the legend follows.
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(item(QStringLiteral("dictationPicker"))->property("currentIndex").toInt(), 1);
    EXPECT_EQ(item(QStringLiteral("dictationPicker"))->property("displayText").toString(),
              QStringLiteral("Own shortcut"));
    EXPECT_TRUE(visible(QStringLiteral("recorder_") + HotKeyNames::voiceDictation));
    EXPECT_EQ(item(QStringLiteral("legendKeys_7"))->property("text").toString(),
              QStringLiteral("Ctrl+P / Ctrl+⌫ / Ctrl+Z"));
    EXPECT_EQ(item(QStringLiteral("legendMeaning_7"))->property("text").toString(),
              QStringLiteral("Pin / Delete / Undo"));
    EXPECT_NE(findItemNamed(window->contentItem(), QStringLiteral("legendKeys_7")), nullptr);
    EXPECT_EQ(findItemNamed(window->contentItem(), QStringLiteral("legendKeys_8")), nullptr);

    // Away and back: the page is made again from the stored choice.
    showAITab();
    env->settings().setDictationUsesFnShift(true);
    showTab(QStringLiteral("shortcuts"), QStringLiteral("panelLegend"));
    EXPECT_EQ(item(QStringLiteral("dictationPicker"))->property("currentIndex").toInt(), 0);
    EXPECT_FALSE(visible(QStringLiteral("recorder_") + HotKeyNames::voiceDictation));
    env->setAppLanguage(AppLanguage::german);
}

TEST_F(SettingsWindowViewTest, TheAboutPageShowsTheVersionAndTheLicencesWindow) {
    open();
    showTab(QStringLiteral("about"), QStringLiteral("noticesButton"));
    EXPECT_EQ(item(QStringLiteral("versionText"))->property("text").toString(),
              AboutSettingsController::versionText(AboutSettingsController::builtInInfo()));
    click(item(QStringLiteral("noticesButton")));
    ASSERT_TRUE(controller->aboutTab().showsThirdPartyNotices());
    auto* notices = window->findChild<QQuickWindow*>(QStringLiteral("noticesWindow"));
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notices));
    EXPECT_EQ(notices->size(), QSize(760, 620));
    auto* text = findItemNamed(notices->contentItem(), QStringLiteral("noticesText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(),
              AboutSettingsController::loadThirdPartyNotices(
                  AboutSettingsController::kBuiltInNoticesPath, AppLanguage::german));
    EXPECT_TRUE(text->property("selectByMouse").toBool());

    // Escape closes it, and so does "Schließen".
    notices->requestActivate();
    QTest::keyClick(notices, Qt::Key_Escape);
    EXPECT_FALSE(controller->aboutTab().showsThirdPartyNotices());
    EXPECT_FALSE(notices->isVisible());
    click(item(QStringLiteral("noticesButton")));
    ASSERT_TRUE(notices->isVisible());
    QQuickItem* close = findItemNamed(notices->contentItem(), QStringLiteral("closeNoticesButton"));
    ASSERT_NE(close, nullptr);
    QMetaObject::invokeMethod(close, "clicked");
    EXPECT_FALSE(notices->isVisible());
}

TEST_F(SettingsWindowViewTest, TheAIPageShowsItsSectionsForEveryProviderWithoutWarnings) {
    struct Row {
        AIProviderKind provider;
        bool cloud;
        bool test;
    } const rows[] = {
        {AIProviderKind::off, false, false},
        {AIProviderKind::local, false, true},
        {AIProviderKind::apple, false, true},
        {AIProviderKind::cloud, true, true},
    };
    open();
    showAITab();
    const QStringList storedBefore = {settingsBackend.stringValue(QStringLiteral("aiCloudService")),
                                      settingsBackend.stringValue(QStringLiteral("aiCloudModel"))};
    EXPECT_EQ(storedBefore, (QStringList{QString(), QString()})) << "loading writes nothing";
    for (const Row& row : rows) {
        SCOPED_TRACE(AIProviderKinds::rawValue(row.provider).toStdString());
        env->aiService().setProvider(row.provider);
        EXPECT_EQ(item(QStringLiteral("cloudSection"))->isVisible(), row.cloud);
        EXPECT_EQ(item(QStringLiteral("cloudModeBox"))->isVisible(), row.cloud);
        EXPECT_EQ(item(QStringLiteral("testSection"))->isVisible(), row.test);
        EXPECT_EQ(item(QStringLiteral("styleRulesSection"))->isVisible(), row.test);
    }
    // A rule typed and added in the page (the button lies below the scrolled part).
    controller->aiTab().setNewInstruction(QStringLiteral(" Siezen. "));
    QQuickItem* add = item(QStringLiteral("addRuleButton"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    QMetaObject::invokeMethod(add, "clicked");
    EXPECT_EQ(env->aiService().savedInstructions(), QStringList{QStringLiteral("Siezen.")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findItemNamed(window->contentItem(), QStringLiteral("removeRule_0")) != nullptr; }));
    env->setAppLanguage(AppLanguage::english);
    env->setAppLanguage(AppLanguage::german);
}

// A status that wraps over several lines gets the height of all its lines, so it never runs
// into the caption below its row: also when its lines are fewer than the button is tall.
TEST_F(SettingsWindowViewTest, AWrappedConnectStatusKeepsTheHeightOfAllItsLines) {
    using Response = LoopbackHttpServer::Response;
    const QByteArray sentence = "Incorrect API key provided: sk-ant-****ored. You can find your "
                                "API key at https://console.example.com/settings/keys.";
    const struct {
        QByteArray message;
        int lines;
    } rows[] = {{sentence, 2}, {sentence + " " + sentence + " " + sentence, 4}};
    secrets.put(BundleInfo::bundleIdentifier(), CloudServices::keyAccount(CloudService::anthropic),
                "sk-ant-stored");
    env->aiService().setProvider(AIProviderKind::cloud);
    QtTaskRunner tasks;
    // The n-th connect gets the n-th row's message.
    std::atomic<int> served{0};
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
        const int index = std::min<int>(served++, std::size(rows) - 1);
        return Response::status(401, R"({"error":{"message":")" + rows[index].message + R"("}})");
    });
    CloudProvider::Endpoints endpoints;
    endpoints.anthropic = QUrl(server.url());
    CloudProvider cloud(settingsBackend, secrets, tasks, endpoints);
    open(&cloud);
    showAITab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->aiTab().hasStoredAPIKey(); }));
    QQuickItem* status = item(QStringLiteral("connectStatus"));
    ASSERT_NE(status, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        const int requestsBefore = server.requestCount();
        QMetaObject::invokeMethod(item(QStringLiteral("connectButton")), "clicked");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return server.requestCount() > requestsBefore &&
                       !controller->aiTab().isConnecting() &&
                       status->property("lineCount").toInt() >= row.lines;
            },
            10000))
            << "the status wraps";
        // Laid out once the window has drawn its next frame.
        const auto holdsItsLines = [&] {
            return status->height() + 0.5 >= status->property("contentHeight").toReal() &&
                   status->parentItem()->height() + 0.5 >= status->y() + status->height();
        };
        EXPECT_TRUE(QTest::qWaitFor(holdsItsLines))
            << "status " << status->height() << " of "
            << status->property("contentHeight").toReal() << ", row "
            << status->parentItem()->height();
    }
    controller.reset();
}

#else

TEST_F(SettingsWindowViewTest, TheGeneralShortcutsAndAboutTabsOnARealDisplay) {
    loginItem.setEnabled(true);
    open();
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-general.png"));
    syntheticInput.setTrusted(true);
    env->accessibilityPollTick();
    env->setAppLanguage(AppLanguage::english);
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-general-english.png"));
    env->setAppLanguage(AppLanguage::german);

    showTab(QStringLiteral("shortcuts"), QStringLiteral("panelLegend"));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-shortcuts.png"));
    activate(item(QStringLiteral("dictationPicker")), 1);
    // Scrolled to the end, where the legend is.
    auto* flickable =
        item(QStringLiteral("shortcutsPage"))->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    QTest::qWait(300);
    ASSERT_TRUE(flickable->setProperty(
        "contentY", flickable->property("contentHeight").toReal() - flickable->height()));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-shortcuts-legend.png"));

    showTab(QStringLiteral("about"), QStringLiteral("noticesButton"));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-about.png"));
    click(item(QStringLiteral("noticesButton")));
    auto* notices = window->findChild<QQuickWindow*>(QStringLiteral("noticesWindow"));
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notices));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-notices.png"), notices);
    controller.reset();
}

TEST_F(SettingsWindowViewTest, TheAITabConnectedToACloudServiceOnARealDisplay) {
    using Response = LoopbackHttpServer::Response;
    LoopbackHttpServer server(Response::ok(
        R"({"data":[{"type":"model","id":"claude-sonnet-4-5"},{"type":"model","id":"claude-opus-4-1"},)"
        R"({"type":"model","id":"claude-haiku-4-5"}]})"));
    secrets.put(BundleInfo::bundleIdentifier(), CloudServices::keyAccount(CloudService::anthropic),
                "sk-ant-stored");
    env->aiService().setProvider(AIProviderKind::cloud);
    QtTaskRunner tasks;
    CloudProvider::Endpoints endpoints;
    endpoints.anthropic = QUrl(server.url());
    CloudProvider cloud(settingsBackend, secrets, tasks, endpoints);
    open(&cloud);
    showAITab();
    // The environment's own provider learns the key too, for the status line.
    QTest::qWait(50);
    taskRunner.runAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->aiTab().hasStoredAPIKey(); }));
    QMetaObject::invokeMethod(item(QStringLiteral("connectButton")), "clicked");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return controller->aiTab().connectStatus().startsWith(QStringLiteral("✓")); },
        10000));
    EXPECT_EQ(controller->aiTab().connectStatus(),
              QStringLiteral("✓ Verbunden – 3 Modelle verfügbar"));
    EXPECT_TRUE(item(QStringLiteral("modelPicker"))->isVisible());
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-ai-cloud.png"));
    // The cloud section lies below the provider choice: scrolled to it for a second picture.
    QQuickItem* section = item(QStringLiteral("cloudSection"));
    auto* flickable = item(QStringLiteral("aiPage"))->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    ASSERT_TRUE(flickable->setProperty("contentY", section->y() - 10));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-ai-cloud-access.png"));
    controller.reset();
}

#endif

}  // namespace
