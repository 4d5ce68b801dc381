// The voice presets on the "KI" tab of the settings window: shown with the provider off, rows
// in list order with a long instruction cut after two lines, "Hinzufügen" disabled until both
// fields hold more than spaces, Return adding nothing, the click storing the trimmed pair, the
// remove button down to an empty table. No QML warnings. On a real X display
// (TAVRIN_ON_X_DISPLAY) it keeps a picture of the section.

#include <QmlWarnings.h>
#include <QtApplicationEnvironment.h>
#include <QuickTestSupport.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

const ::testing::Environment* const kGuiApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>(
        "voice-presets-view-test", QtTestPlatform::fromEnvironment, useSoftwareQuickRenderer));

}  // namespace

#include <AIService.h>
#include <AppQml.h>
#include <FakeHotKeys.h>
#include <SettingsBackend.h>
#include <SettingsWindowController.h>
#include <VoiceTranscriber.h>

#include <QQuickItem>
#include <QTest>
#include <QVariantMap>

#include <algorithm>

#include "AppTestSupport.h"

namespace {

const QString kKey = QStringLiteral("voicePresets");

class VoicePresetsViewTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        AppQml::useFixedStyle();
        warnings.take();
        settingsBackend.setValue(VoiceTranscriber::kCleanUpKey, true);
        SettingsBackend::setStandard(&settingsBackend);
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
    }
    void TearDown() override {
        controller.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    void open() {
        build();
        controller = std::make_unique<SettingsWindowController>(*env, hotKeys.get());
        controller->show();
        window = controller->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The window keeps the height the tab asks for. A size set here as well is granted by
        // the window manager and then taken back for the tab's own, and a page scrolled in
        // between to an item near its end loses that item below the shrunk window's edge.
        click(item(QStringLiteral("tab_ai")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("voicePresetsView")); }));
        scrollTo(item(QStringLiteral("voicePresetsView")));
    }

    QQuickItem* item(const QString& name, QQuickItem* within = nullptr) const {
        return findItemNamed(within != nullptr ? within : window->contentItem(), name);
    }
    QQuickItem* row(const QString& name) const { return item(QStringLiteral("voicePreset_") + name); }
    bool enabled(const QString& name) const {
        QQuickItem* found = item(name);
        return found != nullptr && found->isEnabled();
    }
    // The "KI" tab is taller than the first tab, and the fields lie below the window's first
    // height: a click is placed only once the window manager has given the window its new size.
    void click(QQuickItem* target) {
        clickCentre(window, target);
        QTest::qWait(20);
    }
    void type(const QString& field, const QString& text) {
        click(item(field));
        for (const QChar character : text) QTest::keyClick(window, character.toLatin1());
        QTest::qWait(20);
    }
    // Scrolls the page so that `target` starts near its top.
    void scrollTo(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        auto* flickable = item(QStringLiteral("aiPage"))->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        const QPointF at = target->mapToItem(flickable->property("contentItem").value<QQuickItem*>(),
                                             QPointF(0, 0));
        const qreal most = std::max<qreal>(0, flickable->property("contentHeight").toReal() -
                                                  flickable->height());
        flickable->setProperty("contentY", std::min(std::max(0.0, at.y() - 20), most));
        QTest::qWait(50);
    }
    qreal top(QQuickItem* target) const { return target->mapToScene(QPointF(0, 0)).y(); }

    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<SettingsWindowController> controller;
    QQuickWindow* window = nullptr;
};

TEST_F(VoicePresetsViewTest, storedPresetsAreListedInOrderAndALongInstructionIsCut) {
    const QString longInstruction =
        QStringLiteral("Antworte freundlich und sachlich. ").repeated(12) + QStringLiteral("Ende.");
    settingsBackend.setValue(kKey, QVariantMap{{QStringLiteral("b"), QStringLiteral("klein b")},
                                               {QStringLiteral("B"), QStringLiteral("groß B")},
                                               {QStringLiteral("a"), longInstruction}});
    open();
    EXPECT_EQ(env->aiService().provider(), AIProviderKind::off) << "shown whatever the provider";
    QQuickItem* header = item(QStringLiteral("voicePresetsHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->property("text").toString(),
              QStringLiteral("Voice-Presets – nur wenn du den Namen SPRICHST"));

    ASSERT_TRUE(row(QStringLiteral("B")) && row(QStringLiteral("a")) && row(QStringLiteral("b")));
    EXPECT_LT(top(row(QStringLiteral("B"))), top(row(QStringLiteral("a"))));
    EXPECT_LT(top(row(QStringLiteral("a"))), top(row(QStringLiteral("b"))));
    EXPECT_EQ(item(QStringLiteral("presetName"), row(QStringLiteral("B")))->property("text"),
              QStringLiteral("„B“"));

    QQuickItem* cut = item(QStringLiteral("presetInstruction"), row(QStringLiteral("a")));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->property("truncated").toBool());
    EXPECT_EQ(cut->property("lineCount").toInt(), 2);
    EXPECT_EQ(settingsBackend.value(kKey).toMap().value(QStringLiteral("a")), longInstruction);
#ifdef TAVRIN_ON_X_DISPLAY
    type(QStringLiteral("presetNameField"), QStringLiteral("Support-Antwort"));
    EXPECT_EQ(item(QStringLiteral("presetNameField"))->property("text").toString().toStdString(),
              "Support-Antwort")
        << "the picture shows the field typed into";
    EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("settings-ai-voice-presets.png")).isEmpty());
#endif
}

#ifndef TAVRIN_ON_X_DISPLAY

TEST_F(VoicePresetsViewTest, addingTakesBothFieldsTrimmedAndOnlyByTheButton) {
    open();
    EXPECT_EQ(row(QStringLiteral("Mail")), nullptr);
    EXPECT_FALSE(enabled(QStringLiteral("addPresetButton")));

    type(QStringLiteral("presetNameField"), QStringLiteral("   "));
    type(QStringLiteral("presetInstructionField"), QStringLiteral("Antworte kurz"));
    EXPECT_FALSE(enabled(QStringLiteral("addPresetButton"))) << "a name of spaces";

    type(QStringLiteral("presetNameField"), QStringLiteral("Mail  "));
    EXPECT_TRUE(enabled(QStringLiteral("addPresetButton")));

    QTest::keyClick(window, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_FALSE(settingsBackend.hasStoredValue(kKey)) << "Return adds nothing";

    click(item(QStringLiteral("addPresetButton")));
    EXPECT_EQ(settingsBackend.value(kKey),
              QVariant(QVariantMap{{QStringLiteral("Mail"), QStringLiteral("Antworte kurz")}}));
    EXPECT_NE(row(QStringLiteral("Mail")), nullptr);
    EXPECT_EQ(item(QStringLiteral("presetNameField"))->property("text").toString(), QString());
    EXPECT_EQ(item(QStringLiteral("presetInstructionField"))->property("text").toString(), QString());
    EXPECT_FALSE(enabled(QStringLiteral("addPresetButton")));
}

TEST_F(VoicePresetsViewTest, removingTheOnlyPresetLeavesAnEmptyTable) {
    settingsBackend.setValue(kKey, QVariantMap{{QStringLiteral("Mail"), QStringLiteral("Antworte")}});
    open();
    QQuickItem* remove = item(QStringLiteral("removePresetButton"), row(QStringLiteral("Mail")));
    ASSERT_NE(remove, nullptr);
    click(remove);
    EXPECT_EQ(row(QStringLiteral("Mail")), nullptr);
    EXPECT_TRUE(settingsBackend.hasStoredValue(kKey));
    EXPECT_EQ(settingsBackend.value(kKey), QVariant(QVariantMap{}));
}

TEST_F(VoicePresetsViewTest, theSectionSpeaksTheWindowsLanguage) {
    open();
    env->setAppLanguage(AppLanguage::english);
    QTest::qWait(20);
    EXPECT_EQ(item(QStringLiteral("voicePresetsHeader"))->property("text").toString(),
              QStringLiteral("Voice presets – only when you SAY the name"));
    EXPECT_EQ(item(QStringLiteral("presetNameField"))->property("placeholderText").toString(),
              QStringLiteral("Name (e.g. Support reply)"));
    EXPECT_EQ(item(QStringLiteral("addPresetButton"))->property("text").toString(),
              QStringLiteral("Add"));
}

#endif

}  // namespace
