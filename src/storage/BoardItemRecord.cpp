#include "BoardItemRecord.h"

ColumnValues BoardItemRecord::encode() const {
    ColumnValues values;
    values.reserve(17);
    if (id) values.emplace_back(Columns::id, *id);
    values.emplace_back(Columns::boardId, boardId);
    values.emplace_back(Columns::kind, kind);
    values.emplace_back(Columns::encTitle, encTitle);
    values.emplace_back(Columns::encPlainText, encPlainText);
    values.emplace_back(Columns::encRtfData, encRtfData);
    values.emplace_back(Columns::encImageData, encImageData);
    values.emplace_back(Columns::encThumbnail, encThumbnail);
    values.emplace_back(Columns::encOcrText, encOcrText);
    values.emplace_back(Columns::encFileURLs, encFileURLs);
    values.emplace_back(Columns::sourceAppBundleID, sourceAppBundleID);
    values.emplace_back(Columns::sourceAppName, sourceAppName);
    values.emplace_back(Columns::createdAt, createdAt);
    values.emplace_back(Columns::lastUsedAt, lastUsedAt);
    values.emplace_back(Columns::sortOrder, sortOrder);
    values.emplace_back(Columns::contentHash, contentHash);
    values.emplace_back(Columns::byteSize, byteSize);
    return values;
}

namespace {

// Optional columns may be left out of a query; they then read as none.
std::optional<QByteArray> optionalBlob(const Row& row, const QString& column) {
    return row.hasColumn(column) ? row.optionalBlob(column) : std::nullopt;
}
std::optional<QString> optionalText(const Row& row, const QString& column) {
    return row.hasColumn(column) ? row.optionalText(column) : std::nullopt;
}

}  // namespace

BoardItemRecord BoardItemRecord::decode(const Row& row) {
    using C = Columns;
    BoardItemRecord record;
    record.id = row.optionalInt64(C::id);
    record.boardId = row.int64(C::boardId);
    record.kind = row.text(C::kind);
    record.encTitle = optionalBlob(row, C::encTitle);
    record.encPlainText = optionalBlob(row, C::encPlainText);
    record.encRtfData = optionalBlob(row, C::encRtfData);
    record.encImageData = optionalBlob(row, C::encImageData);
    record.encThumbnail = optionalBlob(row, C::encThumbnail);
    record.encOcrText = optionalBlob(row, C::encOcrText);
    record.encFileURLs = optionalBlob(row, C::encFileURLs);
    record.sourceAppBundleID = optionalText(row, C::sourceAppBundleID);
    record.sourceAppName = optionalText(row, C::sourceAppName);
    record.createdAt = row.dateTime(C::createdAt);
    record.lastUsedAt =
        row.hasColumn(C::lastUsedAt) ? row.optionalDateTime(C::lastUsedAt) : std::nullopt;
    record.sortOrder = row.int64(C::sortOrder);
    record.contentHash = row.text(C::contentHash);
    record.byteSize = row.int64(C::byteSize);
    return record;
}
