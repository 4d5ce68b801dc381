// The private session bus the test wrappers give a test (with-xvfb.sh, with-keyring.sh) starts no
// service of the machine's: a desktop portal, a sound server or a keyring installed on the
// machine never answers in a test in place of what the test provides, and leaves nothing behind
// in its folders.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

namespace {

TEST(PrivateSessionBusTest, NoServiceCanBeStartedOnIt) {
    int argc = 1;
    char name[] = "PrivateSessionBusTest";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "needs the session bus of a test wrapper";

    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    ASSERT_TRUE(activatable.isValid()) << activatable.error().message().toStdString();
    // The bus itself is always listed.
    EXPECT_EQ(activatable.value().join(QLatin1Char(' ')).toStdString(), "org.freedesktop.DBus");
}

}  // namespace
