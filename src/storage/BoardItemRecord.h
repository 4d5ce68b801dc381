#pragma once

#include "RecordCodec.h"
#include "Row.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// A row of table boardItem. The seven "enc" columns hold sealed boxes (or NULL); the rest is
// plain. Mapping to and from BoardItem, with sealing and opening, belongs to the board store.
// Undo entries keep records as stored, so restoring one needs no key.
struct BoardItemRecord {
    static inline const QString kTableName = QStringLiteral("boardItem");

    struct Columns {
        static inline const QString id = QStringLiteral("id");
        static inline const QString boardId = QStringLiteral("boardId");
        static inline const QString kind = QStringLiteral("kind");
        static inline const QString encTitle = QStringLiteral("encTitle");
        static inline const QString encPlainText = QStringLiteral("encPlainText");
        static inline const QString encRtfData = QStringLiteral("encRtfData");
        static inline const QString encImageData = QStringLiteral("encImageData");
        static inline const QString encThumbnail = QStringLiteral("encThumbnail");
        static inline const QString encOcrText = QStringLiteral("encOcrText");
        static inline const QString encFileURLs = QStringLiteral("encFileURLs");
        static inline const QString sourceAppBundleID = QStringLiteral("sourceAppBundleID");
        static inline const QString sourceAppName = QStringLiteral("sourceAppName");
        static inline const QString createdAt = QStringLiteral("createdAt");
        static inline const QString lastUsedAt = QStringLiteral("lastUsedAt");
        static inline const QString sortOrder = QStringLiteral("sortOrder");
        static inline const QString contentHash = QStringLiteral("contentHash");
        static inline const QString byteSize = QStringLiteral("byteSize");
    };

    std::optional<qint64> id;  // none until inserted
    qint64 boardId = 0;
    QString kind;              // raw value of ClipItemKind, kept as stored
    std::optional<QByteArray> encTitle;
    std::optional<QByteArray> encPlainText;
    std::optional<QByteArray> encRtfData;
    std::optional<QByteArray> encImageData;  // none in list reads, which skip the image
    std::optional<QByteArray> encThumbnail;
    std::optional<QByteArray> encOcrText;
    std::optional<QByteArray> encFileURLs;
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> sourceAppName;
    QDateTime createdAt;  // when the item was added to its board; UTC
    std::optional<QDateTime> lastUsedAt;
    qint64 sortOrder = 0;
    QString contentHash;
    qint64 byteSize = 0;

    // All columns by name; "id" only when the record has one.
    ColumnValues encode() const;
    // Required columns (boardId, kind, createdAt, sortOrder, contentHash, byteSize) must be
    // present and typed right, else DatabaseError; an optional column left out of the query
    // reads as none.
    static BoardItemRecord decode(const Row& row);

    bool operator==(const BoardItemRecord& other) const = default;
};
