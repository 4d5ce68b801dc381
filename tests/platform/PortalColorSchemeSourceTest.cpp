// The desktop's colour scheme from the XDG desktop portal: a stand-in portal on a private
// session bus (a dbus-daemon this test starts and stops) answers and announces changes; without
// a portal, or with no preference, the application palette decides.
#include <linux/PortalColorSchemeSource.h>

#include <EventLoopWait.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

// With this first argument (and a bus address as the second) the test program plays the part
// of the program that follows the portal: see FollowsAnnouncementsInAProcessOfItsOwn.
constexpr const char* kFollowPortalArgument = "--follow-portal";

// org.freedesktop.portal.Settings as the desktop's portal serves it: Read wraps the value in
// a second variant, SettingChanged does not.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QVariant colorScheme = QVariant::fromValue(uint(1));
    int reads = 0;
    QString lastRead;

    void announce(const QString& settingNamespace, const QString& key, const QVariant& value) {
        emit SettingChanged(settingNamespace, key, QDBusVariant(value));
    }

public slots:
    QDBusVariant Read(const QString& settingNamespace, const QString& key) {
        ++reads;
        lastRead = settingNamespace + QLatin1Char('/') + key;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }

signals:
    void SettingChanged(const QString& settingNamespace, const QString& key,
                        const QDBusVariant& value);
};

// A session bus of the test's own. It starts no service of the machine's, so that an installed
// desktop portal never answers in place of the stand-in or of its absence.
class PrivateBus {
public:
    PrivateBus() {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments(
            {QStringLiteral("--config-file=") + QStringLiteral(TAVRIN_TEST_SESSION_BUS_CONFIG),
             QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000)) return;
        waitUntil([this] { return m_daemon.canReadLine(); }, 5000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QDBusConnection connect(const QString& name) {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

class PortalColorSchemeSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->isRunning()) << "dbus-daemon did not start";
    }
    void TearDown() override {
        QGuiApplication::setPalette(QPalette());
        bus.reset();
    }
    // Serves the stand-in portal under the portal's name.
    void servePortal() {
        QDBusConnection owner = bus->connect(QStringLiteral("portal-owner"));
        ASSERT_TRUE(owner.isConnected());
        ASSERT_TRUE(owner.registerObject(QString(PortalColorSchemeSource::kPath), &portal,
                                         QDBusConnection::ExportAllSlots |
                                             QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(owner.registerService(QString(PortalColorSchemeSource::kService)));
    }
    static void usePalette(bool dark) {
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(0x2B, 0x2B, 0x2E) : QColor(0xF0, 0xF0, 0xF0));
        QGuiApplication::setPalette(palette);
    }

    std::unique_ptr<PrivateBus> bus;
    StandInPortal portal;
};

TEST_F(PortalColorSchemeSourceTest, PortalValueTable) {
    struct Case {
        QVariant value;
        std::optional<ColorScheme> scheme;
    };
    const QList<Case> cases = {
        {QVariant::fromValue(uint(0)), std::nullopt},
        {QVariant::fromValue(uint(1)), ColorScheme::dark},
        {QVariant::fromValue(uint(2)), ColorScheme::light},
        {QVariant::fromValue(uint(3)), std::nullopt},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1)))), ColorScheme::dark},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(2))))),
         ColorScheme::light},
        {QVariant(QStringLiteral("dark")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortalColorSchemeSource::schemeForPortalValue(c.value), c.scheme)
            << c.value.toString().toStdString();
    }
}

TEST_F(PortalColorSchemeSourceTest, PortalAnswersDarkThenAnnouncesLight) {
    servePortal();
    usePalette(false);
    PortalColorSchemeSource source(bus->connect(QStringLiteral("client")));
    QSignalSpy changes(&source, &ColorSchemeSource::schemeChanged);
    // Until the portal answers, the palette decides.
    EXPECT_EQ(source.scheme(), ColorScheme::light);
    ASSERT_TRUE(waitUntil([&] { return source.hasAnswered(); }));
    EXPECT_EQ(portal.reads, 1);
    EXPECT_EQ(portal.lastRead, "org.freedesktop.appearance/color-scheme");
    EXPECT_EQ(source.scheme(), ColorScheme::dark);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<ColorScheme>(), ColorScheme::dark);

    // Another setting of the namespace changes nothing.
    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                    QVariant::fromValue(uint(2)));
    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                    QVariant::fromValue(uint(2)));
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(source.scheme(), ColorScheme::light);
    EXPECT_EQ(changes[1][0].value<ColorScheme>(), ColorScheme::light);
}

// In the program the portal is another process, so nothing has used the bus's variant type
// before the source subscribes to the portal's announcements. Here the stand-in portal of the
// test process has, so the source runs in a process of its own: this test program started
// again with kFollowPortalArgument, which prints each scheme the source reports on a line.
TEST_F(PortalColorSchemeSourceTest, FollowsAnnouncementsInAProcessOfItsOwn) {
    servePortal();
    QProcess follower;
    follower.setProgram(QCoreApplication::applicationFilePath());
    follower.setArguments({QString::fromLatin1(kFollowPortalArgument), bus->address()});
    follower.start();
    ASSERT_TRUE(follower.waitForStarted(5000));
    QStringList reported;
    const auto reportedScheme = [&](const QString& scheme) {
        return waitUntil(
            [&] {
                while (follower.canReadLine()) {
                    reported.append(QString::fromUtf8(follower.readLine()).trimmed());
                }
                return reported.contains(scheme);
            },
            5000);
    };
    ASSERT_TRUE(reportedScheme(QStringLiteral("dark"))) << reported.join(u',').toStdString();

    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                    QVariant::fromValue(uint(2)));
    EXPECT_TRUE(reportedScheme(QStringLiteral("light"))) << reported.join(u',').toStdString();
    follower.kill();
    follower.waitForFinished(5000);
}

TEST_F(PortalColorSchemeSourceTest, NoPreferenceLeavesItToThePalette) {
    portal.colorScheme = QVariant::fromValue(uint(0));
    servePortal();
    usePalette(true);
    PortalColorSchemeSource source(bus->connect(QStringLiteral("client")));
    ASSERT_TRUE(waitUntil([&] { return source.hasAnswered(); }));
    EXPECT_EQ(source.scheme(), ColorScheme::dark);
    // The palette still decides: its change is followed.
    QSignalSpy changes(&source, &ColorSchemeSource::schemeChanged);
    usePalette(false);
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 1; }));
    EXPECT_EQ(source.scheme(), ColorScheme::light);
    // A scheme announced later wins over the palette.
    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                    QVariant::fromValue(uint(1)));
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(source.scheme(), ColorScheme::dark);
}

TEST_F(PortalColorSchemeSourceTest, WithoutAPortalThePaletteDecides) {
    for (const bool dark : {true, false}) {
        usePalette(dark);
        PortalColorSchemeSource source(bus->connect(QStringLiteral("client-%1").arg(dark)));
        ASSERT_TRUE(waitUntil([&] { return source.hasAnswered(); }));
        EXPECT_EQ(source.scheme(), dark ? ColorScheme::dark : ColorScheme::light);
    }
}

// An installed desktop portal is not started in place of the missing one.
TEST_F(PortalColorSchemeSourceTest, ThePrivateBusStartsNoServiceOfTheMachine) {
    const QDBusReply<QStringList> activatable =
        bus->connect(QStringLiteral("lister")).interface()->activatableServiceNames();
    ASSERT_TRUE(activatable.isValid()) << activatable.error().message().toStdString();
    EXPECT_EQ(activatable.value().join(QLatin1Char(' ')).toStdString(), "org.freedesktop.DBus");
}

TEST_F(PortalColorSchemeSourceTest, WithoutABusThePaletteDecides) {
    usePalette(true);
    PortalColorSchemeSource source(QDBusConnection(QStringLiteral("no-such-connection")));
    EXPECT_TRUE(source.hasAnswered());
    EXPECT_EQ(source.scheme(), ColorScheme::dark);
}

TEST_F(PortalColorSchemeSourceTest, WithoutANamedSessionBusNoneIsStarted) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir");
    EXPECT_FALSE(PortalColorSchemeSource::desktopSessionBus().isConnected());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// The follower of FollowsAnnouncementsInAProcessOfItsOwn: a source on the bus at `address`
// with a light palette, printing "dark" or "light" for each change until it is ended.
int followPortal(const QString& address) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("follower"));
    PortalColorSchemeSource source(bus, [] { return false; });
    QTextStream out(stdout);
    QObject::connect(&source, &ColorSchemeSource::schemeChanged, [&out](ColorScheme scheme) {
        out << (scheme == ColorScheme::dark ? "dark" : "light") << Qt::endl;
    });
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kFollowPortalArgument) == 0) {
        return followPortal(QString::fromLocal8Bit(argv[2]));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "PortalColorSchemeSourceTest.moc"
