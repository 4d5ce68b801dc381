#include "FileListJson.h"

#include "DatabaseError.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <nlohmann/json.hpp>
#include <bit>
#include <limits>
#include <optional>
#include <sqlite3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    explicit PathCollector(qsizetype limit) : m_limit(limit) {}

    QStringList paths;
    qsizetype count = 0;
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
        if (count++ < m_limit) paths.append(QString::fromUtf8(value.data(), qsizetype(value.size())));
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

    qsizetype m_limit = 0;
    int m_depth = 0;
};

}  // namespace

namespace {

bool isWrittenEscape(char c) { return c == '/' || c == '\\' || c == '"'; }

// From just past the opening quote of a string in the written form: just past its closing
// quote; null when the string holds a control byte or an escape but "\/", "\\" and "\"", or
// has no end. Sixteen bytes at a time where the processor has vector instructions: a path is
// mostly bytes that need no look, with an escaped "/" every few of them.
const char* skipWrittenString(const char* p, const char* const end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    const auto mask = [](__m128i bytes) {
        return static_cast<unsigned>(_mm_movemask_epi8(bytes));
    };
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned quotes = mask(_mm_cmpeq_epi8(block, quote));
        const unsigned backslashes = mask(_mm_cmpeq_epi8(block, backslash));
        const unsigned controls =
            mask(_mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block));
        // The common block: no control byte, no two backslashes side by side and none last, so
        // each backslash escapes the byte after it in the block and the escaped bytes, the
        // closing quote and what lies before it are known at once.
        if (controls == 0 && (backslashes & (backslashes >> 1)) == 0 &&
            (backslashes & 0x8000u) == 0) {
            const unsigned escaped = backslashes << 1;
            const unsigned closing = quotes & ~escaped;
            const unsigned inString = closing != 0 ? (closing & (0u - closing)) - 1 : 0xFFFFu;
            const unsigned slashes = mask(_mm_cmpeq_epi8(block, slash));
            if ((escaped & inString & ~(slashes | quotes)) != 0) return nullptr;
            if (closing != 0) return p + std::countr_zero(closing) + 1;
            p += 16;
            continue;
        }
        unsigned marks = quotes | backslashes | controls;
        qsizetype next = 16;  // where the next block begins
        while (marks != 0) {
            const int at = std::countr_zero(marks);
            const char c = p[at];
            if (c == '"') return p + at + 1;
            if (c != '\\' || p + at + 1 == end || !isWrittenEscape(p[at + 1])) return nullptr;
            // The escaped byte is no mark of its own, in this block or as the next one's first.
            marks &= ~((2u << (at + 1)) - 1);
            if (at + 2 > next) next = at + 2;
        }
        p += next;
    }
#endif
    for (;;) {
        if (p == end) return nullptr;
        const char c = *p++;
        if (c == '"') return p;
        if (static_cast<unsigned char>(c) < 0x20) return nullptr;
        if (c == '\\') {
            if (p == end || !isWrittenEscape(*p)) return nullptr;
            ++p;
        }
    }
}

// The form encode() writes: '[', strings joined by ',', ']', no white space,
// no escape but "\/", "\\" and "\"", valid UTF-8. None for anything else, which the parser
// reads or refuses.
// Paths past the first `limit` are only checked and counted.
std::optional<Head> decodeAsWritten(const QByteArray& json, qsizetype limit) {
    const char* p = json.constData();
    const char* const end = p + json.size();
    if (p == end || *p++ != '[') return std::nullopt;
    Head head;
    QStringList& paths = head.paths;
    if (p != end && *p == ']') return p + 1 == end ? std::optional(head) : std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QByteArray path;
    // Past the limit the strings are only walked; their UTF-8 is checked once, over the rest of
    // the list (a broken sequence cannot take in a quote or a comma, which are ASCII).
    const char* counted = nullptr;
    for (;;) {
        if (p == end || *p++ != '"') return std::nullopt;
        if (head.count >= limit) {
            if (!counted) counted = p;
            p = skipWrittenString(p, end);
            if (!p) return std::nullopt;
            ++head.count;
            if (p == end) return std::nullopt;
            const char next = *p++;
            if (next == ']') {
                if (p != end || !QByteArrayView(counted, p - counted).isValidUtf8())
                    return std::nullopt;
                return std::optional(std::move(head));
            }
            if (next != ',') return std::nullopt;
            continue;
        }
        path.clear();
        // Bytes are taken a run at a time, up to the next quote or escape.
        const char* run = p;
        for (;;) {
            if (p == end) return std::nullopt;
            const char c = *p;
            if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) {
                ++p;
                continue;
            }
            path.append(run, p - run);
            ++p;
            if (c == '"') break;
            if (c != '\\' || p == end || !isWrittenEscape(*p)) return std::nullopt;
            run = p++;  // the escaped byte begins the next run
        }
        ++head.count;
        QString decoded = utf8.decode(path);
        if (utf8.hasError()) return std::nullopt;
        paths.append(std::move(decoded));
        if (p == end) return std::nullopt;
        const char next = *p++;
        if (next == ']') return p == end ? std::optional(std::move(head)) : std::nullopt;
        if (next != ',') return std::nullopt;
    }
}

}  // namespace

Head decodeHead(const QByteArray& json, qsizetype limit) {
    if (std::optional<Head> head = decodeAsWritten(json, limit)) return std::move(*head);
    PathCollector collector(limit);
    const bool read = nlohmann::json::sax_parse(json.begin(), json.end(), &collector);
    if (!read || !collector.isArrayOfStrings) {
        throw DatabaseError(SQLITE_CORRUPT,
                            QStringLiteral("file list is not a JSON array of strings"));
    }
    return {std::move(collector.paths), collector.count};
}

QStringList decode(const QByteArray& json) {
    return decodeHead(json, std::numeric_limits<qsizetype>::max()).paths;
}

}  // namespace FileListJson
