// The masking review sheet on a real X server (run through tests/scripts/with-xvfb.sh), over the
// composition root with the real clipboard: while a sheet is on screen a text that another
// process copies is not captured, not even once the sheet is gone; the next copy after it is.
// And a picture of the sheet with chips and the residual warning, in the light and the dark
// scheme, kept as test-artifacts/pii-review-sheet-<scheme>.png in the build folder (the paths
// are printed).
#include <AppEnvironment.h>
#include <AppStorage.h>
#include <QtTaskRunner.h>

#include <ClipStore.h>
#include <MaskingSession.h>
#include <OverlayCardTypes.h>
#include <PIIMatch.h>
#include <PIIReviewModel.h>
#include <PanelTexts.h>
#include <PasteboardWatcher.h>

#include <IconImageProvider.h>
#include <IconTable.h>

#include <FakeKeyWatcher.h>
#include <FakeSettingsBackend.h>
#include <FakeSyntheticInput.h>
#include <FakeTextRecognizer.h>
#include <FakeWindowSystem.h>
#include <QtScheduler.h>
#include <linux/QtClipboard.h>

#include <QmlWarnings.h>
#include <QuickTestSupport.h>
#include <X11TestSupport.h>
#include <XclipOwner.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A card as a host draws the sheet in: the panel's frame, and the scheme it is asked for.
const QByteArray kHost = R"(
import QtQuick
import "qrc:/tavrin/panel/qml"

Rectangle {
    id: host
    required property var review
    required property var icons
    required property var texts
    property bool dark: false
    readonly property alias sheet: sheetItem
    Component.onCompleted: Theme.dark = host.dark
    width: 520
    height: 560
    color: Theme.backdrop
    Rectangle {
        anchors.fill: parent
        anchors.margins: 14
        radius: 12
        color: Theme.solidMaterial
        border.width: 1
        border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b,
                              Theme.separator.a * 0.6)
        PIIReviewView {
            id: sheetItem
            anchors.fill: parent
            anchors.margins: 16
            model: host.review
            icons: host.icons
            texts: host.texts
        }
    }
}
)";

const QString kPrompt = QStringLiteral(
    "Formuliere die Antwort an Anna Keller höflich und kurz." "\n\n---\n"
    "Liebe Anna Keller\n\nDanke für Ihre Nachricht. Die Rechnung über CHF 1'240.50 überweisen "
    "wir bis Freitag auf CH93 0076 2011 6238 5295 7. Rückfragen gern an "
    "anna.keller@example.ch oder telefonisch unter 044 123 45 67.\n\nFreundliche Grüße\n"
    "Marco Bianchi");

// Stands in for the detectors, so the picture always shows the same: the phone number is
// found again in the masked text (the residual warning).
MaskingSession::Detector fixedDetector() {
    const QList<PIIMatch> found = {
        {QStringLiteral("anna.keller@example.ch"), PIICategory::email},
        {QStringLiteral("CH93 0076 2011 6238 5295 7"), PIICategory::iban},
        {QStringLiteral("CHF 1'240.50"), PIICategory::amount},
        {QStringLiteral("Marco Bianchi"), PIICategory::name},
        {QStringLiteral("Anna Keller"), PIICategory::name},
    };
    return [found](const QString& text, bool) {
        QList<PIIMatch> result;
        for (const PIIMatch& match : found) {
            if (text.contains(match.original)) result.append(match);
        }
        if (text.contains(QLatin1Char('[')) && text.contains(QStringLiteral("044 123 45 67"))) {
            result.append({QStringLiteral("044 123 45 67"), PIICategory::phone});
        }
        return result;
    };
}

class PIIReviewXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
        OverlayCardTypes::registerTypes();
        AppEnvironmentParts parts;
        parts.settingsBackend = &m_settings;
        parts.clipboard = &m_clipboard;
        parts.windowSystem = &m_windows;
        parts.syntheticInput = &m_input;
        parts.keyWatcher = &m_keys;
        parts.textRecognizer = &m_recognizer;
        parts.scheduler = &m_scheduler;
        parts.taskRunner = &m_taskRunner;
        parts.storage = AppStorage::inMemory();
        parts.writeDiagnostic = [](const QString&) {};
        m_env = std::make_unique<AppEnvironment>(std::move(parts));
        m_env->start();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
        m_texts = std::make_unique<PanelTexts>(*m_env);
    }

    void TearDown() override {
        m_window.reset();
        m_engine.reset();
        m_texts.reset();
        m_env.reset();
    }

    // The sheet for a new review of kPrompt in a window of its own, shown.
    QQuickItem* showSheet(bool dark = false) {
        m_review = std::make_unique<PIIReviewModel>(
            *m_env, std::make_shared<MaskingSession>(true, fixedDetector()), kPrompt);
        QQmlComponent component(m_engine.get());
        component.setData(kHost, QUrl(QStringLiteral("qrc:/tavrin/panel/qml/ReviewHost.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject* object = component.createWithInitialProperties(
            {{"review", QVariant::fromValue<QObject*>(m_review.get())},
             {"icons", QVariant::fromValue(&m_icons)},
             {"texts", QVariant::fromValue(m_texts.get())},
             {"dark", dark}});
        auto* host = qobject_cast<QQuickItem*>(object);
        if (host == nullptr) {
            delete object;
            return nullptr;
        }
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(520, 560);
        host->setParentItem(m_window->contentItem());
        m_host.reset(host);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        runEventsFor(150);
        return host;
    }

    void closeSheet() {
        m_host.reset();
        m_window.reset();
        runEventsFor(50);
        m_review.reset();
    }

    QStringList storedTexts() const {
        QStringList texts;
        for (const ClipItem& clip : m_env->store().recent(20)) {
            texts.append(clip.plainText.value_or(QString()));
        }
        return texts;
    }

    FakeSettingsBackend m_settings;
    QtClipboard m_clipboard;
    FakeWindowSystem m_windows;
    FakeSyntheticInput m_input;
    FakeKeyWatcher m_keys;
    FakeTextRecognizer m_recognizer;
    QtScheduler m_scheduler;
    QtTaskRunner m_taskRunner;
    std::unique_ptr<AppEnvironment> m_env;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PanelTexts> m_texts;
    IconTable m_icons;
    std::unique_ptr<PIIReviewModel> m_review;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_host;
};

TEST_F(PIIReviewXvfbTest, ACopyByAnotherProcessWhileTheSheetIsOpenIsNotCaptured) {
    ASSERT_NE(showSheet(), nullptr);
    ASSERT_EQ(m_env->maskingReviewCount(), 1);
    ASSERT_TRUE(m_env->watcher()->isSuspended());

    {
        const qint64 before = m_env->watcher()->lastChangeCount();
        XclipOwner copy("IBAN CH56 0483 5012 3456 7800 9 für Frau Huber");
        ASSERT_TRUE(copy.isReady());
        // The watcher sees the change, and several polls pass while the sheet is open.
        ASSERT_TRUE(runEventsUntil(
            [&] { return m_env->watcher()->lastChangeCount() > before; }, 3000));
        runEventsFor(800);
        EXPECT_TRUE(storedTexts().isEmpty()) << storedTexts().join(" | ").toStdString();

        // The sheet goes while the copy is still on the clipboard: it is not taken later.
        closeSheet();
        EXPECT_EQ(m_env->maskingReviewCount(), 0);
        EXPECT_FALSE(m_env->watcher()->isSuspended());
        runEventsFor(800);
        EXPECT_TRUE(storedTexts().isEmpty()) << storedTexts().join(" | ").toStdString();
        copy.stop();
    }

    // Capture works again: the next copy is stored.
    const qint64 bump = m_env->captureBump();
    XclipOwner next("Nach der Prüfung kopiert");
    ASSERT_TRUE(next.isReady());
    ASSERT_TRUE(runEventsUntil([&] { return m_env->captureBump() > bump; }, 5000));
    EXPECT_EQ(storedTexts().join(" | ").toStdString(), "Nach der Prüfung kopiert");
}

TEST_F(PIIReviewXvfbTest, TheSheetWithChipsAndTheResidualWarning) {
    QmlWarnings warnings;
    for (const bool dark : {false, true}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(scheme.toStdString());
        QQuickItem* host = showSheet(dark);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(m_review->mappingCount(), 5);
        EXPECT_EQ(m_review->residualCount(), 1);
        // A passage selected for masking shows as the user would see it before Ctrl+M.
        auto* sheet = host->property("sheet").value<QQuickItem*>();
        ASSERT_NE(sheet, nullptr);
        QQuickItem* text = sheet->property("maskedTextView").value<QQuickItem*>();
        ASSERT_NE(text, nullptr);
        const int at = int(text->property("text").toString().indexOf(QStringLiteral("Freitag")));
        ASSERT_GE(at, 0);
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, at), Q_ARG(int, at + 7));
        runEventsFor(100);
        EXPECT_FALSE(keepWindowPicture(m_window.get(),
                                       QStringLiteral("pii-review-sheet-%1.png").arg(scheme))
                         .isEmpty());
        closeSheet();
    }
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
