#pragma once

#include "ClipItemKind.h"
#include "DateFilter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A saved search: the search text with the filters set when it was saved. A plain value;
// equal when all seven fields are equal, identified in lists by `id`.
//
// JSON form (the stored value is an array of these objects):
//   {"id": "<UUID, upper-case, 36 characters>", "name": …, "query": …, "kindRaw": …,
//    "appName": …, "dateRaw": …, "historyOnly": true|false}
// Absent optionals are left out when writing; when reading they may be missing or null, the
// id may be in either case, and a missing required key or a wrong type rejects the array.
struct SmartCollection {
    QUuid id = QUuid::createUuid();
    QString name;
    QString query;
    // Raw value of the ClipItemKind filter.
    std::optional<QString> kindRaw;
    std::optional<QString> appName;
    // Raw value of the DateFilter; may be a value no DateFilter has (then no date filter).
    std::optional<QString> dateRaw;
    bool historyOnly = false;

    bool operator==(const SmartCollection&) const = default;

    // The proposed name: the non-empty search text, the kind's label, the application name
    // (also when empty) and the date filter's label, joined by " · "; "Neue Sammlung"
    // (localized) when there is none of them.
    static QString suggestedName(const QString& query, std::optional<ClipItemKind> kind,
                                 const std::optional<QString>& appName,
                                 std::optional<DateFilter> dateFilter);

    // Compact JSON array. None only when the encoder refuses the value.
    static std::optional<QByteArray> encodeList(const QList<SmartCollection>& collections);
    // None when `data` is not a JSON array of valid collection objects.
    static std::optional<QList<SmartCollection>> decodeList(const QByteArray& data);
};
