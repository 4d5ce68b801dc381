#pragma once

// A drag with the real pointer as xdotool makes it: press at `from`, move to `to` in twelve
// steps 80 ms apart, wait `holdSeconds` over the target (so the views see the drag hover
// there), let go.

#include <QPoint>
#include <QString>
#include <QStringList>

inline QStringList xdotoolDragArguments(QPoint from, QPoint to, const char* holdSeconds) {
    QStringList arguments = {"mousemove", QString::number(from.x()), QString::number(from.y()),
                             "sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        arguments << "mousemove" << QString::number(from.x() + (to.x() - from.x()) * i / steps)
                  << QString::number(from.y() + (to.y() - from.y()) * i / steps) << "sleep"
                  << "0.08";
    }
    arguments << "sleep" << holdSeconds << "mouseup" << "1";
    return arguments;
}
