/*
 * Parses JSON text into a tree that keeps the order of object members, then serialises it again
 * through Writer, which appends to one string buffer. Both public functions first run
 * withinNestingLimit over the raw bytes, because Writer recurses once per container level and
 * relies on that bound. After that, isValid only asks the parser for a verdict, while reformat
 * builds the tree, writes it and converts the UTF-8 result to a QString. A Writer holds the text
 * of one document, so each call makes its own and empties it with take() at the end.
 */
#include "JsonFormatter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Deepest bracket nesting outside strings; stops counting past the limit.
bool withinNestingLimit(const QByteArray& utf8) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // Going byte by byte is enough: in UTF-8 every byte of a multi-byte character is 0x80 or
    // above, so none can look like a quote, backslash or bracket.
    for (const char c : utf8) {
        if (inString) {
            // The byte after a backslash is skipped whatever it is, so in "a\"[" the escaped quote
            // does not end the string and the bracket is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 512, the 512th open bracket still passes and the 513th ends the
            // scan.
            if (++depth > JsonFormatter::kMaxNesting) return false;
        } else if (c == ']' || c == '}') {
            // Stray closers can take the depth below zero. The scan judges depth only and leaves
            // unbalanced text to the parser, which rejects it.
            --depth;
        }
    }
    return true;
}

class Writer {
public:
    explicit Writer(JsonWritingOptions options) : m_options(options) {}

    void write(const Json& value, int depth) {
        switch (value.type()) {
        case Json::value_t::object:
            writeObject(value, depth);
            break;
        case Json::value_t::array:
            writeArray(value, depth);
            break;
        case Json::value_t::string:
            writeString(value.get_ref<const std::string&>());
            break;
        default:
            // null, booleans and numbers: the library's text is exact for integers and the
            // shortest round-trip form for doubles.
            m_out += value.dump();
            break;
        }
    }

    std::string take() { return std::move(m_out); }

private:
    // Does nothing in compact mode, so callers need no branch of their own. At depth 2 it writes a
    // line feed and four spaces.
    void newline(int depth) {
        if (!m_options.prettyPrinted) return;
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void writeObject(const Json& object, int depth) {
        if (object.empty()) {
            m_out += "{}";
            return;
        }
        // Iterators are collected and sorted rather than members, so the const tree stays as
        // parsed and no value is copied.
        std::vector<Json::const_iterator> members;
        members.reserve(object.size());
        for (auto it = object.cbegin(); it != object.cend(); ++it) members.push_back(it);
        if (m_options.sortedKeys) {
            // Byte order of UTF-8 is code-point order.
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.key() < b.key(); });
        }
        m_out += '{';
        bool first = true;
        for (const auto& member : members) {
            if (!first) m_out += ',';
            first = false;
            newline(depth + 1);
            writeString(member.key());
            m_out += m_options.prettyPrinted ? " : " : ":";
            write(member.value(), depth + 1);
        }
        // Back at the container's own depth, so the closing brace lines up with the line that
        // opened it, while members stand one level deeper.
        newline(depth);
        m_out += '}';
    }

    void writeArray(const Json& array, int depth) {
        if (array.empty()) {
            m_out += "[]";
            return;
        }
        m_out += '[';
        bool first = true;
        for (const Json& element : array) {
            if (!first) m_out += ',';
            first = false;
            newline(depth + 1);
            write(element, depth + 1);
        }
        newline(depth);
        m_out += ']';
    }

    void writeString(const std::string& text) {
        static constexpr char kHex[] = "0123456789abcdef";
        m_out += '"';
        for (const char c : text) {
            // Plain char may be signed. Without the cast, bytes from 0x80 up would be negative,
            // pass the test below 0x20 and be escaped as control characters.
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\b': m_out += "\\b"; break;
            case '\f': m_out += "\\f"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            case '/':
                m_out += m_options.escapesSlashes ? "\\/" : "/";
                break;
            default:
                if (byte < 0x20) {
                    m_out += "\\u00";
                    m_out += kHex[byte >> 4];
                    m_out += kHex[byte & 0xF];
                } else {
                    m_out += c;
                }
            }
        }
        m_out += '"';
    }

    JsonWritingOptions m_options;
    std::string m_out;
};

}  // namespace

bool JsonFormatter::isValid(const QByteArray& utf8) {
    return withinNestingLimit(utf8) && Json::accept(utf8.cbegin(), utf8.cend());
}

std::optional<QString> JsonFormatter::reformat(const QByteArray& utf8, JsonWritingOptions options) {
    if (!withinNestingLimit(utf8)) return std::nullopt;
    // With exceptions off, a syntax error comes back as a discarded value, which must be tested
    // before the value is used.
    const Json value = Json::parse(utf8.cbegin(), utf8.cend(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !(value.is_object() || value.is_array())) return std::nullopt;
    Writer writer(options);
    writer.write(value, 0);
    const std::string text = writer.take();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
