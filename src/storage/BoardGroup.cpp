/*
 * Converts a board group to column values and back, using the same four column names both ways.
 */
#include "BoardGroup.h"

ColumnValues BoardGroup::encode() const {
    ColumnValues values;
    values.reserve(4);
    // A group not stored yet yields three values, without an id.
    if (id) values.emplace_back(Columns::id, *id);
    values.emplace_back(Columns::name, name);
    values.emplace_back(Columns::sortOrder, sortOrder);
    values.emplace_back(Columns::isCollapsed, isCollapsed);
    return values;
}

BoardGroup BoardGroup::decode(const Row& row) {
    BoardGroup group;
    group.id = row.optionalInt64(Columns::id);
    group.name = row.text(Columns::name);
    group.sortOrder = row.int64(Columns::sortOrder);
    group.isCollapsed = row.boolean(Columns::isCollapsed);
    return group;
}
