/*
 * Converts window frames to and from text and works out where a window can open, as functions
 * without state that get the stored text and the screen areas from their caller.
 */
#include "LibraryWindowPlacement.h"

#include <QStringList>

namespace LibraryWindowPlacement {

QString frameText(const QRect& frame) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

std::optional<QRect> parseFrame(const QString& text) {
    // Repeated spaces are accepted: "10  20 980 620" parses, while "10 20 980" and "10 20 980 0"
    // give none.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

std::optional<QRect> restoredFrame(const std::optional<QString>& stored,
                                   const QList<QRect>& screens) {
    if (!stored) return std::nullopt;
    std::optional<QRect> frame = parseFrame(*stored);
    if (!frame) return std::nullopt;
    // Each side grows on its own and the top left corner stays: 1000 x 300 becomes 1000 x 520. The
    // test below uses the centre of the grown frame, not of the stored one.
    frame->setSize(frame->size().expandedTo(kMinimumSize));
    for (const QRect& screen : screens) {
        if (screen.contains(frame->center())) return frame;
    }
    return std::nullopt;
}

QRect centredFrame(const QSize& size, const QRect& screen) {
    // On a 1920 x 1080 area at 0, 0 a size of 980 x 620 lands at 470, 230.
    return QRect(screen.x() + (screen.width() - size.width()) / 2,
                 screen.y() + (screen.height() - size.height()) / 2, size.width(), size.height());
}

}  // namespace LibraryWindowPlacement
