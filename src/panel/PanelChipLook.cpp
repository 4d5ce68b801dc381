/*
 * Turns a look into a text key: a fixed word for most kinds, and for boards and collections a
 * prefix plus the id, so chips of the same kind stay distinguishable.
 */
#include "PanelChipLook.h"

QString PanelChipLook::key() const {
    switch (kind) {
    case Kind::context: return QStringLiteral("context");
    case Kind::history: return QStringLiteral("history");
    case Kind::board:
        return QStringLiteral("board:") + QString::number(boardID.value_or(-1));
    case Kind::newBoard: return QStringLiteral("newBoard");
    case Kind::separator: return QStringLiteral("separator");
    case Kind::collection:
        return QStringLiteral("collection:") +
               (collectionID ? collectionID->toString(QUuid::WithoutBraces) : QString());
    }
    return {};
}
