// The speech section of the "KI" tab in the settings window: the notice alone when local speech
// recognition is off; the language picker; the rows' buttons, "Aktiv" and the progress line of a
// download started by clicking "Laden" (the hub, a loopback server, holds the second half of
// the file back). No QML warnings. On a real X display (TAVRIN_ON_X_DISPLAY) it keeps a picture
// of a row downloading.

#include <QmlWarnings.h>
#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

// These tests show a real window and so need a GUI application. The environment is registered
// while statics are initialised, so the application exists before the first fixture is built; the
// test library owns the object.
const ::testing::Environment* const kGuiApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>(
        "speech-recognition-view-test", QtTestPlatform::fromEnvironment,
        useSoftwareQuickRenderer));

}  // namespace

#include <AISettingsController.h>
#include <AppQml.h>
#include <FakeHotKeys.h>
#include <FakeSpeechEngine.h>
#include <LoopbackHttpServer.h>
#include <QtTaskRunner.h>
#include <SettingsBackend.h>
#include <SettingsWindowController.h>
#include <SpeechRecognitionSection.h>
#include <VoiceFeature.h>
#include <VoiceTranscriber.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSupport.h"

namespace {

// The file size and checksum come from the content, so both an installed and a downloaded copy
// agree with the row. The "~150 MB" is text for display and has nothing to do with the real
// length.
WhisperModelInfo testRow(const QString& id, const QString& title, const QString& fileName,
                         const QByteArray& content) {
    WhisperModelInfo row;
    row.id = id;
    row.displayName = title;
    row.sizeDescription = QStringLiteral("~150 MB");
    row.description = QStringLiteral("Sehr schnell und klein – für kurze, klar gesprochene Befehle.");
    row.fileName = fileName;
    row.fileSize = content.size();
    row.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    return row;
}

// A test first prepares the disk, the settings and the switch, then calls open(), and only after
// that looks for items, because the helpers search the window that open() sets.
class SpeechRecognitionViewTest : public AppEnvironmentTest {
protected:
    // The rows hash the content, so it has to be initialised before the catalogue. It is 4 +
    // 400'000 = 400'004 bytes long, which the progress test counts on.
    SpeechRecognitionViewTest()
        : content(QByteArray("lmgg") + QByteArray(400'000, 'w')),
          catalogue{testRow(QStringLiteral("small"), QStringLiteral("Whisper Small (kompakt)"),
                            QStringLiteral("ggml-small.bin"), content),
                    testRow(QStringLiteral("base"), QStringLiteral("Whisper Base"),
                            QStringLiteral("ggml-base.bin"), content),
                    testRow(QStringLiteral("medium"), QStringLiteral("Whisper Medium"),
                            QStringLiteral("ggml-medium.bin"), content)} {}

    void SetUp() override {
        AppQml::useFixedStyle();
        // Throws away what was collected before, so that TearDown judges the warnings of this test
        // alone.
        warnings.take();
        ASSERT_TRUE(folder.isValid());
        settingsBackend.setValue(VoiceTranscriber::kCleanUpKey, true);
        // Code that asks for the standard settings gets the test's backend. TearDown takes it
        // back, since the backend ends with the fixture.
        SettingsBackend::setStandard(&settingsBackend);
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
    }
    void TearDown() override {
        // The controller was built on the environment and has to go before it.
        controller.reset();
        // The transcriber stops its download before the task runner waits for it.
        env.reset();
        SettingsBackend::setStandard(nullptr);
        // Compared last, so warnings raised while the window and the environment are taken down
        // count too.
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    QString modelsFolder() const { return folder.path() + QStringLiteral("/Models/whisper"); }

    // Lays out a model as if it had been downloaded: a folder named after the id, the file in it
    // and an empty "verified" marker beside it. Opening the marker for writing is enough to create
    // it. The tests call this before open(), so the transcriber finds the files when it starts.
    void install(const WhisperModelInfo& row) {
        const QString dir = modelsFolder() + QLatin1Char('/') + row.id;
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile file(dir + QLatin1Char('/') + row.fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        QFile marker(dir + QStringLiteral("/verified"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }

    // Builds the environment, shows the settings window and goes to the "KI" tab. Without a runner
    // the one from parts() stays, whose tasks wait for runAll(). Whatever the first view should
    // show must be set up before this call.
    void open(TaskRunner* runner = nullptr, QUrl hub = {}) {
        AppEnvironmentParts p = parts();
        p.speechEngines = &engines;
        p.speechCatalogue = catalogue;
        p.speechModelsFolder = modelsFolder();
        p.modelHubBase = hub;
        // Reads featureOn whenever it is asked, through the fixture, which outlives the
        // environment.
        p.programInformation = [this] {
            return QVariantMap{{QString(VoiceFeature::kSwitchKey), featureOn}};
        };
        if (runner != nullptr) p.taskRunner = runner;
        build(std::move(p));
        controller = std::make_unique<SettingsWindowController>(*env, hotKeys.get());
        controller->show();
        window = controller->window();
        ASSERT_NE(window, nullptr);
        // Clicks go to positions in the window, so it has to be on screen before the first one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        click(findItemNamed(window->contentItem(), QStringLiteral("tab_ai")));
        // The tab's content need not exist as soon as the click returns, so the section is waited
        // for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item("speechSection") != nullptr; }));
    }

    QQuickItem* item(const QString& name) const {
        return findItemNamed(window->contentItem(), name);
    }
    // Every row uses the same names for its buttons, so the search has to start at the row and not
    // at the window. A missing row gives null, as a missing button does.
    QQuickItem* itemIn(const QString& parent, const QString& name) const {
        QQuickItem* outer = item(parent);
        return outer != nullptr ? findItemNamed(outer, name) : nullptr;
    }
    // A missing item counts as not visible, so a false covers both a hidden item and one that was
    // not created. An item inside a hidden parent is not visible either.
    bool visible(QQuickItem* found) const { return found != nullptr && found->isVisible(); }
    // Where `target`'s centre is on screen, once the window has drawn its next frame: layouts
    // are laid out for a frame, so an item placed by a change just made is not clicked where it
    // stood before.
    QPoint centreOf(QQuickItem* target) { return centreAfterNextFrame(window, target); }
    void click(QQuickItem* target) { clickCentre(window, target); }
    // Scrolls the tab so that the speech section starts at its top.
    void scrollToSpeech() {
        QQuickItem* page = item(QStringLiteral("aiPage"));
        QQuickItem* section = item(QStringLiteral("speechSection"));
        ASSERT_TRUE(page && section);
        // The page's content item is the flickable, and the flickable has a content item of its
        // own that moves when scrolled. Mapping into the inner one gives a position that does not
        // depend on how far the tab is scrolled already.
        auto* flickable = page->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        const qreal top = section->mapToItem(flickable->property("contentItem").value<QQuickItem*>(),
                                             QPointF(0, 0)).y();
        // The furthest the tab can scroll, and 0 when everything fits. With a content height of
        // 1200 and a view of 500 it is 700, so a section at 900 stops at 700 and not at 892.
        const qreal most = std::max<qreal>(0, flickable->property("contentHeight").toReal() -
                                                  flickable->height());
        flickable->setProperty("contentY", std::min(top - 8, most));
        // Gives the window time to lay out and draw the new position before an item is looked for
        // or a picture is taken.
        QTest::qWait(50);
    }

    QByteArray content;
    QList<WhisperModelInfo> catalogue;
    QTemporaryDir folder;
    bool featureOn = true;
    FakeSpeechEngineLoader engines;
    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<SettingsWindowController> controller;
    // Belongs to the controller, so it is valid from open() until TearDown resets the controller.
    QQuickWindow* window = nullptr;
    // A download's hub and its background thread; the runner goes first, once the environment
    // (gone in TearDown) has stopped the download.
    std::unique_ptr<LoopbackHttpServer> hub;
    std::unique_ptr<QtTaskRunner> runner;
};

TEST_F(SpeechRecognitionViewTest, aRowDownloadingShowsItsProgressLine) {
    // Part of the file at once, the rest much later: the download stays under way.
    const qsizetype atOnce = content.size() * 425 / 1000;
    // The header announces the full length while the body holds the first part, so the client goes
    // on waiting for the rest instead of ending the download.
    hub = std::make_unique<LoopbackHttpServer>([this, atOnce](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response = LoopbackHttpServer::Response::raw(
            LoopbackHttpServer::statusLine(200) +
            "Content-Type: application/octet-stream\r\nContent-Length: " +
            QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" +
            content.left(atOnce));
        // The pause is longer than the waits in this test, so TearDown stops the download before
        // the rest is sent.
        response.writes.append({60'000, content.mid(atOnce), {}});
        return response;
    });
    // The download runs on a background thread here, which leaves this thread free to handle
    // events and draw the progress during the waits.
    runner = std::make_unique<QtTaskRunner>();
    // With "base" installed and chosen, "small" downloading and "medium" untouched, one window
    // shows three kinds of row at once.
    install(catalogue.at(1));
    settingsBackend.setValue(VoiceTranscriber::kSelectedModelKey, QStringLiteral("base"));
    open(runner.get(), QUrl(hub->url()));

    QQuickItem* download = itemIn(QStringLiteral("speechRow_small"), QStringLiteral("downloadButton"));
    ASSERT_TRUE(visible(download));
    click(download);
    // The part sent at once arrives in several reads, each a progress step of its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits for the whole first part. A smaller limit could let the test go on at an
            // intermediate step, with a lower percentage in the row.
            return env->voiceTranscriber().progress(QStringLiteral("small")) >=
                   double(atOnce) / double(content.size());
        },
        10'000));
    // The transcriber knows the progress before the window shows it, so the row gets time to
    // follow.
    QTest::qWait(100);
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("progressLine"))));
    EXPECT_FALSE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("downloadButton"))));
    QQuickItem* percent = itemIn(QStringLiteral("speechRow_small"), QStringLiteral("percent"));
    ASSERT_NE(percent, nullptr);
    // The share of 0.424998 makes 42.4998 percent, which is cut to 42.
    EXPECT_EQ(percent->property("text").toString(), QStringLiteral("42 %"));
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("active"))));
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("deleteButton"))));
    EXPECT_FALSE(visible(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("useButton"))));
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_medium"), QStringLiteral("downloadButton"))));
#ifdef TAVRIN_ON_X_DISPLAY
    scrollToSpeech();
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("settings-ai-speech-downloading.png"))
                     .isEmpty());
#endif
}

#ifndef TAVRIN_ON_X_DISPLAY

TEST_F(SpeechRecognitionViewTest, switchedOffShowsOnlyTheNotice) {
    // Set before open(), so the section is built with the feature off from the start.
    featureOn = false;
    open();
    EXPECT_TRUE(visible(item(QStringLiteral("speechNotice"))));
    EXPECT_FALSE(visible(item(QStringLiteral("speechContent"))));
    EXPECT_FALSE(visible(item(QStringLiteral("speechLanguagePicker"))));
    EXPECT_FALSE(visible(item(QStringLiteral("speechRow_small"))));
}

TEST_F(SpeechRecognitionViewTest, theLanguagePickerAndTheRowsButtons) {
    // "small" and "medium" are on disk, "medium" is chosen and "base" is absent, which gives each
    // row a different set of buttons.
    install(catalogue.at(0));
    install(catalogue.at(2));
    settingsBackend.setValue(VoiceTranscriber::kSelectedModelKey, QStringLiteral("medium"));
    open();
    EXPECT_FALSE(visible(item(QStringLiteral("speechNotice"))));
    QQuickItem* picker = item(QStringLiteral("speechLanguagePicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("Automatisch"));
    // Emits the picker's signal as a choice by the user would, without opening its popup. The
    // number is the position in the list of options: 1 is German and 0 is automatic.
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 1)));
    EXPECT_EQ(settingsBackend.value(QStringLiteral("voiceLanguage")), QStringLiteral("de"));
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 0)));
    EXPECT_EQ(settingsBackend.value(QStringLiteral("voiceLanguage")), QStringLiteral("auto"));

    // Downloaded and not chosen: "Verwenden" and the trash button.
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("useButton"))));
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("deleteButton"))));
    EXPECT_FALSE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("active"))));
    // Chosen: "Aktiv" and the trash button alone.
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_medium"), QStringLiteral("active"))));
    EXPECT_FALSE(visible(itemIn(QStringLiteral("speechRow_medium"), QStringLiteral("useButton"))));
    // Not downloaded: "Laden" alone.
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("downloadButton"))));
    EXPECT_FALSE(visible(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("deleteButton"))));

    click(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("useButton")));
    // The selection changes within the click, whereas the buttons follow through the event loop,
    // hence the short wait before they are checked.
    EXPECT_EQ(env->voiceTranscriber().selectedModelID(), QStringLiteral("small"));
    QTest::qWait(20);
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("active"))));
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_medium"), QStringLiteral("useButton"))));

    click(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("deleteButton")));
    // Deleting the active model passes the selection to another one on disk. "base" has no file,
    // so "medium" is the one left.
    EXPECT_EQ(env->voiceTranscriber().selectedModelID(), QStringLiteral("medium"));
    QTest::qWait(20);
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("downloadButton"))));
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_medium"), QStringLiteral("active"))));
}

// Each progress step changes the rows. Were they created anew for it, the pressed button would be
// gone before the release and the click would be lost.
TEST_F(SpeechRecognitionViewTest, aButtonPressedWhileAnotherRowDownloadsActsOnRelease) {
    // The whole file in a few pieces: each one a progress step between press and release.
    hub = std::make_unique<LoopbackHttpServer>([this](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::file(request, content, -1, 4);
    });
    install(catalogue.at(0));
    install(catalogue.at(2));
    settingsBackend.setValue(VoiceTranscriber::kSelectedModelKey, QStringLiteral("medium"));
    // No runner is given, so the download waits in the fixture's manual one and moves when the
    // test says so.
    open(nullptr, QUrl(hub->url()));
    // The buttons are pressed at window positions, so the rows have to be scrolled into view
    // first.
    scrollToSpeech();

    click(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("downloadButton")));
    ASSERT_TRUE(visible(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("progressLine"))));
    QQuickItem* use = itemIn(QStringLiteral("speechRow_small"), QStringLiteral("useButton"));
    ASSERT_TRUE(visible(use));
    // Taken once and used for both press and release, after the frame that shows the progress
    // line, because that line may have moved the rows.
    const QPoint at = centreOf(use);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // Runs the download to its end while the mouse button is held down, so all its progress steps
    // fall between press and release.
    taskRunner.runAll();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);

    // "medium" was chosen before, so "small" here means that the release still reached the button
    // that was pressed.
    EXPECT_EQ(env->voiceTranscriber().selectedModelID(), QStringLiteral("small"));
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("active"))));
    EXPECT_FALSE(visible(itemIn(QStringLiteral("speechRow_small"), QStringLiteral("useButton"))));
    // The download ended and was checked: its row offers "Verwenden" now.
    EXPECT_EQ(env->voiceTranscriber().state(QStringLiteral("base")),
              VoiceTranscriber::ModelState::downloaded);
    EXPECT_TRUE(visible(itemIn(QStringLiteral("speechRow_base"), QStringLiteral("useButton"))));
}

#endif

}  // namespace
