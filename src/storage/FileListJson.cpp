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

namespace {

// Takes the strings of a top-level array as the parser reads them, without building a document:
// a select-all of 100,000 files is a list of 5 MB, read again on every listing of its clip.
class PathCollector : public nlohmann::json::json_sax_t {
public:
    QStringList paths;
    bool isArrayOfStrings = true;

    bool null() override { return refuse(); }
    bool boolean(bool) override { return refuse(); }
    bool number_integer(number_integer_t) override { return refuse(); }
    bool number_unsigned(number_unsigned_t) override { return refuse(); }
    bool number_float(number_float_t, const string_t&) override { return refuse(); }
    bool binary(binary_t&) override { return refuse(); }
    bool start_object(std::size_t) override { return refuse(); }
    bool key(string_t&) override { return refuse(); }
    bool end_object() override { return refuse(); }
    bool string(string_t& value) override {
        if (m_depth != 1) return refuse();
        paths.append(QString::fromUtf8(value.data(), qsizetype(value.size())));
        return true;
    }
    bool start_array(std::size_t) override {
        if (m_depth != 0) return refuse();
        ++m_depth;
        return true;
    }
    bool end_array() override {
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return refuse();
    }

private:
    bool refuse() {
        isArrayOfStrings = false;
        return false;
    }

    int m_depth = 0;
};

}  // namespace

QStringList decode(const QByteArray& json) {
    PathCollector collector;
    const bool read = nlohmann::json::sax_parse(json.begin(), json.end(), &collector);
    if (!read || !collector.isArrayOfStrings) {
        throw DatabaseError(SQLITE_CORRUPT,
                            QStringLiteral("file list is not a JSON array of strings"));
    }
    return std::move(collector.paths);
}

}  // namespace FileListJson
