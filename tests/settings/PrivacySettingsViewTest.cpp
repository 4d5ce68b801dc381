// The "Privatsphäre" tab in the settings window: it loads without a QML warning and without
// writing a setting, its controls write what the user changes, its confirmations change
// nothing when cancelled, the erase alert's default is to cancel, and a language switch
// retranslates it while open. On a real X display (TAVRIN_ON_X_DISPLAY) it keeps pictures of
// the tab, the application list and the erase alert.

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
        "privacy-settings-view-test", QtTestPlatform::fromEnvironment, useSoftwareQuickRenderer));

}  // namespace

#include <AppQml.h>
#include <BoardStore.h>
#include <FakeApplicationCatalog.h>
#include <FakeFileDialogs.h>
#include <FakeFolderRevealer.h>
#include <FakeHotKeys.h>
#include <FakePassphrasePrompt.h>
#include <PrivacySettingsController.h>
#include <SettingsWindowController.h>

#include <QDir>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "AppTestSupport.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace that QString itself is declared in. The macro opens that namespace when Qt is built
// with one and expands to nothing otherwise. With it, a failed EXPECT_EQ on strings shows readable
// text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// Fixture for the privacy tab. SetUp() builds the environment only; a test then stores its data
// and calls open(), so the page loads with that data already present. Checks go both through the
// visible items and through the settings and row counts behind them.
class PrivacySettingsViewTest : public AppEnvironmentTest {
protected:
    void SetUp() override {
        AppQml::useFixedStyle();
        // Drops whatever was collected before this test, so TearDown() judges only warnings from
        // its own run.
        warnings.take();
        AppEnvironmentParts p = parts();
        // Records the exit code instead of ending the test process. exitCode stays empty until the
        // program asks to quit, which keeps "not asked" apart from "quit with 0".
        p.terminate = [this](int code) { exitCode = code; };
        build(std::move(p));
        hotKeys = std::make_unique<FakeHotKeys>(&settingsBackend);
    }
    void TearDown() override {
        // The window goes first, so warnings raised while the QML is torn down are counted too,
        // and the controller is gone before the environment it was built on.
        controller.reset();
        EXPECT_EQ(warnings.take(), QStringList()) << "warnings while running";
    }

    // Shows the settings window and switches to the privacy tab. Data that the first load should
    // show must be stored beforehand. The function returns void because the ASSERT macros need
    // that.
    void open() {
        controller = std::make_unique<SettingsWindowController>(*env, hotKeys.get());
        // The fakes are handed over as plain pointers before the window is shown, so no click in a
        // test reaches the real desktop. They are fixture members and outlive the controller.
        PrivacySettingsController::Desktop desktop;
        desktop.folderRevealer = &revealer;
        desktop.applications = &catalog;
        desktop.passphrasePrompt = &prompt;
        desktop.fileDialogs = &files;
        desktop.storageFolder = QDir::tempPath();
        controller->privacyTab().setDesktop(desktop);
        controller->show();
        window = controller->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        click(item(QStringLiteral("tab_privacy")));
        // The page content may appear only after the click has been processed, so this waits with
        // the event loop running; settle() then finishes the work that loading queued.
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("privacyContent")); }));
        settle();
    }
    PrivacySettingsController& tab() const { return controller->privacyTab(); }

    // Runs queued tasks and Qt events in turn, since either can create more of the other. It ends
    // once both task queues are still empty after the events, or after 20 rounds, so a task that
    // keeps requeuing itself cannot hang the test.
    void settle() {
        for (int round = 0; round < 20; ++round) {
            taskRunner.runAll();
            QCoreApplication::processEvents();
            if (taskRunner.backgroundCount() == 0 && taskRunner.mainCount() == 0) break;
        }
    }
    // Depth-first search of the visual tree, first match wins. It follows childItems() rather than
    // QObject children because items created by a Repeater or view are reachable through their
    // visual parent, not necessarily through QObject ownership.
    static QQuickItem* findIn(QQuickItem* parent, const QString& name) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == name) return child;
            if (QQuickItem* found = findIn(child, name)) return found;
        }
        return nullptr;
    }
    QQuickItem* find(const QString& name) const { return findIn(window->contentItem(), name); }
    // Like find(), but a missing item fails the test by name. The null is still returned, so
    // callers have to cope with it, as click() and scrollTo() do.
    QQuickItem* item(const QString& name) const {
        QQuickItem* found = find(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Popups live in the window's overlay, found by their content.
    QObject* popup(const QString& name) const {
        // A Popup is not a QQuickItem, so findIn() cannot return it; the search goes through the
        // page's QObject children instead.
        QObject* page = item(QStringLiteral("privacyPage"));
        return page != nullptr ? page->findChild<QObject*>(name) : nullptr;
    }
    // Sends a real mouse click to the item's centre in window coordinates. It passes through
    // normal hit testing, so the item must be in view and uncovered; scrollAndClick() takes care
    // of the first.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Types into the focused item, one key event per character (any script).
    void typeText(const QString& text) {
        for (const QChar c : text) {
            // The key code is 0 and the character travels only in the event's text, so letters
            // such as "Ö" need no key of their own. sendEvent() delivers at once and does not take
            // ownership, which allows events on the stack.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window, &release);
        }
    }
    // Brings an item of the page into view, then clicks it.
    void scrollTo(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        auto* flickable =
            item(QStringLiteral("privacyPage"))->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        // Measured against the content, not the window, so the result does not depend on how far
        // the page is already scrolled.
        const QPointF inContent = target->mapToItem(item(QStringLiteral("privacyContent")), QPointF());
        // The furthest valid scroll position, never below 0 so that std::clamp gets a proper range
        // when the content fits the view. With content 1500 high and a view of 600 it is 900: an
        // item at 700 scrolls to 660, one at 1400 is held at 900, and one at 20 gives 0.
        const double most = std::max(0.0, flickable->property("contentHeight").toDouble() -
                                              flickable->height());
        flickable->setProperty("contentY", std::clamp(inContent.y() - 40, 0.0, most));
        QTest::qWait(50);
    }
    void scrollAndClick(const QString& name) {
        QQuickItem* target = item(name);
        scrollTo(target);
        click(target);
    }
    // Asks the backend which keys really hold a value. Reading through the settings object would
    // not do, as a default looks the same there as a stored value.
    QStringList storedPrivacyKeys() const {
        QStringList keys;
        for (const QLatin1StringView key :
             {SettingsStore::kRetentionDays, SettingsStore::kMaxItems, SettingsStore::kOtpAutoDelete,
              SettingsStore::kPasswordAutoDelete, SettingsStore::kFinanceAutoDelete,
              SettingsStore::kDeleteAfterPaste, SettingsStore::kExcludedBundleIDs}) {
            if (settingsBackend.hasStoredValue(QString(key))) keys.append(QString(key));
        }
        return keys;
    }
    // Saves a picture of the window when an artifact folder is compiled in; otherwise it does
    // nothing, so callers need no condition of their own.
    void saveArtifact(const QString& fileName) {
#ifdef TAVRIN_TEST_ARTIFACT_DIR
        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
        const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/") + fileName;
        const QImage image = window->grabWindow();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toUtf8().constData());
#else
        (void)fileName;
#endif
    }
    // A history and boards with figures to show, and counters of refused copies.
    void fill() {
        // Twelve distinct texts for the history; the single board item below is counted separately
        // from them. The tests rely on these figures, 12 and 1.
        for (int i = 0; i < 12; ++i) storeText(QStringLiteral("Eintrag %1").arg(i));
        const Board board =
            env->boardStore().createBoard(QStringLiteral("Arbeit"), QStringLiteral("#336699"), {}, false);
        env->boardStore().addTextItem(QStringLiteral("Vorlage"), {}, *board.id);
        settingsBackend.setValue(QString(SettingsStore::kBlockedSensitiveCount), 5);
        settingsBackend.setValue(QString(SettingsStore::kBlockedExcludedAppCount), 2);
        settingsBackend.setValue(QString(SettingsStore::kExpiringSecretsCount), 3);
        // Stored out of alphabetical order, so a list written back sorted would differ from this
        // one.
        settingsBackend.setValue(QString(SettingsStore::kExcludedBundleIDs),
                                 QStringList{QStringLiteral("org.keepassxc.KeePassXC"),
                                             QStringLiteral("Gimp-2.10")});
    }

    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};
    FakeFolderRevealer revealer;
    // The second string of an entry is the identifier that the exclusion list stores: "Gimp-2.10"
    // here matches the one in fill().
    FakeApplicationCatalog catalog{{
        {QStringLiteral("Firefox"), QStringLiteral("firefox"), QStringLiteral("firefox")},
        {QStringLiteral("GIMP"), QStringLiteral("Gimp-2.10"), QStringLiteral("gimp")},
        {QStringLiteral("Texteditor"), QStringLiteral("org.gnome.TextEditor"),
         QStringLiteral("org.gnome.TextEditor")},
    }};
    FakePassphrasePrompt prompt;
    FakeFileDialogs files;
    std::optional<int> exitCode;
    std::unique_ptr<FakeHotKeys> hotKeys;
    // Declared after the fakes and hotKeys, so it is destroyed before them even if TearDown() did
    // not reset it.
    std::unique_ptr<SettingsWindowController> controller;
    QQuickWindow* window = nullptr;
};

#ifndef TAVRIN_ON_X_DISPLAY

TEST_F(PrivacySettingsViewTest, theTabLoadsWithItsFiguresAndWritesNothing) {
    fill();
    open();
    EXPECT_EQ(storedPrivacyKeys(), QStringList{QStringLiteral("excludedBundleIDs")})
        << "only what the test stored";
    EXPECT_EQ(settingsBackend.value(QString(SettingsStore::kExcludedBundleIDs)).toStringList(),
              (QStringList{QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("Gimp-2.10")}))
        << "the list is shown sorted, not written back sorted";
    EXPECT_EQ(tab().historyCount(), 12);
    // No retention was stored, so this text comes from the default, which is shown without being
    // written.
    EXPECT_EQ(item(QStringLiteral("retentionPicker"))->property("currentText").toString(),
              QStringLiteral("30 Tage"));
    EXPECT_TRUE(find(QStringLiteral("removeApp_Gimp-2.10")) != nullptr);
    EXPECT_EQ(window->width(), 520);
}

TEST_F(PrivacySettingsViewTest, theControlsWriteWhatTheUserChanges) {
    open();
    scrollAndClick(QStringLiteral("otpSwitch"));
    EXPECT_FALSE(env->settings().otpAutoDelete());
    // One switch is enough to store all seven keys, not just its own.
    EXPECT_EQ(storedPrivacyKeys().size(), 7);
    // A picker entry chosen.
    QQuickItem* picker = item(QStringLiteral("maxItemsPicker"));
    // Emits the picker's signal directly, without opening its list. Entry 3 stores 0, and the
    // picker shows 0 as "Unbegrenzt".
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 3));
    EXPECT_EQ(env->settings().maxItems(), 0);
    EXPECT_EQ(picker->property("currentText").toString(), QStringLiteral("Unbegrenzt"));
    // An application from the list.
    scrollAndClick(QStringLiteral("addAppButton"));
    settle();
    QObject* dialog = popup(QStringLiteral("appDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    dialog->setProperty("chosen", QStringLiteral("firefox"));
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(env->settings().excludedBundleIDs(), QStringList{QStringLiteral("firefox")});
    // The new row and the closing of the dialog both take further event loop turns, so both are
    // awaited before the row's button is used.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return find(QStringLiteral("removeApp_firefox")) && !dialog->property("visible").toBool();
    }));
    QMetaObject::invokeMethod(item(QStringLiteral("removeApp_firefox")), "clicked");
    EXPECT_EQ(env->settings().excludedBundleIDs(), QStringList());
    scrollAndClick(QStringLiteral("revealButton"));
    EXPECT_EQ(revealer.revealed().size(), 1);
}

TEST_F(PrivacySettingsViewTest, cancelledConfirmationsChangeNothing) {
    fill();
    open();
    for (const char* button : {"cleanupButton", "clearHistoryButton"}) {
        SCOPED_TRACE(button);
        scrollAndClick(QString::fromUtf8(button));
        QObject* dialog = popup(QString::fromUtf8(button) == QLatin1String("cleanupButton")
                                    ? QStringLiteral("cleanupDialog")
                                    : QStringLiteral("clearHistoryDialog"));
        ASSERT_NE(dialog, nullptr);
        // "opened" turns true only when the popup has finished opening, later than "visible", so
        // the rejection meets a fully open dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }));
        QMetaObject::invokeMethod(dialog, "reject");
        settle();
        EXPECT_EQ(rowCount(), 12);
        EXPECT_EQ(tab().cleanupResult(), QString());
    }
    // Confirmed, the history goes and the boards stay.
    scrollAndClick(QStringLiteral("clearHistoryButton"));
    QMetaObject::invokeMethod(popup(QStringLiteral("clearHistoryDialog")), "accept");
    settle();
    EXPECT_EQ(rowCount(), 0);
    // Clearing the history leaves the board item from fill() in its own table.
    EXPECT_EQ(rowCount(QStringLiteral("boardItem")), 1);
}

TEST_F(PrivacySettingsViewTest, theEraseAlertCancelsOnReturnAndRefusesAWrongWord) {
    storeText(QStringLiteral("bleibt"));
    open();
    scrollAndClick(QStringLiteral("eraseButton"));
    QObject* dialog = popup(QStringLiteral("eraseDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }));
    auto* field = qobject_cast<QQuickItem*>(dialog->findChild<QObject*>(QStringLiteral("eraseWordField")));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("LÖSCHEN"));
    // typeText() sends keys to the window, so they reach the field only while it holds the focus.
    EXPECT_TRUE(field->hasActiveFocus());
    // The correct word is typed first, so the Return that follows proves that the default is to
    // cancel even when erasing would be permitted.
    typeText(QStringLiteral("LÖSCHEN"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }));
    settle();
    EXPECT_EQ(rowCount(), 1) << "Return erased";
    EXPECT_EQ(tab().erasureStatus(), QString());

    scrollAndClick(QStringLiteral("eraseButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }));
    // The lower-case form does not count as the confirmation word. This time the confirm button is
    // triggered, so the refusal comes from the word check and shows up in the status.
    typeText(QStringLiteral("löschen"));
    auto* confirm = qobject_cast<QQuickItem*>(dialog->findChild<QObject*>(QStringLiteral("eraseConfirm")));
    ASSERT_NE(confirm, nullptr);
    QMetaObject::invokeMethod(confirm, "clicked");
    settle();
    EXPECT_EQ(tab().erasureStatus(),
              QStringLiteral("Nicht gelöscht: Bestätigungswort stimmt nicht überein."));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(exitCode, std::nullopt);
}

TEST_F(PrivacySettingsViewTest, theErasureEndsWithItsAlertAndThenTheProgram) {
    storeText(QStringLiteral("weg"));
    open();
    // Goes straight to the controller, past the dialog that the previous test covers.
    tab().confirmErasure(QStringLiteral("LÖSCHEN"));
    // The status line is drawn before the erasure holds the main thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount() == 0; }, 2000));
    QObject* alert = popup(QStringLiteral("finalAlert"));
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Tavrin-Daten gelöscht"));
    // The data is already gone, but the program must keep running until the user has accepted the
    // final alert.
    EXPECT_EQ(exitCode, std::nullopt);
    QMetaObject::invokeMethod(alert, "accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitCode.has_value(); }));
    EXPECT_EQ(exitCode, 0);
}

TEST_F(PrivacySettingsViewTest, aLanguageSwitchRetranslatesTheOpenTab) {
    fill();
    open();
    EXPECT_EQ(item(QStringLiteral("tab_privacy"))->property("text").toString(),
              QStringLiteral("Privatsphäre"));
    EXPECT_EQ(item(QStringLiteral("exportButton"))->property("text").toString(),
              QStringLiteral("Sicherung exportieren …"));
    // The checks follow without running the event loop, so the texts have to change within this
    // call.
    env->setAppLanguage(AppLanguage::english);
    EXPECT_EQ(item(QStringLiteral("tab_privacy"))->property("text").toString(),
              QStringLiteral("Privacy"));
    EXPECT_EQ(item(QStringLiteral("exportButton"))->property("text").toString(),
              QStringLiteral("Export Backup …"));
    EXPECT_EQ(item(QStringLiteral("retentionPicker"))->property("currentText").toString(),
              QStringLiteral("30 days"));
    // An index out of range would yield an empty title and a failed comparison, not a crash. The
    // figures 12 and 1 are those from fill().
    EXPECT_EQ(tab().overviewRows().value(2).toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("12 items in history · 1 in boards"));
    env->setAppLanguage(AppLanguage::german);
    EXPECT_EQ(item(QStringLiteral("exportButton"))->property("text").toString(),
              QStringLiteral("Sicherung exportieren …"));
}

#else

// Pictures of the tab on a real display: the top with the overview, the middle, the bottom
// with the backup and the erasure, the application list and the erase alert.
TEST_F(PrivacySettingsViewTest, picturesOfTheTabOnARealDisplay) {
    fill();
    open();
    tab().removeDuplicateClips();
    settle();
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-privacy-overview.png"));
    scrollTo(item(QStringLiteral("retentionPicker")));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-privacy-retention.png"));
    scrollTo(item(QStringLiteral("exportButton")));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-privacy-backup.png"));
    scrollTo(item(QStringLiteral("eraseButton")));
    // A wrong word erases nothing and puts the refusal in the status line, which the picture then
    // shows.
    tab().confirmErasure(QStringLiteral("falsch"));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-privacy-erase.png"));

    click(item(QStringLiteral("addAppButton")));
    settle();
    QTest::qWait(400);
    saveArtifact(QStringLiteral("settings-privacy-apps.png"));
    QMetaObject::invokeMethod(popup(QStringLiteral("appDialog")), "reject");
    QTest::qWait(200);

    click(item(QStringLiteral("eraseButton")));
    QTest::qWait(200);
    // Only part of the word, so the picture shows the alert with an incomplete entry; it is
    // rejected afterwards.
    typeText(QStringLiteral("LÖSCH"));
    QTest::qWait(300);
    saveArtifact(QStringLiteral("settings-privacy-erase-alert.png"));
    QMetaObject::invokeMethod(popup(QStringLiteral("eraseDialog")), "reject");
    QTest::qWait(100);
    // Closes the window here; the reset in TearDown() then finds nothing left to destroy.
    controller.reset();
}

#endif

}  // namespace
