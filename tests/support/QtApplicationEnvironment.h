#pragma once

// One Qt application object of type App (QGuiApplication, QApplication) for a whole test
// program: made before the first test, destroyed after the last. Register it once per program:
//   [[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
//       new QtApplicationEnvironment<QGuiApplication>("MyTest"));
// Where an environment registered earlier already made an application, this one makes none:
// a test program that needs a richer application (a widget application) registers its own
// before a shared fixture header registers a plain one.

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Which Qt platform plugin the application uses.
enum class QtTestPlatform {
    // The one QT_QPA_PLATFORM names (offscreen under ctest).
    fromEnvironment,
    // A real X server: "xcb", and no application at all without DISPLAY, so that the tests
    // see there is none and skip.
    x11,
};

template <typename App>
class QtApplicationEnvironment : public ::testing::Environment {
public:
    // `beforeApplication` runs right before the application is made, for settings Qt reads only
    // then (the Qt Quick renderer, the controls style).
    explicit QtApplicationEnvironment(std::string programName,
                                      QtTestPlatform platform = QtTestPlatform::fromEnvironment,
                                      std::function<void()> beforeApplication = {})
        : m_name(std::move(programName)),
          m_platform(platform),
          m_beforeApplication(std::move(beforeApplication)) {}

    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        if (m_platform == QtTestPlatform::x11) {
            if (qEnvironmentVariableIsEmpty("DISPLAY")) {
                return;
            }
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
        if (m_beforeApplication) {
            m_beforeApplication();
        }
        m_app = std::make_unique<App>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // Qt keeps argc and argv for the application's lifetime; both live as long as this object.
    std::string m_name;
    QtTestPlatform m_platform;
    std::function<void()> m_beforeApplication;
    int m_argc = 1;
    char* m_argv[2] = {m_name.data(), nullptr};
    std::unique_ptr<App> m_app;
};
