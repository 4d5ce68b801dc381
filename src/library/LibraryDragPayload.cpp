/*
 * Turns board ids, clip indexes and item ids into drag strings, reads them back, and works out the
 * board order after a drop. The prefix readers check for their prefix and hand the rest to one
 * strict number parser, which the item list uses line by line. Nothing here keeps state, and
 * unreadable input gives none or is left out.
 */
#include "LibraryDragPayload.h"

#include <limits>

QString LibraryDragPayload::forBoard(std::optional<qint64> boardID) {
    // A board without id is written as "libboard:-1", which boardID() reads back as the number -1,
    // not as none; callers have to tell that value apart.
    return kBoardPrefix + QString::number(boardID.value_or(-1));
}

QString LibraryDragPayload::forTitledClip(int index) {
    return kTitledClipPrefix + QString::number(index);
}

QString LibraryDragPayload::forBoardItems(const QList<qint64>& itemIDs) {
    QStringList parts;
    parts.reserve(itemIDs.size());
    for (const qint64 id : itemIDs) parts.append(QString::number(id));
    return parts.join(QLatin1Char('\n'));
}

bool LibraryDragPayload::isBoard(const QString& payload) {
    return payload.startsWith(kBoardPrefix, Qt::CaseSensitive);
}

bool LibraryDragPayload::isTitledClip(const QString& payload) {
    return payload.startsWith(kTitledClipPrefix, Qt::CaseSensitive);
}

std::optional<qint64> LibraryDragPayload::boardID(const QString& payload) {
    if (!isBoard(payload)) return std::nullopt;
    // "libboard:42" loses its nine prefix characters and leaves "42"; "libboard:" alone leaves an
    // empty text, which readNumber() refuses.
    return readNumber(QStringView(payload).mid(kBoardPrefix.size()));
}

std::optional<qint64> LibraryDragPayload::titledClipIndex(const QString& payload) {
    if (!isTitledClip(payload)) return std::nullopt;
    return readNumber(QStringView(payload).mid(kTitledClipPrefix.size()));
}

QList<qint64> LibraryDragPayload::boardItemIDs(const QString& payload) {
    QList<qint64> ids;
    // "7\n\nx\n-3" gives 7 and -3. A board payload gives an empty list, because its prefix is not
    // a number.
    for (const QStringView line : QStringView(payload).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> id = readNumber(line)) ids.append(*id);
    }
    return ids;
}

QList<qint64> LibraryDragPayload::boardIDs(const QStringList& payloads) {
    QList<qint64> ids;
    for (const QString& payload : payloads) {
        if (const std::optional<qint64> id = boardID(payload)) ids.append(*id);
    }
    return ids;
}

std::optional<qint64> LibraryDragPayload::readNumber(QStringView text) {
    // QString's own conversion accepts blanks around the digits; a payload must not.
    if (text.isEmpty()) return std::nullopt;
    qsizetype start = 0;
    // A sign is skipped only in first place, so "+5" passes, while "-" alone and "5-" are refused.
    if (text.front() == u'+' || text.front() == u'-') start = 1;
    if (start == text.size()) return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;  // beyond 64 bits
    return value;
}

std::optional<QList<qint64>> LibraryDragPayload::reorderedBoardIDs(const QList<qint64>& current,
                                                                   const QList<qint64>& dropped,
                                                                   qint64 target) {
    if (dropped.contains(target)) return std::nullopt;
    QList<qint64> order;
    order.reserve(current.size());
    for (const qint64 id : current) {
        if (!dropped.contains(id)) order.append(id);
    }
    // The position is looked up after the dropped ids are gone, so it needs no correction for
    // boards that stood before the target. With current 1, 2, 3, 4, dropped 4, 1 and target 3,
    // what is left is 2, 3, the position is 1 and the result is 2, 4, 1, 3.
    const qsizetype at = order.indexOf(target);
    if (at < 0) return std::nullopt;
    // A board dropped twice in one drag lands once.
    QList<qint64> inserted;
    for (const qint64 id : dropped) {
        if (!inserted.contains(id)) inserted.append(id);
    }
    // Adding i keeps the dropped order; inserting each at the same position would reverse it.
    for (qsizetype i = 0; i < inserted.size(); ++i) order.insert(at + i, inserted.at(i));
    return order;
}
