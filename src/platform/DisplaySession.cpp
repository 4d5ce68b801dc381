/*
 * Settles the session kind from two environment variables, where either sign of Wayland outweighs
 * the other's silence or contradiction.
 */
#include "DisplaySession.h"

DisplaySession DisplaySession::fromEnvironment(const QProcessEnvironment& environment) {
    const bool waylandDisplay = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const bool waylandType =
        environment.value(QStringLiteral("XDG_SESSION_TYPE"))
            .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    return DisplaySession(waylandDisplay || waylandType ? Kind::wayland : Kind::x11);
}
