#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How JSON is written back. The two sets the program uses are format() and minify().
struct JsonWritingOptions {
    // One member or element a line, indented by two spaces, " : " between key and value.
    // Empty containers stay "{}" and "[]".
    bool prettyPrinted = false;
    // Object keys in Unicode code-point order; otherwise in the order they were read (a key
    // read twice keeps its first place and its last value).
    bool sortedKeys = false;
    // "/" written as "\/".
    bool escapesSlashes = true;

    // Pretty printed, sorted keys, slashes not escaped.
    static constexpr JsonWritingOptions format() { return {true, true, false}; }
    // Slashes not escaped only: one line without spaces.
    static constexpr JsonWritingOptions minify() { return {false, false, false}; }
};

// Reads JSON (RFC 8259, UTF-8, no comments) and writes it back. Integers keep all 64 bits;
// other numbers are written in their shortest round-trip form. Strings are written as UTF-8
// with only '"', '\', the control characters and (optionally) "/" escaped. Nesting deeper than
// kMaxNesting is refused so that no input can exhaust the stack. Callable from any thread.
class JsonFormatter {
public:
    static constexpr int kMaxNesting = 512;

    // True when `utf8` is one JSON value of any kind (scalars included) within the nesting limit.
    static bool isValid(const QByteArray& utf8);

    // `utf8` parsed as a JSON object or array (no scalar at the top) and written with
    // `options`; none when it does not parse or is nested too deeply.
    static std::optional<QString> reformat(const QByteArray& utf8, JsonWritingOptions options);
};
