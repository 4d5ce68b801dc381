/*
 * Keeps one current colour scheme from two inputs: the desktop portal over D-Bus and, while that
 * states no preference, the palette. The constructor takes a first scheme from the palette,
 * subscribes to changes and then sends an asynchronous read. The read's answer and later changes
 * set m_portalScheme, and update() works out the scheme from it and emits schemeChanged only when
 * the result differs.
 */
#include "PortalColorSchemeSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

namespace {

// The portal's Read wraps the value in one variant more than SettingChanged does.
QVariant unwrapped(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

}  // namespace

PortalColorSchemeSource::PortalColorSchemeSource(QDBusConnection bus,
                                                 std::function<bool()> paletteIsDark,
                                                 QObject* parent)
    : ColorSchemeSource(parent), m_bus(std::move(bus)), m_paletteIsDark(std::move(paletteIsDark)) {
    // The constructor's parameter hides the member function of the same name and has been moved
    // from, so this-> is required.
    m_scheme = this->paletteIsDark() ? ColorScheme::dark : ColorScheme::light;
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    if (!m_bus.isConnected()) {
        // No answer can come without a bus, so the palette's choice already counts as the answer.
        m_answered = true;
        return;
    }
    // Subscribed before the read is sent, so that a change falling between the two is not lost.
    m_bus.connect(QString(kService), QString(kPath), QString(kInterface),
                  QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(QString(kService), QString(kPath),
                                                       QString(kInterface), QStringLiteral("Read"));
    read << QString(kNamespace) << QString(kKey);
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(read, kReadTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusMessage reply = call->reply();
                // A timeout arrives here as an error too; a reply without arguments is treated the
                // same way.
                const bool failed = call->isError() || reply.arguments().isEmpty();
                readAnswered(failed ? QVariant() : reply.arguments().constFirst(), failed);
                call->deleteLater();
            });
}

PortalColorSchemeSource::~PortalColorSchemeSource() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

QDBusConnection PortalColorSchemeSource::desktopSessionBus() {
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool named = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
                       (!runtimeDir.isEmpty() &&
                        QFileInfo(runtimeDir + QStringLiteral("/bus")).exists());
    if (!named) {
        // No connection is opened under this name, so the object is a disconnected one and the
        // constructor stays with the palette.
        return QDBusConnection(QStringLiteral("tavrin-no-session-bus"));
    }
    return QDBusConnection::sessionBus();
}

std::optional<ColorScheme> PortalColorSchemeSource::schemeForPortalValue(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    bool ok = false;
    const qlonglong number = inner.toLongLong(&ok);
    if (!ok || !inner.isValid()) {
        return std::nullopt;
    }
    switch (number) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return std::nullopt;
    }
}

void PortalColorSchemeSource::readAnswered(const QVariant& value, bool failed) {
    m_answered = true;
    if (m_changeSeen) {
        return;
    }
    m_portalScheme = failed ? std::nullopt : schemeForPortalValue(value);
    update();
}

void PortalColorSchemeSource::settingChanged(const QString& settingNamespace, const QString& key,
                                             const QDBusVariant& value) {
    if (settingNamespace != kNamespace || key != kKey) {
        return;
    }
    m_changeSeen = true;
    // A change to "no preference" empties m_portalScheme, which hands the decision back to the
    // palette.
    m_portalScheme = schemeForPortalValue(value.variant());
    update();
}

bool PortalColorSchemeSource::eventFilter(QObject* watched, QEvent* event) {
    // While the portal states a preference, a new palette cannot alter the result. The event is
    // only observed and goes on to the base class.
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange && !m_portalScheme) {
        update();
    }
    return ColorSchemeSource::eventFilter(watched, event);
}

void PortalColorSchemeSource::update() {
    // The argument of value_or() is evaluated in either case, so the palette is asked even when
    // the portal's scheme wins.
    const ColorScheme next =
        m_portalScheme.value_or(paletteIsDark() ? ColorScheme::dark : ColorScheme::light);
    if (next == m_scheme) {
        return;
    }
    // Stored before the signal, so that a slot calling scheme() gets the new value.
    m_scheme = next;
    emit schemeChanged(next);
}

bool PortalColorSchemeSource::paletteIsDark() const {
    if (m_paletteIsDark) {
        return m_paletteIsDark();
    }
    // A plain QCoreApplication has no palette to ask; the scheme is then light.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    // Lightness runs from 0 to 255: a window colour of #2d2d2d has 45 and is dark, #f0f0f0 has 240
    // and is not.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
