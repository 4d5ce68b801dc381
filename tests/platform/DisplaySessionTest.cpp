// Which session the environment names: the program runs on XWayland inside a Wayland session,
// so its own display connection cannot tell.

#include <DisplaySession.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One environment and the kind it must give. Only the listed pairs are inserted, so a variable
// missing from a row is unset for the code under test, whatever the shell running the tests has
// exported.
struct SessionCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    DisplaySession::Kind expected;
};

}  // namespace

// Kind::x11 is also the fallback: an empty environment and a text console both expect it. An
// emptied WAYLAND_DISPLAY has to count as unset, and "Wayland" must match without regard to case.
TEST(DisplaySessionTest, WaylandIsNamedByEitherVariable) {
    using Kind = DisplaySession::Kind;
    const std::vector<SessionCase> cases = {
        {"plain X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, Kind::x11},
        {"nothing set (a script, a service)", {}, Kind::x11},
        {"XWayland client of a compositor that sets no session type",
         {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}}, Kind::wayland},
        {"login manager's session type only",
         {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}, Kind::wayland},
        {"session type in capitals", {{"XDG_SESSION_TYPE", "Wayland"}}, Kind::wayland},
        {"an emptied WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "x11"}},
         Kind::x11},
        {"text console", {{"XDG_SESSION_TYPE", "tty"}}, Kind::x11},
    };
    for (const SessionCase& c : cases) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.variables) {
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        }
        EXPECT_EQ(DisplaySession::fromEnvironment(environment).kind(), c.expected) << c.name;
    }
}
