// A view's imports loaded ahead on a thread of their own: afterwards their types are known to
// the whole process, and an engine on the main thread loads the view as before.
#include <ui/QmlImportPreload.h>

#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("QmlImportPreloadTest",
                                                  QtTestPlatform::fromEnvironment,
                                                  useBasicControlsStyle));

const QUrl kView(QStringLiteral("qrc:/tavrin/ui/PasteStackHUD.qml"));

TEST(QmlImportPreloadTest, TheViewsImportsAreKnownAfterItAndTheViewStillLoads) {
    // Qt Quick's and its controls' types come with their plugins, loaded by the first import.
    ASSERT_EQ(qmlTypeId("QtQuick", 2, 0, "Rectangle"), -1);
    ASSERT_EQ(qmlTypeId("QtQuick.Templates", 2, 0, "Button"), -1);

    QmlImportPreload preload(kView);
    preload.wait();

    EXPECT_NE(qmlTypeId("QtQuick", 2, 0, "Rectangle"), -1);
    EXPECT_NE(qmlTypeId("QtQuick.Templates", 2, 0, "Button"), -1);
    QQmlEngine engine;
    const QQmlComponent component(&engine, kView);
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
}

TEST(QmlImportPreloadTest, AViewThatDoesNotLoadEndsThePreloadQuietly) {
    QmlImportPreload preload(QUrl(QStringLiteral("qrc:/tavrin/ui/NoSuchView.qml")));
    preload.wait();

    QQmlEngine engine;
    const QQmlComponent component(&engine, kView);
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
}

}  // namespace
