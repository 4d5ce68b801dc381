#include "ClipItemRecord.h"

ColumnValues ClipItemRecord::encode() const {
    ColumnValues values;
    values.reserve(17);
    if (id) values.emplace_back(Columns::id, *id);
    values.emplace_back(Columns::kind, kind);
    values.emplace_back(Columns::encPlainText, encPlainText);
    values.emplace_back(Columns::encRtfData, encRtfData);
    values.emplace_back(Columns::encImageData, encImageData);
    values.emplace_back(Columns::encThumbnail, encThumbnail);
    values.emplace_back(Columns::encOcrText, encOcrText);
    values.emplace_back(Columns::encTitle, encTitle);
    values.emplace_back(Columns::encFileURLs, encFileURLs);
    values.emplace_back(Columns::sourceAppBundleID, sourceAppBundleID);
    values.emplace_back(Columns::sourceAppName, sourceAppName);
    values.emplace_back(Columns::createdAt, createdAt);
    values.emplace_back(Columns::isPinned, isPinned);
    values.emplace_back(Columns::contentHash, contentHash);
    values.emplace_back(Columns::byteSize, byteSize);
    values.emplace_back(Columns::expiresAt, expiresAt);
    values.emplace_back(Columns::normalizedHash, normalizedHash);
    return values;
}

namespace {

// Optional columns may be left out of a query (lists skip the image); they then read as none.
std::optional<QByteArray> optionalBlob(const Row& row, const QString& column) {
    return row.hasColumn(column) ? row.optionalBlob(column) : std::nullopt;
}
std::optional<QString> optionalText(const Row& row, const QString& column) {
    return row.hasColumn(column) ? row.optionalText(column) : std::nullopt;
}

}  // namespace

ClipItemRecord ClipItemRecord::decode(const Row& row) {
    ClipItemRecord record;
    record.id = row.optionalInt64(Columns::id);
    record.kind = row.text(Columns::kind);
    record.encPlainText = optionalBlob(row, Columns::encPlainText);
    record.encRtfData = optionalBlob(row, Columns::encRtfData);
    record.encImageData = optionalBlob(row, Columns::encImageData);
    record.encThumbnail = optionalBlob(row, Columns::encThumbnail);
    record.encOcrText = optionalBlob(row, Columns::encOcrText);
    record.encTitle = optionalBlob(row, Columns::encTitle);
    record.encFileURLs = optionalBlob(row, Columns::encFileURLs);
    record.sourceAppBundleID = optionalText(row, Columns::sourceAppBundleID);
    record.sourceAppName = optionalText(row, Columns::sourceAppName);
    record.createdAt = row.dateTime(Columns::createdAt);
    record.isPinned = row.boolean(Columns::isPinned);
    record.contentHash = row.text(Columns::contentHash);
    record.byteSize = row.int64(Columns::byteSize);
    record.expiresAt = row.hasColumn(Columns::expiresAt)
                           ? row.optionalDateTime(Columns::expiresAt)
                           : std::nullopt;
    record.normalizedHash = optionalText(row, Columns::normalizedHash);
    return record;
}
