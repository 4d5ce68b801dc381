#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The text payloads of the library's drags, and the pure rules of what a drop of them means.
// Every drag carries plain text strings; a drop target gets the strings of all dragged items
// in drag order and looks only at their text:
//
//   board          "libboard:<id>"      a sidebar board row; -1 for a board without id
//   named clip     "titledclip:<index>" a row of the named clips, index counted from 0
//   board items    "<id>\n<id>\n..."    rows of the item list; no prefix
//
// The prefixes are exact and case-sensitive. The number after a prefix is a signed 64-bit
// decimal with an optional sign and nothing else (no spaces). Any other string dropped on a
// board row (text from another program too) is read as board items: each line that is such a
// number is an item id, every other line is skipped.
class LibraryDragPayload {
public:
    LibraryDragPayload() = delete;

    static inline const QString kBoardPrefix = QStringLiteral("libboard:");
    static inline const QString kTitledClipPrefix = QStringLiteral("titledclip:");

    // --- Writing -------------------------------------------------------------------------
    static QString forBoard(std::optional<qint64> boardID);
    static QString forTitledClip(int index);
    static QString forBoardItems(const QList<qint64>& itemIDs);

    // --- Reading -------------------------------------------------------------------------
    static bool isBoard(const QString& payload);
    static bool isTitledClip(const QString& payload);
    // The number of a board payload; none for another string or an unreadable number.
    static std::optional<qint64> boardID(const QString& payload);
    // The index of a named-clip payload; none for another string or an unreadable number.
    static std::optional<qint64> titledClipIndex(const QString& payload);
    // The item ids of a string read as board items, in order, empty lines and lines that are
    // not numbers skipped.
    static QList<qint64> boardItemIDs(const QString& payload);
    // The numbers of all board payloads among the strings, in order.
    static QList<qint64> boardIDs(const QStringList& payloads);
    // A signed 64-bit decimal with optional sign and no other characters.
    static std::optional<qint64> readNumber(QStringView text);

    // --- Reordering ----------------------------------------------------------------------

    // The whole library's new board order when `dropped` boards land in front of `target`:
    // `current` without the dropped ids, the dropped ids (in dropped order) inserted before
    // the target. None (refused) when the dropped ids hold the target, or the target is not in
    // what is left.
    static std::optional<QList<qint64>> reorderedBoardIDs(const QList<qint64>& current,
                                                          const QList<qint64>& dropped,
                                                          qint64 target);
};
