// The settings window: its tabs in order with their titles, a language switch that retranslates
// the open window, the shortcut page in its tab and the "KI" page for every provider, without a
// single QML warning. On a real X display (TAVRIN_ON_X_DISPLAY) it keeps a picture of the "KI"
// tab connected to a loopback service standing in for the cloud.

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
#include <AppQml.h>
#include <BundleInfo.h>
#include <CloudProvider.h>
#include <FakeHotKeys.h>
#include <FakeSecretStore.h>
#include <LoopbackHttpServer.h>
#include <QtTaskRunner.h>
#include <SettingsWindowController.h>
#include <SettingsWindowModel.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>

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
        build(std::move(p));
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
        hotKeys->onKeyUp(HotKeyNames::togglePanel, [] {});
    }
    void TearDown() override {
        controller.reset();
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

    static QQuickItem* find(QQuickItem* parent, const QString& name) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == name) {
                return child;
            }
            if (QQuickItem* found = find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem* item(const QString& name) const {
        QQuickItem* found = find(window->contentItem(), name);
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
        for (const char* name : {"tab_shortcuts", "tab_ai"}) {
            if (QQuickItem* tab = find(window->contentItem(), QString::fromUtf8(name))) {
                titles.append(tab->property("text").toString());
            }
        }
        return titles;
    }
    void showAITab() {
        click(item(QStringLiteral("tab_ai")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return find(window->contentItem(), QStringLiteral("aiContent")) != nullptr; }));
    }

    void saveArtifact(const QString& fileName) {
#ifdef TAVRIN_TEST_ARTIFACT_DIR
        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
        const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/") + fileName;
        const QImage image = window->grabWindow();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toUtf8().constData());
#endif
    }

    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    FakeSecretStore secrets;
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<SettingsWindowController> controller;
    QQuickWindow* window = nullptr;
};

#ifndef TAVRIN_ON_X_DISPLAY

TEST_F(SettingsWindowViewTest, TabsInOrderFollowALanguageSwitchWhileOpen) {
    open();
    EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("Kurzbefehle"), QStringLiteral("KI")}));
    EXPECT_EQ(window->title(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(window->width(), 520);
    showAITab();
    const QString germanCaption =
        item(QStringLiteral("cloudSection")) != nullptr ? controller->aiTab().keyNote() : QString();

    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("Shortcuts"), QStringLiteral("AI")}));
    EXPECT_EQ(window->title(), QStringLiteral("Settings"));
    EXPECT_NE(controller->aiTab().keyNote(), germanCaption);
    EXPECT_TRUE(find(window->contentItem(), QStringLiteral("aiContent")) != nullptr)
        << "the open tab stays";
    EXPECT_EQ(window->width(), 520);

    env->setAppLanguage(AppLanguage::german);
    EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("Kurzbefehle"), QStringLiteral("KI")}));
}

TEST_F(SettingsWindowViewTest, TheShortcutPageWorksInItsTabAndSurvivesALanguageSwitch) {
    open();
    QQuickItem* dictation = item(QStringLiteral("dictationSwitch"));
    ASSERT_NE(dictation, nullptr);
    const bool before = env->settings().dictationUsesFnShift();
    click(dictation);
    EXPECT_EQ(env->settings().dictationUsesFnShift(), !before);
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(item(QStringLiteral("dictationSwitch"))->property("checked").toBool(), !before);
    EXPECT_EQ(env->settings().dictationUsesFnShift(), !before);

    // Away and back: the page is made again from its controller's state.
    showAITab();
    click(item(QStringLiteral("tab_shortcuts")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find(window->contentItem(), QStringLiteral("dictationSwitch")) != nullptr; }));
    EXPECT_EQ(item(QStringLiteral("dictationSwitch"))->property("checked").toBool(), !before);
    EXPECT_EQ(item(QStringLiteral("recorder_") + HotKeyNames::togglePanel)
                  ->property("text")
                  .toString(),
              controller->model().shortcutText(HotKeyNames::togglePanel));
    EXPECT_FALSE(controller->model().shortcutText(HotKeyNames::togglePanel).isEmpty());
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
        [&] { return find(window->contentItem(), QStringLiteral("removeRule_0")) != nullptr; }));
    env->setAppLanguage(AppLanguage::english);
    env->setAppLanguage(AppLanguage::german);
}

#else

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
