// The "Platzhalter" and "Aktionen" pages in the settings window, driven through their fields,
// buttons and switches as a user would: what each writes, that showing a page writes nothing,
// that a field keeps its place (and focus) while every keystroke is stored, and a language
// switch while a page is open, all without a single QML warning. On a real X display
// (TAVRIN_ON_X_DISPLAY) it keeps pictures of both tabs.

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
        "text-settings-pages-view-test", QtTestPlatform::fromEnvironment,
        useSoftwareQuickRenderer));

}  // namespace

#include <ActionSettingsController.h>
#include <AppQml.h>
#include <FakeHotKeys.h>
#include <FakeSecretStore.h>
#include <PlaceholderSettingsController.h>
#include <SettingsStore.h>
#include <SettingsWindowController.h>

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "AppTestSupport.h"

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace Qt
// declares QString in. With it a failed comparison prints the text itself, as UTF-8.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// The keys come from the store's own constants, so the checks on the backend look at the entries
// the application itself uses.
const QString kCustomKey = QString(SettingsStore::kCustomPlaceholders);
const QString kFormsKey = QString(SettingsStore::kSalutationForms);
const QString kAutoInsertKey = QString(SettingsStore::kSalutationAutoInsert);
const QString kDisabledKey = QString(SettingsStore::kDisabledActionIDs);

// SetUp builds the environment but no window, so a test can still put values into settingsBackend
// and then call open(). After that the order is showTab(), then focus() or scrollTo(), then
// click() or type(). TearDown takes the window down and fails the test if any QML warning was
// collected on the way.
class TextSettingsPagesViewTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        AppQml::useFixedStyle();
        // Drops what was collected before the test, so that TearDown counts only this test's own
        // warnings.
        warnings.take();
        // The standard parts are kept except for the secret store, which is replaced by the
        // fixture's fake.
        AppEnvironmentParts p = parts();
        p.secretStore = &secrets;
        build(std::move(p));
        // The fake hot keys work on the same backend as the environment, so both see one set of
        // settings.
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
    }
    void TearDown() override {
        // The controller goes before the warnings are read, so a warning raised while the window
        // is being destroyed still counts. It was also given the environment and the raw hotKeys
        // pointer, so it has to go before both.
        controller.reset();
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    // The ASSERT macros return only from this helper, not from the test that called it. The same
    // holds for the other helpers that use them.
    void open() {
        controller = std::make_unique<SettingsWindowController>(*env, hotKeys.get());
        controller->show();
        window = controller->window();
        ASSERT_NE(window, nullptr);
        // Mouse and key events and picture grabs need a window that is really on screen, and
        // show() alone does not wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void showTab(const char* tab, const char* content) {
        click(item(QStringLiteral("tab_") + QString::fromUtf8(tab)));
        const QString name = QString::fromUtf8(content);
        // The wait polls with findItemNamed and not with item(), because item() would record a
        // failure on each round in which the content does not exist yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return findItemNamed(window->contentItem(), name) != nullptr; }));
    }

    // A missing item is recorded as a failure that does not stop the test, and null is returned.
    // Use findItemNamed directly where absence is expected or still possible.
    QQuickItem* item(const QString& name) const {
        QQuickItem* found = findItemNamed(window->contentItem(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString textOf(const QString& name) const {
        QQuickItem* found = item(name);
        return found != nullptr ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // Scrolls the page so that `target` is in view; the pages scroll inside their tab.
    void scrollTo(const QString& page, QQuickItem* target) {
        // The page's contentItem is the flickable, and the flickable's own contentItem is the
        // surface that moves. Mapping into that surface gives a position that does not depend on
        // how far the page is scrolled now.
        auto* flickable = item(page)->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        const QPointF inContent = target->mapToItem(flickable->property("contentItem").value<QQuickItem*>(),
                                                    QPointF(0, 0));
        // The largest valid scroll offset. It is held at 0 for content shorter than the view,
        // which also keeps the upper bound of the clamp below from falling under its lower one.
        // With content 900 high in a view of 600 it is 300: a target at 500 asks for 460 and gets
        // 300, a target at 20 asks for -20 and gets 0.
        const qreal most = std::max<qreal>(
            0, flickable->property("contentHeight").toReal() - flickable->height());
        flickable->setProperty("contentY", std::clamp<qreal>(inContent.y() - 40, 0, most));
        // Runs the event loop briefly so that the new layout is in place before a caller works out
        // where to click.
        QTest::qWait(20);
    }
    // The click goes to a point in the window, not to the item itself, so an item that is scrolled
    // out of view or covered does not receive it. Scroll to the target first if it may lie outside
    // the view.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Clicks into a field, as the user does before typing.
    void focus(const QString& page, const QString& field) {
        QQuickItem* target = item(field);
        ASSERT_NE(target, nullptr);
        scrollTo(page, target);
        click(target);
        // type() sends its keys to the window, which hands them to the item with active focus.
        // Without this check, text could end up in another field unnoticed.
        ASSERT_TRUE(target->hasActiveFocus()) << field.toStdString();
    }
    // QTest has no keyClicks for a QWindow; each character goes as the text of one key press,
    // so "ß" and "{" arrive as typed.
    void type(const QString& text) {
        // The loop runs over UTF-16 units, so it suits characters that fit into one unit; others
        // would be split over two key events.
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Writes a picture only in builds that define TAVRIN_TEST_ARTIFACT_DIR; elsewhere the call
    // does nothing.
    void saveArtifact(const QString& fileName) {
#ifdef TAVRIN_TEST_ARTIFACT_DIR
        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
        // The directory is joined to "/" by the compiler, so the macro has to expand to a string
        // literal.
        const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/") + fileName;
        const QImage image = window->grabWindow();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toUtf8().constData());
#else
        (void)fileName;
#endif
    }

    // Members are destroyed in reverse order, so the warning collector, declared first, outlives
    // the others here, and the controller goes before the hot keys it points to.
    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    FakeSecretStore secrets;
    std::unique_ptr<FakeHotKeys> hotKeys;
    std::unique_ptr<SettingsWindowController> controller;
    // Borrowed from the controller and set by open(), so it must not be used before open() or
    // after the controller is reset.
    QQuickWindow* window = nullptr;
};

#ifndef TAVRIN_ON_X_DISPLAY

TEST_F(TextSettingsPagesViewTest, OwnPlaceholdersAreAddedEditedAndRemovedInThePage) {
    open();
    showTab("placeholders", "placeholdersContent");
    EXPECT_EQ(window->width(), 520);
    // Asks whether an entry exists instead of reading its value, since a default written back by
    // the page would look the same when read.
    for (const QString& key : {kCustomKey, kFormsKey, kAutoInsertKey}) {
        EXPECT_FALSE(settingsBackend.hasStoredValue(key)) << "showing wrote " << key.toStdString();
    }
    EXPECT_TRUE(item(QStringLiteral("customEmptyText"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("addPlaceholderButton")), QStringLiteral("Hinzufügen"));

    // A reserved name: the orange message, the button disabled.
    focus(QStringLiteral("placeholdersPage"), QStringLiteral("newNameField"));
    type(QStringLiteral(" Datum"));
    EXPECT_TRUE(item(QStringLiteral("nameRuleMessage"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("addPlaceholderButton"))->isEnabled());

    // " Sig " typed over it, a text, and Return in the text field.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral(" Sig "));
    EXPECT_FALSE(item(QStringLiteral("nameRuleMessage"))->isVisible());
    EXPECT_FALSE(settingsBackend.hasStoredValue(kCustomKey)) << "typing in the add row stores nothing";
    focus(QStringLiteral("placeholdersPage"), QStringLiteral("newValueField"));
    type(QStringLiteral("Grü"));
    EXPECT_TRUE(item(QStringLiteral("addPlaceholderButton"))->isEnabled());
    QTest::keyClick(window, Qt::Key_Return);
    // The name is stored trimmed and in lower case: " Sig " becomes "sig". The text keeps its
    // capital.
    EXPECT_EQ(settingsBackend.value(kCustomKey), QVariant(QVariantMap{{"sig", "Grü"}}));
    // The new row is created from the changed table and may need a turn of the event loop before
    // it can be found.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findItemNamed(window->contentItem(), QStringLiteral("customName_0")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("customName_0")), QStringLiteral("{sig}"));
    EXPECT_EQ(textOf(QStringLiteral("newNameField")), QString());
    EXPECT_EQ(textOf(QStringLiteral("newValueField")), QString());
    EXPECT_FALSE(item(QStringLiteral("customEmptyText"))->isVisible());

    // Every keystroke in the row stores the table; the field stays the same field.
    focus(QStringLiteral("placeholdersPage"), QStringLiteral("customValue_0"));
    // A QPointer turns null when its object is destroyed. Together with the comparison below it
    // shows that the row was not rebuilt while typing, which would have cost the user the cursor
    // and the focus.
    QPointer<QQuickItem> valueField = item(QStringLiteral("customValue_0"));
    // The click in focus() put the cursor somewhere in the middle of the field. End moves it
    // behind "Grü", so that adding "ße" gives "Grüße".
    QTest::keyClick(window, Qt::Key_End);
    type(QStringLiteral("ße"));
    EXPECT_EQ(settingsBackend.value(kCustomKey), QVariant(QVariantMap{{"sig", "Grüße"}}));
    EXPECT_EQ(item(QStringLiteral("customValue_0")), valueField.data());
    EXPECT_TRUE(valueField && valueField->hasActiveFocus());

    click(item(QStringLiteral("removePlaceholder_0")));
    // Removing the last row leaves an empty table as the value, which is not equal to an invalid
    // QVariant.
    EXPECT_EQ(settingsBackend.value(kCustomKey), QVariant(QVariantMap()));
    // item() can be used in this wait because the text exists all along and only its visibility
    // changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("customEmptyText"))->isVisible(); }));
}

TEST_F(TextSettingsPagesViewTest, SalutationGroupsSamplesPresetsAndTheSwitchInThePage) {
    open();
    showTab("placeholders", "placeholdersContent");
    // German open, the others closed with their formal sample.
    EXPECT_NE(findItemNamed(window->contentItem(), QStringLiteral("form_0_0_1")), nullptr);
    // A closed group has no fields at all, so this looks for a missing item. The sample in the
    // header, by contrast, exists in both states and is only hidden while the group is open.
    EXPECT_EQ(findItemNamed(window->contentItem(), QStringLiteral("form_1_0_1")), nullptr);
    EXPECT_FALSE(item(QStringLiteral("languageSample_0"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("languageSample_1")), QStringLiteral("Dear Ms. Schmidt"));
    EXPECT_EQ(textOf(QStringLiteral("languageSample_2")), QStringLiteral("Gentile Sig.ra Schmidt"));
    EXPECT_EQ(textOf(QStringLiteral("languageSample_3")), QStringLiteral("Bonjour Madame Schmidt"));
    EXPECT_EQ(textOf(QStringLiteral("sample_0_0")), QStringLiteral("▸ Sehr geehrte Frau Schmidt"));
    EXPECT_EQ(textOf(QStringLiteral("sample_0_1")), QStringLiteral("▸ Hallo Anna"));

    // Opening English hides its label sample and shows its fields; closing brings it back.
    scrollTo(QStringLiteral("placeholdersPage"), item(QStringLiteral("languageHeader_1")));
    click(item(QStringLiteral("languageHeader_1")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findItemNamed(window->contentItem(), QStringLiteral("form_1_0_1")) != nullptr; }));
    EXPECT_FALSE(item(QStringLiteral("languageSample_1"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("form_1_0_1")), QStringLiteral("Dear Ms. {nachname}"));
    // Opening the group changed the length of the page, so the header is brought into view again
    // before the second click.
    scrollTo(QStringLiteral("placeholdersPage"), item(QStringLiteral("languageHeader_1")));
    click(item(QStringLiteral("languageHeader_1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("languageSample_1"))->isVisible(); }));
    EXPECT_FALSE(settingsBackend.hasStoredValue(kFormsKey)) << "opening and closing store nothing";

    // Typing into the German formal female form stores all 24 at every keystroke.
    focus(QStringLiteral("placeholdersPage"), QStringLiteral("form_0_0_1"));
    QPointer<QQuickItem> formField = item(QStringLiteral("form_0_0_1"));
    // Clears the field with keystrokes, as a user would, because setting the text property would
    // bypass the path that stores each edit.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_TRUE(settingsBackend.hasStoredValue(kFormsKey));
    EXPECT_EQ(textOf(QStringLiteral("sample_0_0")), QStringLiteral("▸ "));
    // The doubled spaces are deliberate. The template must be stored exactly as typed, while the
    // sample made from it shows single spaces: "Hallo Anna Schmidt".
    type(QStringLiteral("Hallo  {vorname}  {nachname}"));
    // The table is read back through the settings, and it holds all 24 entries though only one was
    // edited.
    EXPECT_EQ(env->settings().salutationForms().templates.size(), 24);
    EXPECT_EQ(env->settings().salutationForms().templates.value(QStringLiteral("german.formal.female")),
              QStringLiteral("Hallo  {vorname}  {nachname}"));
    EXPECT_EQ(textOf(QStringLiteral("sample_0_0")), QStringLiteral("▸ Hallo Anna Schmidt"));
    EXPECT_EQ(item(QStringLiteral("form_0_0_1")), formField.data()) << "the field stays";
    EXPECT_TRUE(formField && formField->hasActiveFocus());

    // "Liebe/r …" from the German formal menu.
    scrollTo(QStringLiteral("placeholdersPage"), item(QStringLiteral("presets_0_0")));
    click(item(QStringLiteral("presets_0_0")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return findItemNamed(window->contentItem(), QStringLiteral("preset_2")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("preset_2")), QStringLiteral("Liebe/r …"));
    click(item(QStringLiteral("preset_2")));
    // One preset fills the whole register, not just the form shown in the sample: the sample shows
    // the female form, and the check after this one finds the male field changed as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return textOf(QStringLiteral("sample_0_0")) == QStringLiteral("▸ Liebe Frau Schmidt"); }));
    EXPECT_EQ(textOf(QStringLiteral("form_0_0_0")), QStringLiteral("Lieber Herr {nachname}"));

    // The switch and the reset.
    scrollTo(QStringLiteral("placeholdersPage"), item(QStringLiteral("resetFormsButton")));
    click(item(QStringLiteral("autoInsertSwitch")));
    EXPECT_EQ(settingsBackend.value(kAutoInsertKey), QVariant(true));
    click(item(QStringLiteral("resetFormsButton")));
    EXPECT_EQ(env->settings().salutationForms().templates, SalutationForms::defaults());
    // The open field must follow the reset too, not just the stored table.
    EXPECT_EQ(textOf(QStringLiteral("form_0_0_1")), QStringLiteral("Sehr geehrte Frau {nachname}"));
}

TEST_F(TextSettingsPagesViewTest, ActionSwitchesCountsAndEnableAllInThePage) {
    // The counts are seeded before the window opens. The action with a count of 0 must show an
    // empty text, not "0 × genutzt".
    settingsBackend.setValue(QString(SettingsStore::kPaletteUsage),
                             QVariantMap{{"tidy", qint64(4)}, {"ai-reply", qint64(0)}});
    open();
    showTab("actions", "actionsContent");
    EXPECT_FALSE(settingsBackend.hasStoredValue(kDisabledKey)) << "showing stores nothing";
    // The button is enabled only while at least one action is switched off, so it starts disabled
    // here and is disabled again at the end.
    EXPECT_FALSE(item(QStringLiteral("enableAllButton"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("usage_tidy")), QStringLiteral("4 × genutzt"));
    EXPECT_EQ(textOf(QStringLiteral("usage_ai-reply")), QString());
    EXPECT_TRUE(item(QStringLiteral("action_ai-reply"))->property("checked").toBool());

    QPointer<QQuickItem> reply = item(QStringLiteral("action_ai-reply"));
    click(reply);
    // The setting lists the actions that are off, so switching one off adds its ID.
    EXPECT_EQ(settingsBackend.value(kDisabledKey), QVariant(QVariantList{"ai-reply"}));
    EXPECT_FALSE(reply->property("checked").toBool());
    EXPECT_EQ(item(QStringLiteral("action_ai-reply")), reply.data()) << "the switch stays";
    EXPECT_TRUE(item(QStringLiteral("enableAllButton"))->isEnabled());

    scrollTo(QStringLiteral("actionsPage"), item(QStringLiteral("action_tidy")));
    click(item(QStringLiteral("action_tidy")));
    // Lists are compared with their order. Here the order of the clicks and the alphabetical order
    // are the same, so this check does not tell which of them applies.
    EXPECT_EQ(settingsBackend.value(kDisabledKey), QVariant(QVariantList{"ai-reply", "tidy"}));

    scrollTo(QStringLiteral("actionsPage"), item(QStringLiteral("enableAllButton")));
    click(item(QStringLiteral("enableAllButton")));
    // Enabling all stores an empty list, and the open switches must follow it.
    EXPECT_EQ(settingsBackend.value(kDisabledKey), QVariant(QVariantList()));
    EXPECT_TRUE(item(QStringLiteral("action_ai-reply"))->property("checked").toBool());
    EXPECT_FALSE(item(QStringLiteral("enableAllButton"))->isEnabled());
}

TEST_F(TextSettingsPagesViewTest, ALanguageSwitchRetranslatesTheOpenPages) {
    settingsBackend.setValue(QString(SettingsStore::kPaletteUsage), QVariantMap{{"tidy", qint64(2)}});
    open();
    showTab("placeholders", "placeholdersContent");
    focus(QStringLiteral("placeholdersPage"), QStringLiteral("newNameField"));
    // Leaves typed text and a visible rule message on the page, so the language switch has to
    // translate the one and keep the other.
    type(QStringLiteral("zeit"));
    // No wait follows, so the open page has to show its new texts by the time this call returns.
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(textOf(QStringLiteral("tab_placeholders")), QStringLiteral("Placeholders"));
    EXPECT_EQ(textOf(QStringLiteral("tab_actions")), QStringLiteral("Actions"));
    EXPECT_EQ(textOf(QStringLiteral("resetFormsButton")), QStringLiteral("Reset Salutation Forms to Default"));
    EXPECT_TRUE(textOf(QStringLiteral("nameRuleMessage")).startsWith(QStringLiteral("Only letters")));
    EXPECT_EQ(textOf(QStringLiteral("newNameField")), QStringLiteral("zeit")) << "typed text stays";
    EXPECT_EQ(textOf(QStringLiteral("addPlaceholderButton")), QStringLiteral("Add"));

    // This tab is first shown in English and then switched back to German, which covers the
    // opposite direction. The name of the shortcut key changes with the language as well: Ctrl and
    // Strg.
    showTab("actions", "actionsContent");
    EXPECT_TRUE(textOf(QStringLiteral("actionsIntroduction")).contains(QStringLiteral("(Ctrl+K)")));
    EXPECT_EQ(textOf(QStringLiteral("usage_tidy")), QStringLiteral("2 × used"));
    env->setAppLanguage(AppLanguage::german);
    EXPECT_TRUE(textOf(QStringLiteral("actionsIntroduction")).contains(QStringLiteral("(Strg+K)")));
    EXPECT_EQ(textOf(QStringLiteral("enableAllButton")), QStringLiteral("Alle aktivieren"));
    EXPECT_FALSE(settingsBackend.hasStoredValue(kDisabledKey));
    EXPECT_FALSE(settingsBackend.hasStoredValue(kCustomKey));
}

#else

// Nothing here judges how the pages look. The test fails if a step fails, if a picture is empty or
// cannot be saved, or if QML warns.
TEST_F(TextSettingsPagesViewTest, PicturesOfThePlaceholdersAndActionsTabsOnARealDisplay) {
    settingsBackend.setValue(kCustomKey, QVariantMap{{"sig", "Viele Grüße, Anna"},
                                                     {"iban", "DE02 1203 0000 0000 2020 51"}});
    settingsBackend.setValue(QString(SettingsStore::kPaletteUsage),
                             QVariantMap{{"tidy", qint64(12)}, {"ai-reply", qint64(3)}});
    settingsBackend.setValue(kDisabledKey, QVariantList{"ai-subject"});
    open();
    showTab("placeholders", "placeholdersContent");
    focus(QStringLiteral("placeholdersPage"), QStringLiteral("newNameField"));
    // The reserved name makes the rule message part of the first picture.
    type(QStringLiteral("Datum"));
    scrollTo(QStringLiteral("placeholdersPage"), item(QStringLiteral("builtInSection")));
    // The pauses before the pictures give the page time to finish scrolling and drawing.
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-placeholders.png"));

    scrollTo(QStringLiteral("placeholdersPage"), item(QStringLiteral("salutationSection")));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-placeholders-salutations.png"));
    scrollTo(QStringLiteral("placeholdersPage"), item(QStringLiteral("resetFormsButton")));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-placeholders-end.png"));

    showTab("actions", "actionsContent");
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-actions.png"));
    env->setAppLanguage(AppLanguage::english);
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-actions-en.png"));
    // Closes the window inside the test; the reset in TearDown then finds an empty pointer and
    // does nothing.
    controller.reset();
}

#endif

}  // namespace
