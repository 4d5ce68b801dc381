#pragma once

#include <QByteArray>
#include <QStringList>

// The stored form of a file list inside a sealed "enc" column: a compact JSON array of path
// strings, each "/" written as "\/" like the platform encoder the format comes from.
namespace FileListJson {

QByteArray encode(const QStringList& paths);
// Accepts "/" escaped or not. Throws DatabaseError (SQLITE_CORRUPT) for anything but an array
// of strings.
QStringList decode(const QByteArray& json);

// The first `limit` paths of a stored list and how many it holds in all, without making a
// string of the others. Throws like decode().
struct Head {
    QStringList paths;
    qsizetype count = 0;
};
Head decodeHead(const QByteArray& json, qsizetype limit);

}  // namespace FileListJson
