// The main of tests that draw QML windows on a real X display (under tests/scripts/with-xvfb.sh):
// the xcb platform in place of the suite's offscreen one, the program's Basic controls style,
// one QGuiApplication for all the tests. Link tavrin_test_support_xcb_main in place of a main of
// the test's own.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QString>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
