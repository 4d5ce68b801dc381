#pragma once

#include "ColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QLatin1StringView>
#include <QString>

#include <functional>
#include <optional>

// The desktop's colour scheme as the XDG desktop portal's settings tell it: the setting
// "color-scheme" of "org.freedesktop.appearance" is 1 for dark, 2 for light and 0 for no
// preference, and the portal announces every change with SettingChanged. Without a portal
// (none on the bus, no bus, an error, no answer yet) or with no preference, the application
// palette's window colour decides: dark when its lightness is below the middle.
//
// The setting is read asynchronously, so a slow or hanging portal never holds up the caller;
// until it answers the palette decides. Needs a QGuiApplication for the palette fallback. Main
// thread only.
class PortalColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT

public:
    static constexpr QLatin1StringView kService{"org.freedesktop.portal.Desktop"};
    static constexpr QLatin1StringView kPath{"/org/freedesktop/portal/desktop"};
    static constexpr QLatin1StringView kInterface{"org.freedesktop.portal.Settings"};
    static constexpr QLatin1StringView kNamespace{"org.freedesktop.appearance"};
    static constexpr QLatin1StringView kKey{"color-scheme"};
    // A portal that has not answered by then counts as absent.
    static constexpr int kReadTimeoutMilliseconds = 3000;

    // `paletteIsDark` answers the fallback; the application palette when empty.
    explicit PortalColorSchemeSource(QDBusConnection bus = desktopSessionBus(),
                                     std::function<bool()> paletteIsDark = {},
                                     QObject* parent = nullptr);
    ~PortalColorSchemeSource() override;

    ColorScheme scheme() const override { return m_scheme; }
    // Whether the portal's first answer (a value or an error) has come.
    bool hasAnswered() const { return m_answered; }

    // The desktop session's bus when the session names one (DBUS_SESSION_BUS_ADDRESS, or the
    // socket "bus" in XDG_RUNTIME_DIR); else a connection that is not connected, so that no bus
    // daemon is started on the program's behalf (libdbus would launch one for the X display).
    static QDBusConnection desktopSessionBus();

    // The scheme for a portal value: 1 dark, 2 light; none for no preference or anything else.
    static std::optional<ColorScheme> schemeForPortalValue(const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void settingChanged(const QString& settingNamespace, const QString& key,
                        const QDBusVariant& value);

private:
    void readAnswered(const QVariant& value, bool failed);
    void update();
    bool paletteIsDark() const;

    QDBusConnection m_bus;
    std::function<bool()> m_paletteIsDark;
    std::optional<ColorScheme> m_portalScheme;
    ColorScheme m_scheme = ColorScheme::light;
    bool m_answered = false;
    // A change announced before the first read's answer is newer than that answer.
    bool m_changeSeen = false;
};
