#pragma once

#include "RecordCodec.h"
#include "Row.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// The eight colours a new board is given, in the order the board editor offers them: a board
// made by the program takes kBoardPalette[number of existing boards % 8].
inline constexpr std::array<QLatin1StringView, 8> kBoardPalette = {
    QLatin1StringView("#EF5350"), QLatin1StringView("#FF9800"), QLatin1StringView("#FDD835"),
    QLatin1StringView("#66BB6A"), QLatin1StringView("#26C6DA"), QLatin1StringView("#42A5F5"),
    QLatin1StringView("#AB47BC"), QLatin1StringView("#8D6E63")};

// The colour of a new board when `existingBoards` boards exist (all of them, whatever group).
inline QString boardPaletteColor(qsizetype existingBoards) {
    const qsizetype count = existingBoards < 0 ? 0 : existingBoards;
    return QString(kBoardPalette[static_cast<std::size_t>(count) % kBoardPalette.size()]);
}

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
