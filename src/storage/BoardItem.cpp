/*
 * Picks a title for display from three sources, tried in a fixed order.
 */
#include "BoardItem.h"

QString BoardItem::displayTitle() const {
    if (title && !title->isEmpty()) return *title;
    const QString contentTitle = content.displayTitle();
    if (!contentTitle.isEmpty()) return contentTitle;
    return ClipItemKinds::label(content.kind);
}
