/*
 * Converts an item row to column values and back, leaving the columns not named here to
 * ItemContentColumns in both directions.
 */
#include "BoardItemRecord.h"

#include "ItemContentColumns.h"

ColumnValues BoardItemRecord::encode() const {
    ColumnValues values;
    values.reserve(17);
    if (id) values.emplace_back(Columns::id, *id);
    values.emplace_back(Columns::boardId, boardId);
    // Works on the list under construction, so what it adds lands between boardId and createdAt.
    ItemContentColumns::encode(*this, values);
    values.emplace_back(Columns::createdAt, createdAt);
    values.emplace_back(Columns::lastUsedAt, lastUsedAt);
    values.emplace_back(Columns::sortOrder, sortOrder);
    return values;
}

BoardItemRecord BoardItemRecord::decode(const Row& row) {
    BoardItemRecord record;
    record.id = row.optionalInt64(Columns::id);
    record.boardId = row.int64(Columns::boardId);
    ItemContentColumns::decode(row, record);
    record.createdAt = row.dateTime(Columns::createdAt);
    // NULL is valid here and reads as never used, whereas createdAt is required.
    record.lastUsedAt = ItemContentColumns::optionalDateTime(row, Columns::lastUsedAt);
    record.sortOrder = row.int64(Columns::sortOrder);
    return record;
}
