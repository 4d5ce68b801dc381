#pragma once

#include "RecordCodec.h"
#include "Row.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The columns that tables clipItem and boardItem share to hold one item's content: its kind, the
// seven sealed "enc" columns, the source application, contentHash and byteSize. Both record types
// give these members and columns the same names, so this one mapping serves both and a content
// column cannot be read one way for clips and another way for board items. Each record encodes
// and decodes its own columns (id, times, pinning, board and order) around it.
class ItemContentColumns {
public:
    // Appends the shared columns to `values`. Column order carries no meaning: statements name
    // every column.
    template <typename Record>
    static void encode(const Record& record, ColumnValues& values) {
        using C = typename Record::Columns;
        values.emplace_back(C::kind, record.kind);
        values.emplace_back(C::encTitle, record.encTitle);
        values.emplace_back(C::encPlainText, record.encPlainText);
        values.emplace_back(C::encRtfData, record.encRtfData);
        values.emplace_back(C::encImageData, record.encImageData);
        values.emplace_back(C::encThumbnail, record.encThumbnail);
        values.emplace_back(C::encOcrText, record.encOcrText);
        values.emplace_back(C::encFileURLs, record.encFileURLs);
        values.emplace_back(C::sourceAppBundleID, record.sourceAppBundleID);
        values.emplace_back(C::sourceAppName, record.sourceAppName);
        values.emplace_back(C::contentHash, record.contentHash);
        values.emplace_back(C::byteSize, record.byteSize);
    }

    // Reads the shared columns into `record`. kind, contentHash and byteSize are required (a
    // missing or mistyped one throws DatabaseError); the others read as none when NULL or left
    // out of the query.
    template <typename Record>
    static void decode(const Row& row, Record& record) {
        using C = typename Record::Columns;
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
        record.contentHash = row.text(C::contentHash);
        record.byteSize = row.int64(C::byteSize);
    }

    // An optional column may be left out of a query (lists skip the image); it then reads as
    // none, as does NULL.
    static std::optional<QByteArray> optionalBlob(const Row& row, const QString& column) {
        return row.hasColumn(column) ? row.optionalBlob(column) : std::nullopt;
    }
    static std::optional<QString> optionalText(const Row& row, const QString& column) {
        return row.hasColumn(column) ? row.optionalText(column) : std::nullopt;
    }
    static std::optional<QDateTime> optionalDateTime(const Row& row, const QString& column) {
        return row.hasColumn(column) ? row.optionalDateTime(column) : std::nullopt;
    }
};
