/*
 * Turns a clipItem record into named column values and back, leaving the content columns to
 * ItemContentColumns; a column handled here has to be added to both directions.
 */
#include "ClipItemRecord.h"

#include "ItemContentColumns.h"

ColumnValues ClipItemRecord::encode() const {
    ColumnValues values;
    // Room for all 17 columns, id included.
    values.reserve(17);
    // An unsaved record omits the column altogether instead of giving it a NULL.
    if (id) values.emplace_back(Columns::id, *id);
    ItemContentColumns::encode(*this, values);
    values.emplace_back(Columns::createdAt, createdAt);
    values.emplace_back(Columns::isPinned, isPinned);
    values.emplace_back(Columns::expiresAt, expiresAt);
    values.emplace_back(Columns::normalizedHash, normalizedHash);
    return values;
}

ClipItemRecord ClipItemRecord::decode(const Row& row) {
    ClipItemRecord record;
    record.id = row.optionalInt64(Columns::id);
    ItemContentColumns::decode(row, record);
    record.createdAt = row.dateTime(Columns::createdAt);
    record.isPinned = row.boolean(Columns::isPinned);
    record.expiresAt = ItemContentColumns::optionalDateTime(row, Columns::expiresAt);
    record.normalizedHash = ItemContentColumns::optionalText(row, Columns::normalizedHash);
    return record;
}
