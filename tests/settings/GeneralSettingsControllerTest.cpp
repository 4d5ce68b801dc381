// The "Allgemein" tab's controller over the composition root with fakes: display sizes, start at
// login through a real autostart folder (and through a login item that fails), the restore
// switch, the direct-paste state, the setup window, the language, and that loading writes
// nothing.

#include <FakeLoginItem.h>
#include <GeneralSettingsController.h>
#include <linux/XdgAutostartLoginItem.h>
#include <neighbours/HeadlessOnboardingController.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "AppTestSupport.h"

namespace {

// Each test builds the environment from fakes and then puts the controller on top of it. The tab
// belongs to the derived class, so it is destroyed before the members of the base fixture, among
// them the environment it was made from.
class GeneralSettingsControllerTest : public AppEnvironmentTest {
protected:
    // The parts have to be complete before build, which consumes them. The login item stays with
    // the caller, as tests pass the address of a local; null stands for a system without one.
    GeneralSettingsController& makeTab(LoginItem* loginItem = nullptr) {
        AppEnvironmentParts p = parts();
        p.loginItem = loginItem;
        build(std::move(p));
        tab = std::make_unique<GeneralSettingsController>(*env);
        return *tab;
    }
    // Asks the backend whether the key was written at all; the settings would answer with a
    // default and hide the difference.
    bool stored(QLatin1StringView key) const { return settingsBackend.hasStoredValue(key); }

    std::unique_ptr<GeneralSettingsController> tab;
};

TEST_F(GeneralSettingsControllerTest, DisplaySizesSelectTheirSegmentAndNoOtherValueSelectsOne) {
    struct Row {
        double stored;
        int segment;
    } const rows[] = {
        {13.0, 0}, {14.0, 1}, {15.5, 2}, {12.0, -1}, {15.0, -1}, {16.0, -1}, {13.5, -1}, {0.0, -1},
    };
    makeTab();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        env->setDisplayFontSize(row.stored);
        tab->loadSettings();
        EXPECT_EQ(tab->displaySizeIndex(), row.segment);
        // Showing a size without a segment must not round it to one and save that.
        EXPECT_EQ(env->settings().displayFontSize(), row.stored) << "the stored size stays";
    }
    tab->chooseDisplaySize(2);
    EXPECT_EQ(env->displayFontSize(), 15.5);
    EXPECT_EQ(env->settings().displayFontSize(), 15.5);
    EXPECT_EQ(tab->displaySizeIndex(), 2);
    // The valid indices are 0 to 2. 3 is just past the end, and -1 is what displaySizeIndex itself
    // returns for no segment, so handing it back must change nothing.
    tab->chooseDisplaySize(3);
    tab->chooseDisplaySize(-1);
    EXPECT_EQ(env->settings().displayFontSize(), 15.5) << "no segment there";
    // The titles are in the order of the segment indices. The parentheses around the list are
    // needed because the macro would otherwise split it at its commas.
    EXPECT_EQ(tab->displaySizeTitleKeys(),
              (QStringList{QStringLiteral("Kompakt"), QStringLiteral("Standard"),
                           QStringLiteral("Groß")}));
}

TEST_F(GeneralSettingsControllerTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The folder is derived from the temporary directory, so the autostart entries of the user
    // running the test stay untouched.
    const QString folder = XdgAutostartLoginItem::autostartFolderFor(config.path(), QString());
    XdgAutostartLoginItem item(folder, QStringLiteral("app.tavrin.Test"),
                               QStringLiteral("/usr/bin/tavrin-test"));
    makeTab(&item);
    EXPECT_FALSE(tab->launchAtLogin());

    QSignalSpy changed(tab.get(), &GeneralSettingsController::changed);
    tab->setLaunchAtLogin(true);
    EXPECT_TRUE(tab->launchAtLogin());
    EXPECT_TRUE(QFile::exists(item.filePath()));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(changed.count(), 1);

    // Registered before the tab is made: it starts switched on.
    GeneralSettingsController again(*env);
    // The constructor already reads the registration, without a loadSettings call.
    EXPECT_TRUE(again.launchAtLogin());

    tab->setLaunchAtLogin(false);
    EXPECT_FALSE(tab->launchAtLogin());
    EXPECT_FALSE(QFile::exists(item.filePath()));

    // Changed outside while the tab was away: read again when it is shown.
    item.registerItem();
    // The tab keeps the state it last read, so an entry registered behind its back does not show
    // until the next loadSettings.
    EXPECT_FALSE(tab->launchAtLogin());
    tab->loadSettings();
    EXPECT_TRUE(tab->launchAtLogin());
}

TEST_F(GeneralSettingsControllerTest, AFailedAutostartWriteLeavesTheSwitchOffWithoutAMessage) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // A file where the autostart folder belongs: the folder cannot be made.
    const QString folder = XdgAutostartLoginItem::autostartFolderFor(config.path(), QString());
    // A regular file at this path blocks the creation of the folder whatever the permissions are,
    // so the write fails even for a privileged user.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItem item(folder, QStringLiteral("app.tavrin.Test"),
                               QStringLiteral("/usr/bin/tavrin-test"));
    makeTab(&item);

    QSignalSpy changed(tab.get(), &GeneralSettingsController::changed);
    EXPECT_NO_THROW(tab->setLaunchAtLogin(true));
    EXPECT_FALSE(tab->launchAtLogin());
    // The state stays false, yet the signal has to come: the switch on screen has already moved
    // and would otherwise stay on.
    EXPECT_EQ(changed.count(), 1) << "the switch is told to show off again";
    EXPECT_TRUE(diagnostics.isEmpty()) << diagnostics.join(u'\n').toStdString();
}

TEST_F(GeneralSettingsControllerTest, AFailingLoginItemShowsTheRegistrationAsItIs) {
    struct Row {
        const char* name;
        bool registered;
        bool wanted;
        bool shown;
    } const rows[] = {
        {"register fails", false, true, false},
        {"unregister fails", true, false, true},
    };
    FakeLoginItem item;
    makeTab(&item);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Failing mode is left over from the previous row, so it is turned off before this row's
        // start state is set.
        item.setFailing(false);
        item.setEnabled(row.registered);
        tab->loadSettings();
        item.setFailing(true);
        tab->setLaunchAtLogin(row.wanted);
        // The tab shows what the item reports after the attempt, not what was asked for. In the
        // second row switching off fails, so the switch stays on.
        EXPECT_EQ(tab->launchAtLogin(), row.shown);
        EXPECT_EQ(item.isEnabled(), row.registered);
    }
}

TEST_F(GeneralSettingsControllerTest, WithoutALoginItemTheSwitchStaysOff) {
    makeTab(nullptr);
    EXPECT_FALSE(tab->launchAtLogin());
    // Without an item the request has no effect and must not be remembered as on.
    tab->setLaunchAtLogin(true);
    EXPECT_FALSE(tab->launchAtLogin());
}

TEST_F(GeneralSettingsControllerTest, RestoreClipboardIsOnUntilTheUserTurnsItOff) {
    makeTab();
    EXPECT_TRUE(tab->restoreClipboard()) << "registered default";
    tab->setRestoreClipboard(false);
    EXPECT_FALSE(env->settings().restoreClipboard());
    // Written elsewhere: read at every redraw.
    env->settings().setRestoreClipboard(true);
    // Unlike the login switch, this value is not kept in the tab, so a change made through the
    // settings shows without loadSettings.
    EXPECT_TRUE(tab->restoreClipboard());
}

TEST_F(GeneralSettingsControllerTest, DirectPasteFollowsTheInputTrustAndOpensTheSetup) {
    makeTab();
    EXPECT_FALSE(tab->directPasteReady());
    QSignalSpy changed(tab.get(), &GeneralSettingsController::changed);
    syntheticInput.setTrusted(true);
    // The changed trust is noticed at the next poll, which the test triggers itself instead of
    // waiting for a timer.
    env->accessibilityPollTick();
    EXPECT_TRUE(tab->directPasteReady());
    EXPECT_GE(changed.count(), 1);

    tab->openSetup();
    // The environment returns the general controller type, and showCount belongs to the headless
    // one. The cast gives null for another type, which the check below catches before the pointer
    // is used.
    auto* setup = dynamic_cast<HeadlessOnboardingController*>(&env->onboardingController());
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->showCount(), 1);
}

// XTest answers on XWayland, but the keystroke reaches X11 windows only: never "Aktiv" there.
TEST_F(GeneralSettingsControllerTest, DirectPasteIsNotReadyInAWaylandSession) {
    // makeTab offers no way to set the session, which has to be in the parts before the
    // environment is built.
    AppEnvironmentParts p = parts();
    p.displaySession = DisplaySession(DisplaySession::Kind::wayland);
    build(std::move(p));
    tab = std::make_unique<GeneralSettingsController>(*env);
    syntheticInput.setTrusted(true);
    env->accessibilityPollTick();
    // With the permission granted, the session is what remains to explain why direct paste is not
    // ready.
    EXPECT_TRUE(env->accessibilityGranted());
    EXPECT_FALSE(tab->directPasteReady());
    EXPECT_TRUE(tab->waylandSession());
}

TEST_F(GeneralSettingsControllerTest, TheLanguagePickerSwitchesTheProgramAndKeepsTheNames) {
    makeTab();
    const QStringList names{QStringLiteral("Deutsch"), QStringLiteral("English")};
    EXPECT_EQ(tab->language(), 0);
    EXPECT_EQ(tab->languageNames(), names);
    // Index 0 is German and 1 is English, stored as "de" and "en". The names stay the same in both
    // languages, so users can find their own in either.
    tab->chooseLanguage(1);
    EXPECT_EQ(env->appLanguage(), AppLanguage::english);
    EXPECT_EQ(env->settings().appLanguageRaw(), QStringLiteral("en"));
    EXPECT_EQ(tab->language(), 1);
    EXPECT_EQ(tab->languageNames(), names);
    // An index beyond the two names leaves the language as it was.
    tab->chooseLanguage(7);
    EXPECT_EQ(env->appLanguage(), AppLanguage::english);
    tab->chooseLanguage(0);
    EXPECT_EQ(env->settings().appLanguageRaw(), QStringLiteral("de"));
}

TEST_F(GeneralSettingsControllerTest, LoadingTheTabWritesNothing) {
    FakeLoginItem item;
    item.setEnabled(true);
    makeTab(&item);
    tab->loadSettings();
    (void)tab->restoreClipboard();
    (void)tab->displaySizeIndex();
    (void)tab->language();
    // Reading must not save the defaults, because a stored default could no longer be told from a
    // choice made by the user.
    for (QLatin1StringView key : {SettingsStore::kRestoreClipboard, SettingsStore::kDisplayFontSize,
                                  SettingsStore::kAppLanguage}) {
        EXPECT_FALSE(stored(key)) << key.data();
    }
    // The registration made before the tab existed has to survive the load.
    EXPECT_TRUE(item.isEnabled());
}

}  // namespace
