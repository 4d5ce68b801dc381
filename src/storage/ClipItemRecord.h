#pragma once

#include "RecordCodec.h"
#include "Row.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// A row of table clipItem. The seven "enc" columns hold sealed boxes (or NULL); everything
// else is plain so that SQL can filter and order by it. Mapping to and from ClipItem, with
// sealing and opening, belongs to the clip store.
struct ClipItemRecord {
    static inline const QString kTableName = QStringLiteral("clipItem");

    // Column names, for queries of the stores.
    struct Columns {
        static inline const QString id = QStringLiteral("id");
        static inline const QString kind = QStringLiteral("kind");
        static inline const QString encPlainText = QStringLiteral("encPlainText");
        static inline const QString encRtfData = QStringLiteral("encRtfData");
        static inline const QString encImageData = QStringLiteral("encImageData");
        static inline const QString encThumbnail = QStringLiteral("encThumbnail");
        static inline const QString encOcrText = QStringLiteral("encOcrText");
        static inline const QString encTitle = QStringLiteral("encTitle");
        static inline const QString encFileURLs = QStringLiteral("encFileURLs");
        static inline const QString sourceAppBundleID = QStringLiteral("sourceAppBundleID");
        static inline const QString sourceAppName = QStringLiteral("sourceAppName");
        static inline const QString createdAt = QStringLiteral("createdAt");
        static inline const QString isPinned = QStringLiteral("isPinned");
        static inline const QString contentHash = QStringLiteral("contentHash");
        static inline const QString byteSize = QStringLiteral("byteSize");
        static inline const QString expiresAt = QStringLiteral("expiresAt");
        static inline const QString normalizedHash = QStringLiteral("normalizedHash");
    };

    std::optional<qint64> id;  // none until inserted
    QString kind;              // raw value of ClipItemKind, kept as stored
    std::optional<QByteArray> encPlainText;
    std::optional<QByteArray> encRtfData;
    std::optional<QByteArray> encImageData;
    std::optional<QByteArray> encThumbnail;
    std::optional<QByteArray> encOcrText;
    std::optional<QByteArray> encTitle;
    std::optional<QByteArray> encFileURLs;
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> sourceAppName;
    QDateTime createdAt;  // stored as UTC text
    bool isPinned = false;
    QString contentHash;
    qint64 byteSize = 0;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> normalizedHash;

    // All columns by name; "id" only when the record has one.
    ColumnValues encode() const;
    // Reads the columns by name. The required ones (id, kind, createdAt, isPinned, contentHash,
    // byteSize) must be present and typed right, else DatabaseError; an optional column left
    // out of the query (a list that skips encImageData) reads as none.
    static ClipItemRecord decode(const Row& row);

    bool operator==(const ClipItemRecord& other) const = default;
};
