#include "QtPlatformChoice.h"

namespace {

const QString kX11Platform = QStringLiteral("xcb");

// Qt tries the platforms of a ";"-separated list in order, each name optionally followed by
// ":" and its options, in any letter case; every Wayland platform's name begins "wayland".
bool namesWaylandFirst(const QString& platforms) {
    const QString first = platforms.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    return first.trimmed().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

}  // namespace

QtPlatformChoice QtPlatformChoice::fromEnvironment(const QProcessEnvironment& environment) {
    const QString display = environment.value(QStringLiteral("DISPLAY"));
    const QString named = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    QtPlatformChoice choice;
    if (display.isEmpty()) {
        choice.m_lacksDisplay = named.isEmpty();
        return choice;
    }
    if (named.isEmpty()) {
        choice.m_platformArgument = kX11Platform;
    } else if (namesWaylandFirst(named)) {
        choice.m_platformArgument = kX11Platform;
        choice.m_notice =
            QStringLiteral("Tavrin: QT_QPA_PLATFORM=%1 gilt nicht für Tavrin: Es läuft über X11 "
                           "(DISPLAY=%2), denn nur dort liest es die Zwischenablage mit. Programme, "
                           "die Tavrin öffnet, erhalten die Variable unverändert.")
                .arg(named, display);
    }
    return choice;
}
