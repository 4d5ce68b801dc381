#pragma once

#include "RecordCodec.h"
#include "Row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A named, coloured collection of saved snippets; also the row of table board. A plain value;
// equality compares all eight fields, identity (for lists and selection) is `id`.
struct Board {
    static inline const QString kTableName = QStringLiteral("board");

    // Column names, for queries of the board store.
    struct Columns {
        static inline const QString id = QStringLiteral("id");
        static inline const QString name = QStringLiteral("name");
        static inline const QString colorHex = QStringLiteral("colorHex");
        static inline const QString symbolName = QStringLiteral("symbolName");
        static inline const QString sortOrder = QStringLiteral("sortOrder");
        static inline const QString createdAt = QStringLiteral("createdAt");
        static inline const QString isProtected = QStringLiteral("isProtected");
        static inline const QString groupId = QStringLiteral("groupId");
    };

    std::optional<qint64> id;              // none until stored
    QString name;
    QString colorHex;                      // e.g. "#EF5350"; stored unchecked
    std::optional<QString> symbolName;     // none = no symbol
    qint64 sortOrder = 0;                  // ascending; spaced 1024 apart by the store
    QDateTime createdAt;                   // UTC
    bool isProtected = false;              // items shown only after owner authentication
    std::optional<qint64> groupId;         // none = not in a group

    // All columns by name; "id" only when the board has one.
    ColumnValues encode() const;
    // Throws DatabaseError for a missing or mistyped required column.
    static Board decode(const Row& row);

    // The boards to show for a work context, in their given order: all of them without a
    // context, else those of that group plus every ungrouped board.
    static QList<Board> inContext(const QList<Board>& boards, std::optional<qint64> groupId);

    bool operator==(const Board& other) const = default;
};
