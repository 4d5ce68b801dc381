#pragma once

#include <QByteArray>
#include <QStringList>

// A whole file list in the form the store keeps it (FileListJson), opened but not made into
// paths: a select-all of 100,000 files is some 5 MB here and several times that as strings,
// and a paste needs its paths only when a program asks for them. A plain value; copies share
// the bytes.
class StoredFileList {
public:
    explicit StoredFileList(QByteArray json) : m_json(std::move(json)) {}

    // The paths, in order, as a whole read of the clip gives them. Throws DatabaseError
    // (SQLITE_CORRUPT) when the bytes are not a stored file list.
    QStringList paths() const;

    bool operator==(const StoredFileList& other) const = default;

private:
    QByteArray m_json;
};
