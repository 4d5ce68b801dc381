#include "FileListJson.h"

#include "DatabaseError.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace FileListJson {

QByteArray encode(const QStringList& paths) {
    nlohmann::json array = nlohmann::json::array();
    for (const QString& path : paths) array.push_back(path.toStdString());
    const std::string compact = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    QByteArray escaped;
    escaped.reserve(qsizetype(compact.size()) + paths.size() * 4);
    // Outside strings the array holds only brackets and commas, so every "/" is in a string.
    for (char c : compact) {
        if (c == '/') escaped.append('\\');
        escaped.append(c);
    }
    return escaped;
}

QStringList decode(const QByteArray& json) {
    const nlohmann::json parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (!parsed.is_array())
        throw DatabaseError(SQLITE_CORRUPT, QStringLiteral("file list is not a JSON array"));
    QStringList paths;
    paths.reserve(qsizetype(parsed.size()));
    for (const auto& element : parsed) {
        if (!element.is_string())
            throw DatabaseError(SQLITE_CORRUPT,
                                QStringLiteral("file list holds a value that is not a string"));
        paths.append(QString::fromStdString(element.get<std::string>()));
    }
    return paths;
}

}  // namespace FileListJson
