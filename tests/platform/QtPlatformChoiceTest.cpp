// Which Qt platform the tray program starts on: X11 wherever an X display is named, also when
// the environment asks for Wayland, which would leave it a Wayland client that captures no copy.

#include <QtPlatformChoice.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Feeds made-up environments to QtPlatformChoice and checks the platform argument, the notice and
// the missing-display flag it answers with. Each table row becomes a QProcessEnvironment through
// choiceFor, which holds the variables the row lists and none from the session running the tests.
// One test walks the table of environments that give a platform; the others pin what the notice
// names and which environments leave nothing to start on.
struct PlatformCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    QString platformArgument;  // empty: Qt follows QT_QPA_PLATFORM
    bool notice;
};

// Starts from an empty environment, so a variable left out of the list is unset, while one listed
// with "" is set but empty.
QtPlatformChoice choiceFor(const std::vector<std::pair<const char*, const char*>>& variables) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables) {
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return QtPlatformChoice::fromEnvironment(environment);
}

}  // namespace

TEST(QtPlatformChoiceTest, X11WheneverADisplayIsNamed) {
    const QString xcb = QStringLiteral("xcb");
    // The first entry of QT_QPA_PLATFORM decides: "wayland;xcb" is overridden with xcb and a
    // notice, "xcb;wayland" is left to Qt. A notice is expected only where a named value is
    // overridden, so the rows without QT_QPA_PLATFORM get xcb silently.
    const std::vector<PlatformCase> cases = {
        {"X11 session", {{"DISPLAY", ":0"}}, xcb, false},
        {"Wayland session, nothing named", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}}, xcb, false},
        {"wayland named", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "wayland"}}, xcb, true},
        {"wayland named without a compositor", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, xcb, true},
        {"wayland-egl", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland-egl"}}, xcb, true},
        {"wayland before xcb", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland;xcb"}}, xcb, true},
        {"wayland in capitals with an option", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "Wayland:nomouse"}}, xcb, true},
        {"xcb before wayland", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "xcb;wayland"}}, QString(), false},
        {"xcb", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "xcb"}}, QString(), false},
        {"offscreen, as tests run", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}}, QString(), false},
        {"minimal", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "minimal"}}, QString(), false},
        {"offscreen without a display", {{"QT_QPA_PLATFORM", "offscreen"}}, QString(), false},
        {"wayland without an X display", {{"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "wayland"}}, QString(), false},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QtPlatformChoice choice = choiceFor(c.variables);
        EXPECT_EQ(choice.platformArgument(), c.platformArgument);
        EXPECT_FALSE(choice.lacksDisplay());
        if (c.notice) {
            EXPECT_TRUE(choice.notice().startsWith(QStringLiteral("Tavrin: QT_QPA_PLATFORM=")))
                << choice.notice().toStdString();
            // The notice has to stay a single line, with no line feed at its end either.
            EXPECT_FALSE(choice.notice().contains(QLatin1Char('\n')));
        } else {
            EXPECT_EQ(choice.notice(), QString());
        }
    }
}

TEST(QtPlatformChoiceTest, TheNoticeNamesTheValueAndTheDisplay) {
    const QtPlatformChoice choice =
        choiceFor({{"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland-egl"}});
    EXPECT_TRUE(choice.notice().contains(QStringLiteral("QT_QPA_PLATFORM=wayland-egl")));
    EXPECT_TRUE(choice.notice().contains(QStringLiteral("DISPLAY=:1")));
}

TEST(QtPlatformChoiceTest, NothingToRunOnWithoutDisplayOrPlatform) {
    EXPECT_TRUE(choiceFor({}).lacksDisplay());
    // A compositor alone is not enough: the same WAYLAND_DISPLAY together with
    // QT_QPA_PLATFORM=wayland does not lack a display in the table above.
    EXPECT_TRUE(choiceFor({{"WAYLAND_DISPLAY", "wayland-1"}}).lacksDisplay());
    // Variables that are set but empty count like unset ones.
    EXPECT_TRUE(choiceFor({{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}).lacksDisplay());
}
