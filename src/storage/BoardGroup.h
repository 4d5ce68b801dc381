#pragma once

#include "RecordCodec.h"
#include "Row.h"

#include <QString>
#include <optional>

// A group of boards, also used as a work context; the row of table boardGroup. A plain value;
// equality compares all four fields, identity is `id`.
struct BoardGroup {
    static inline const QString kTableName = QStringLiteral("boardGroup");

    struct Columns {
        static inline const QString id = QStringLiteral("id");
        static inline const QString name = QStringLiteral("name");
        static inline const QString sortOrder = QStringLiteral("sortOrder");
        static inline const QString isCollapsed = QStringLiteral("isCollapsed");
    };

    std::optional<qint64> id;  // none until stored
    QString name;
    qint64 sortOrder = 0;      // ascending; spaced 1024 apart by the store
    bool isCollapsed = false;  // shown folded in the lists of boards

    ColumnValues encode() const;
    static BoardGroup decode(const Row& row);

    bool operator==(const BoardGroup& other) const = default;
};
