// The controls of the voice panel on a real desktop (run through
// tests/scripts/with-xvfb-openbox.sh), each pressed with real X events (xdotool's XTest) on the
// panel's window: a Tk text window of another program is in front, the voice-paste key is held
// while the microphone (a fake that plays a spoken recording) records, the speech engine (a
// fake) hears an instruction, and the cloud provider is a loopback server of the test's that
// streams the answer. The panel is the one the program prepares after its start, so the window
// that shows the preview or the review is the one warmed up unseen at the panel's first size.
//
// Each control's effect is checked where a user sees it: the text in the Tk window, the
// clipboard as xclip reads it, the requests at the loopback server.
#include <FakeSpeechEngine.h>
#include <LoopbackCloud.h>
#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>
#include <VoiceDesktop.h>

#include <AppLanguage.h>
#include <ClipItem.h>
#include <ClipStore.h>
#include <PIIReviewModel.h>
#include <VoiceBarModel.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("VoicePanelControlsE2ETest", QtTestPlatform::x11));

const QString kSpoken = QStringLiteral("Mach es bitte kürzer.");
const QString kInstruction = QStringLiteral("mach es kürzer");
// The newest copy, which the instruction acts on; the address is masked before a cloud request.
const QString kContext = QStringLiteral(
    "Liebe Anna, ich komme gern am Donnerstag, allerdings erst um 15 Uhr. Schreib mir an "
    "lea.berger@example.ch, falls es nicht passt.");
const QString kAnswer = QStringLiteral("Komme Donnerstag um 15 Uhr.");
// What the speech engine hears in the follow-up.
const QString kSpokenFollowUp = QStringLiteral("bitte per Du");
const QString kRevisedAnswer = QStringLiteral("Ich komme Donnerstag um 15 Uhr, passt dir das?");

// One OpenAI-compatible streamed answer.
LoopbackHttpServer::Response streamedAnswer(const QString& text) {
    const QJsonObject delta{{QStringLiteral("content"), text}};
    const QJsonObject choice{{QStringLiteral("delta"), delta}};
    const QJsonObject event{{QStringLiteral("choices"), QJsonArray{choice}}};
    return LoopbackHttpServer::Response::eventStream(
        {{0, "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n", {}},
         {0, "data: [DONE]\n\n", {}}});
}

// Public: the case tables below drive the fixture from outside.
class VoicePanelControlsE2ETest : public ::testing::Test {
public:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb-openbox.sh)";
        }
        ASSERT_TRUE(m_folder.isValid());
        VoiceDesktop::Setup setup;
        ASSERT_EQ(VoiceDesktop::prepareSpoken(m_folder.path(), kSpoken, setup), QString());
        m_recording = setup.recording;
        m_engines.setSegments({kInstruction});
        setup.engines = &m_engines;
        ASSERT_EQ(m_desktop.start(std::move(setup)), QString());
        // As the program does after its start, ahead of the first voice key.
        m_desktop.preparePanel();
        m_desktop.environment().store().insert(ClipItem::fromText(kContext));
        ASSERT_EQ(m_desktop.openTargetWindow(m_folder.path()), QString());
    }

    void useCloud(bool masking) {
        useLoopbackCloud(m_desktop.environment(), m_desktop.settings(), m_desktop.secrets(),
                         m_server.url(QStringLiteral("/v1")), masking);
    }

    VoiceSessionController& voice() { return m_desktop.controller(); }
    VoiceBarModel* bar() { return m_desktop.host().bar(); }

    // Holds the voice-paste key while the microphone plays the spoken instruction; returns once
    // the panel shows `phase` at the height the bar asked for.
    void speakInstruction(const QString& phase) {
        ASSERT_TRUE(VoiceDesktop::xdotool({QStringLiteral("keydown"), QStringLiteral("alt+shift+v")}));
        ASSERT_TRUE(runEventsUntil(
            [&] { return m_desktop.environment().voiceTranscriber().isRecording(); }, 5000))
            << "the voice-paste key started no recording";
        m_desktop.audio().playAll();
        ASSERT_TRUE(VoiceDesktop::xdotool({QStringLiteral("keyup"), QStringLiteral("alt+shift+v")}));
        ASSERT_TRUE(runEventsUntil(
            [&] { return bar() != nullptr && bar()->phaseName() == phase; }, 10'000))
            << "the panel shows " << (bar() ? bar()->phaseName().toStdString() : "nothing");
        QWindow* window = m_desktop.host().window();
        ASSERT_NE(window, nullptr);
        // Where the pointer finds the controls: the frame as the X server has it, which the window
        // manager applies some time after the program asked for it.
        ASSERT_TRUE(runEventsUntil(
            [&] {
                const QRect frame = m_desktop.host().frame().toRect();
                return window->isExposed() && window->isActive() &&
                       frame.height() > int(VoicePanelHost::kInitialHeight) &&
                       window->geometry() == frame && serverGeometry(*window) == frame;
            },
            5000))
            << "the panel did not grow to the height its " << phase.toStdString() << " asks for";
        // The bar's layouts follow the new height before the next frame is drawn.
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        // The scene graph draws on a thread of its own and tells of each frame by a queued
        // call, so a frame drawn while this waits is still told after the disconnect: the flag
        // lives on the heap, not in this frame of the stack, which the next call reuses.
        const auto drawn = std::make_shared<bool>(false);
        const QMetaObject::Connection frame = QObject::connect(
            quickWindow, &QQuickWindow::frameSwapped, quickWindow, [drawn] { *drawn = true; });
        quickWindow->update();
        const bool swapped = runEventsUntil([&] { return *drawn; }, 5000);
        QObject::disconnect(frame);
        ASSERT_TRUE(swapped) << "no frame at the new height";
    }

    // The window's area on the root window as the X server has it; empty when it cannot say.
    static QRect serverGeometry(QWindow& window) {
        xcb_connection_t* connection =
            qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const auto id = xcb_window_t(window.winId());
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr),
            &std::free);
        if (!size) return {};
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, id, size->root, 0, 0), nullptr),
            &std::free);
        if (!origin) return {};
        return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
    }

    QQuickItem* control(const char* name) {
        QQuickItem* root = m_desktop.host().barItem();
        return root ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }

    // A press and release of the left button in the middle of the bar's item `name`, once it is
    // shown and enabled.
    void click(const char* name) {
        QQuickItem* item = control(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(runEventsUntil([&] { return item->isVisible() && item->isEnabled(); }, 3000))
            << name << " is not shown or not enabled";
        const QPoint at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        ASSERT_TRUE(VoiceDesktop::xdotool({QStringLiteral("mousemove"),
                                           QString::number(at.x()), QString::number(at.y()),
                                           QStringLiteral("click"), QStringLiteral("1")}))
            << "clicking " << name;
    }

    static void key(const char* name) {
        ASSERT_TRUE(VoiceDesktop::xdotool({QStringLiteral("key"), QString::fromLatin1(name)})) << name;
    }

    static void type(const QString& text) {
        ASSERT_TRUE(VoiceDesktop::xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                           QStringLiteral("20"), text}));
    }

    // Another program's copy of `text` (xclip stays the owner in the background).
    static void copyElsewhere(const QString& text) {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        ASSERT_TRUE(runEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000));
        ASSERT_TRUE(runEventsUntil([&] { return clipboardText() == text; }, 5000));
    }

    static QString clipboardText() {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        if (!runEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000)) return {};
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    bool panelClosed() { return !m_desktop.isPanelOnScreen(); }
    QByteArray lastRequestBody() const {
        const auto requests = m_server.requests();
        return requests.isEmpty() ? QByteArray() : requests.last().body;
    }

    LoopbackHttpServer m_server{[](const LoopbackHttpServer::Request& request) {
        if (request.body.contains(kSpokenFollowUp.toUtf8())) return streamedAnswer(kRevisedAnswer);
        return streamedAnswer(kAnswer);
    }};
    QTemporaryDir m_folder;
    QString m_recording;
    FakeSpeechEngineLoader m_engines;
    VoiceDesktop m_desktop;
};

using Fixture = VoicePanelControlsE2ETest;

// --- The preview --------------------------------------------------------------------------

struct PreviewCase {
    const char* name;
    friend void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.name; }
    // What the user does in the preview.
    std::function<void(VoicePanelControlsE2ETest&)> act;
    // Whether what it did arrived.
    std::function<bool(VoicePanelControlsE2ETest&)> arrived;
};

class VoicePanelPreviewControls : public VoicePanelControlsE2ETest,
                                  public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(VoicePanelPreviewControls, ActsOnTheRealWindow) {
    useCloud(false);
    speakInstruction(QStringLiteral("preview"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(bar()->draftText(), kAnswer);
    ASSERT_EQ(m_server.requestCount(), 1);
    GetParam().act(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(runEventsUntil([&] { return GetParam().arrived(*this); }, 10'000))
        << "the window holds \"" << m_desktop.targetText().toStdString() << "\", the clipboard \""
        << Fixture::clipboardText().toStdString() << "\", the server had " << m_server.requestCount()
        << " requests, the panel is " << (panelClosed() ? "closed" : "open");
}

INSTANTIATE_TEST_SUITE_P(
    EachControl, VoicePanelPreviewControls,
    ::testing::Values(
        PreviewCase{"InsertButton", [](Fixture& t) { t.click("insertButton"); },
                    [](Fixture& t) { return t.m_desktop.targetText() == kAnswer && t.panelClosed(); }},
        PreviewCase{"ReturnInTheDraft", [](Fixture&) { Fixture::key("Return"); },
                    [](Fixture& t) { return t.m_desktop.targetText() == kAnswer && t.panelClosed(); }},
        PreviewCase{"KeypadEnterInTheDraft", [](Fixture&) { Fixture::key("KP_Enter"); },
                    [](Fixture& t) { return t.m_desktop.targetText() == kAnswer && t.panelClosed(); }},
        PreviewCase{"CopyButton",
                    [](Fixture& t) {
                        Fixture::copyElsewhere(QStringLiteral("vorher kopiert"));
                        t.click("copyButton");
                    },
                    [](Fixture&) { return Fixture::clipboardText() == kAnswer; }},
        PreviewCase{"DiscardButton", [](Fixture& t) { t.click("discardButton"); },
                    [](Fixture& t) { return t.panelClosed() && t.m_desktop.targetText().isEmpty(); }},
        PreviewCase{"RegenerateButton", [](Fixture& t) { t.click("regenerateButton"); },
                    [](Fixture& t) { return t.m_server.requestCount() == 2; }},
        PreviewCase{"FollowUpTypedAndReturn",
                    [](Fixture& t) {
                        t.click("followUpField");
                        Fixture::type(QStringLiteral("per Du"));
                        Fixture::key("Return");
                    },
                    [](Fixture& t) {
                        return t.m_server.requestCount() == 2 &&
                               t.lastRequestBody().contains("per Du");
                    }},
        PreviewCase{"FollowUpSendButton",
                    [](Fixture& t) {
                        t.click("followUpField");
                        Fixture::type(QStringLiteral("per Du"));
                        t.click("sendFollowUpButton");
                    },
                    [](Fixture& t) {
                        return t.m_server.requestCount() == 2 &&
                               t.lastRequestBody().contains("per Du");
                    }},
        // The microphone records a spoken follow-up, a second press ends it, and its words
        // are sent as the next instruction.
        PreviewCase{"SpokenFollowUp",
                    [](Fixture& t) {
                        ASSERT_NE(t.m_engines.lastEngine(), nullptr);
                        t.m_engines.lastEngine()->setSegments({kSpokenFollowUp});
                        t.click("microphoneButton");
                        ASSERT_TRUE(runEventsUntil(
                            [&] {
                                return t.bar()->isRecordingFollowUp() &&
                                       t.m_desktop.environment().voiceTranscriber().isRecording();
                            },
                            5000))
                            << "the microphone did not start";
                        t.m_desktop.audio().playAll();
                        t.click("microphoneButton");
                        ASSERT_TRUE(runEventsUntil(
                            [&] { return t.bar()->followUp() == kSpokenFollowUp; }, 10'000))
                            << "the follow-up field holds \"" << t.bar()->followUp().toStdString()
                            << "\"";
                        t.click("sendFollowUpButton");
                    },
                    [](Fixture& t) {
                        return t.m_server.requestCount() == 2 &&
                               t.lastRequestBody().contains(kSpokenFollowUp.toUtf8()) &&
                               t.bar()->phaseName() == QStringLiteral("preview") &&
                               t.bar()->draftText() == kRevisedAnswer;
                    }}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

// --- The cloud review ---------------------------------------------------------------------

struct ReviewCase {
    const char* name;
    friend void PrintTo(const ReviewCase& c, std::ostream* out) { *out << c.name; }
    std::function<void(VoicePanelControlsE2ETest&)> act;
    // Requests the server has once the action took effect.
    int requests;
    // The panel shows the answer (true) or is closed (false).
    bool preview;
};

class VoicePanelReviewControls : public VoicePanelControlsE2ETest,
                                 public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(VoicePanelReviewControls, ActsOnTheRealWindow) {
    useCloud(true);
    speakInstruction(QStringLiteral("cloudReview"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(voice().cloudReviewModel(), nullptr);
    ASSERT_EQ(m_server.requestCount(), 0) << "nothing leaves before the review";
    GetParam().act(*this);
    ASSERT_FALSE(HasFatalFailure());
    const ReviewCase& expected = GetParam();
    EXPECT_TRUE(runEventsUntil(
        [&] {
            return m_server.requestCount() == expected.requests &&
                   (expected.preview ? bar() && bar()->phaseName() == QStringLiteral("preview")
                                     : panelClosed());
        },
        10'000))
        << "the server had " << m_server.requestCount() << " requests, the panel shows "
        << (panelClosed() ? "nothing" : bar()->phaseName().toStdString());
    if (expected.requests > 0) {
        EXPECT_FALSE(lastRequestBody().contains("lea.berger@example.ch"))
            << "the address left unmasked";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachControl, VoicePanelReviewControls,
    ::testing::Values(ReviewCase{"SendButton", [](Fixture& t) { t.click("sendButton"); }, 1, true},
                      ReviewCase{"Return", [](Fixture&) { Fixture::key("Return"); }, 1, true},
                      ReviewCase{"KeypadEnter", [](Fixture&) { Fixture::key("KP_Enter"); }, 1, true},
                      ReviewCase{"CancelButton", [](Fixture& t) { t.click("cancelButton"); }, 0,
                                 false}),
    [](const ::testing::TestParamInfo<ReviewCase>& info) { return std::string(info.param.name); });

// --- The English interface ----------------------------------------------------------------

// The keys with the interface in English: Return sends from the review, whose button reads "Send
// Reviewed", and the keypad's Enter pastes the draft, whose default button reads "Paste".
TEST_F(VoicePanelControlsE2ETest, ReturnAndKeypadEnterActInTheEnglishInterface) {
    m_desktop.environment().setAppLanguage(AppLanguage::english);
    useCloud(true);
    speakInstruction(QStringLiteral("cloudReview"));
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem* send = control("sendButton");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->property("text").toString().toStdString(), "Send Reviewed");
    key("Return");
    ASSERT_TRUE(runEventsUntil(
        [&] { return bar() && bar()->phaseName() == QStringLiteral("preview"); }, 10'000))
        << "the server had " << m_server.requestCount() << " requests";
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_FALSE(lastRequestBody().contains("lea.berger@example.ch")) << "the address left unmasked";
    QQuickItem* insert = control("insertButton");
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->property("text").toString().toStdString(), "Paste");
    key("KP_Enter");
    EXPECT_TRUE(runEventsUntil(
        [&] { return m_desktop.targetText() == kAnswer && panelClosed(); }, 10'000))
        << "the window holds \"" << m_desktop.targetText().toStdString() << "\"";
}

}  // namespace
