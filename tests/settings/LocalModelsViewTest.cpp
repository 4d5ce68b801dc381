// The local language models on the "KI" tab of the settings window: the section loads without a
// QML warning, its rows follow the provider and its buttons act through it. On a real X display
// (TAVRIN_ON_X_DISPLAY) it keeps a picture of the section with one row downloading from a slow
// loopback hub.

#include <QmlWarnings.h>
#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

const ::testing::Environment* const kGuiApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>(
        "local-models-view-test", QtTestPlatform::fromEnvironment, useSoftwareQuickRenderer));

}  // namespace

#include <AIService.h>
#include <AISettingsController.h>
#include <AppQml.h>
#include <CancellationToken.h>
#include <FakeHotKeys.h>
#include <LocalModelProvider.h>
#include <LocalModelsSection.h>
#include <LoopbackHttpServer.h>
#include <ModelHubClient.h>
#include <QtTaskRunner.h>
#include <SettingsBackend.h>
#include <SettingsWindowController.h>

#include <QCryptographicHash>
#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSupport.h"

namespace {

// The built-in catalogue with its texts, each row's weights replaced by a small generated file.
QList<LocalModelInfo> smallCatalogue(QList<QByteArray>& contents) {
    QList<LocalModelInfo> rows = LocalModelInfo::catalog();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QByteArray content(200'000 + i, char('a' + i));
        contents.append(content);
        rows[i].files = {ModelFile{QStringLiteral("model.gguf"), content.size(),
                                   QCryptographicHash::hash(content, QCryptographicHash::Sha256)
                                       .toHex()}};
    }
    return rows;
}

class LocalModelsViewTest : public AppEnvironmentTest {
protected:
    LocalModelsViewTest()
        : catalogue(smallCatalogue(contents)),
          hub([this](const LoopbackHttpServer::Request& request) {
              for (qsizetype i = 0; i < catalogue.size(); ++i) {
                  if (request.path().startsWith("/" + catalogue[i].id.toUtf8() + "/")) {
                      if (i == 2) {
                          return LoopbackHttpServer::Response::status(503, "busy");
                      }
                      // Slow enough to be seen downloading.
                      return LoopbackHttpServer::Response::file(request, contents[i], -1,
                                                                slowPieces, slowDelayMs);
                  }
              }
              return LoopbackHttpServer::Response::status(404, "Entry not found");
          }) {}

    void SetUp() override {
        AppQml::useFixedStyle();
        warnings.take();
        SettingsBackend::setStandard(&settingsBackend);
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
    }
    void TearDown() override {
        controller.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    QString modelsFolder() const { return folder.path() + QStringLiteral("/Models"); }

    void buildWith(TaskRunner* tasks) {
        AppEnvironmentParts p = parts();
        p.localModelCatalogue = catalogue;
        p.modelHubBase = QUrl(hub.url());
        p.localModelsFolder = modelsFolder();
        if (tasks != nullptr) {
            p.taskRunner = tasks;
        }
        build(std::move(p));
        env->aiService().setProvider(AIProviderKind::local);
    }

    void open() {
        controller = std::make_unique<SettingsWindowController>(*env, hotKeys.get());
        controller->show();
        window = controller->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->resize(620, 900);
        click(findItemNamed(window->contentItem(), QStringLiteral("tab_ai")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("localModelsView")); }));
    }

    QQuickItem* item(const QString& name, QQuickItem* within = nullptr) const {
        return findItemNamed(within != nullptr ? within : window->contentItem(), name);
    }
    QQuickItem* rowItem(int row) const {
        return item(QStringLiteral("modelRow_") + catalogue[row].id);
    }
    bool shows(int row, const QString& name) const {
        QQuickItem* found = item(name, rowItem(row));
        return found != nullptr && found->isVisible();
    }
    // Where `target`'s centre is on screen, once the window has drawn its next frame: layouts
    // are laid out for a frame, so an item placed by a change just made is not clicked where it
    // stood before.
    QPoint centreOf(QQuickItem* target) { return centreAfterNextFrame(window, target); }
    void click(QQuickItem* target) { clickCentre(window, target); }
    // Scrolls the page so that `target` is in view.
    void scrollTo(QQuickItem* target) {
        auto* flickable = item(QStringLiteral("aiPage"))->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        const QPointF at = target->mapToItem(flickable->property("contentItem").value<QQuickItem*>(),
                                             QPointF(0, 0));
        flickable->setProperty("contentY", std::max(0.0, at.y() - 20));
        QTest::qWait(50);
    }

    void preload(int row) {
        ModelHubClient client(QUrl(hub.url()), modelsFolder());
        const int pieces = slowPieces;
        slowPieces = 1;
        client.download(catalogue[row].fileSet(), {}, CancellationToken());
        slowPieces = pieces;
    }

    QList<QByteArray> contents;
    QList<LocalModelInfo> catalogue;
    std::atomic<int> slowPieces{1};
    std::atomic<int> slowDelayMs{0};
    LoopbackHttpServer hub;
    QTemporaryDir folder;
    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<SettingsWindowController> controller;
    QQuickWindow* window = nullptr;
};

#ifndef TAVRIN_ON_X_DISPLAY

TEST_F(LocalModelsViewTest, theSectionShowsOnlyForTheLocalProviderAndItsRowsFollowTheProvider) {
    preload(0);
    buildWith(nullptr);
    open();
    QQuickItem* section = item(QStringLiteral("localModelsSection"));
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isVisible());
    env->aiService().setProvider(AIProviderKind::cloud);
    EXPECT_FALSE(section->isVisible());
    env->aiService().setProvider(AIProviderKind::local);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("localModelsView")); }));

    // Showing the tab read the disk: the first row is on disk but was never selected.
    ASSERT_NE(rowItem(0), nullptr);
    EXPECT_TRUE(shows(0, QStringLiteral("useButton")));
    EXPECT_TRUE(shows(0, QStringLiteral("deleteButton")));
    EXPECT_FALSE(shows(0, QStringLiteral("downloadButton")));
    EXPECT_TRUE(shows(1, QStringLiteral("downloadButton")));
    EXPECT_FALSE(shows(1, QStringLiteral("progressLine")));

    // The stronger models wait collapsed; their count shows all the same.
    EXPECT_FALSE(item(QStringLiteral("advancedRows"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("advancedCount"))->property("text").toString(),
              QStringLiteral("(2)"));
    scrollTo(item(QStringLiteral("advancedToggle")));
    click(item(QStringLiteral("advancedToggle")));
    EXPECT_TRUE(item(QStringLiteral("advancedRows"))->isVisible());

    // "Laden" shows the progress line at 0 %. "Verwenden" on another row makes that row active,
    // also when the download reports progress and ends between press and release.
    scrollTo(rowItem(0));
    click(item(QStringLiteral("downloadButton"), rowItem(1)));
    ASSERT_TRUE(shows(1, QStringLiteral("progressLine")));
    EXPECT_EQ(item(QStringLiteral("percent"), rowItem(1))->property("text").toString(),
              QStringLiteral("0 %"));
    EXPECT_FALSE(shows(1, QStringLiteral("downloadButton")));
    const QPoint use = centreOf(item(QStringLiteral("useButton"), rowItem(0)));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, use);
    taskRunner.runAll();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, use);
    EXPECT_EQ(env->localModelProvider().selectedModelID(), catalogue[0].id);
    EXPECT_TRUE(shows(0, QStringLiteral("active")));
    EXPECT_FALSE(shows(0, QStringLiteral("useButton")));
    EXPECT_TRUE(shows(1, QStringLiteral("useButton")));

    // A failing download names its reason under the rows.
    scrollTo(rowItem(2));
    click(item(QStringLiteral("downloadButton"), rowItem(2)));
    taskRunner.runAll();
    QQuickItem* error = item(QStringLiteral("downloadError"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }));
    EXPECT_TRUE(error->property("text").toString().startsWith(
        QStringLiteral("Download fehlgeschlagen: ")));
    EXPECT_TRUE(error->property("text").toString().contains(QStringLiteral("503")));

    // The trash button deletes at once.
    scrollTo(rowItem(1));
    click(item(QStringLiteral("deleteButton"), rowItem(1)));
    EXPECT_TRUE(shows(1, QStringLiteral("downloadButton")));
    EXPECT_FALSE(QFileInfo::exists(modelsFolder() + QStringLiteral("/models/") + catalogue[1].id));

    EXPECT_EQ(item(QStringLiteral("storageLine"))->property("text").toString(),
              QStringLiteral("Speicherort: ") + modelsFolder());
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(item(QStringLiteral("storageLine"))->property("text").toString(),
              QStringLiteral("Location: ") + modelsFolder());
    env->setAppLanguage(AppLanguage::german);
}

#else

TEST_F(LocalModelsViewTest, aRowDownloadingFromASlowHubOnARealDisplay) {
    QtTaskRunner tasks;
    preload(0);
    buildWith(&tasks);
    env->localModelProvider().selectModel(catalogue[0].id);
    env->localModelProvider().refreshModelStates();
    env->localModelProvider().selectModel(catalogue[0].id);
    open();
    slowPieces = 100;
    slowDelayMs = 60;
    scrollTo(rowItem(1));
    click(item(QStringLiteral("downloadButton"), rowItem(1)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return env->localModelProvider().progress(catalogue[1].id) >= 0.4; }, 20'000));
    scrollTo(item(QStringLiteral("localModelsView")));
    QTest::qWait(300);
    EXPECT_TRUE(shows(1, QStringLiteral("progressLine")));
    EXPECT_TRUE(shows(0, QStringLiteral("active")));
    const QString percent = item(QStringLiteral("percent"), rowItem(1))->property("text").toString();
    EXPECT_TRUE(percent.endsWith(QStringLiteral(" %"))) << percent.toStdString();
    const QString picture = keepWindowPicture(window, QStringLiteral("settings-ai-local-models.png"));
    EXPECT_FALSE(picture.isEmpty());
    // The provider cancels the download when it goes; the runner waits for its thread.
    controller.reset();
    env.reset();
}

#endif

}  // namespace
