/*
 * Checks that JSON text is rewritten in compact or indented form, or refused with an empty
 * optional when it is not acceptable. A table runs each input with its options through
 * JsonFormatter::reformat and compares the exact output. Separate tests cover nesting depth and
 * the difference between valid JSON and JSON that gets reformatted.
 */
#include "JsonFormatter.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Turns a refusal into visible text, so that result and expectation are compared as plain strings
// and a failure prints readably.
std::string show(const std::optional<QString>& value) {
    return value ? value->toStdString() : std::string("<none>");
}

struct Case {
    const char* name;
    const char* input;
    // Most rows take a preset; the row with three explicit flags sets the last one, which turns
    // a/b into a\/b.
    JsonWritingOptions options;
    const char* expected;  // nullptr: none
};

// Minifying keeps the order of keys, formatting sorts them. Expected numbers show what must
// survive: 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, and
// 18446744073709551615 is the largest unsigned 64-bit value. Doubles keep their value but not
// their spelling, as 1.5e300 comes back as 1.5e+300.
const Case kCases[] = {
    {"minify_pretty_object", "{\n  \"b\" : 1,\n  \"a\" : [ true, null ]\n}", JsonWritingOptions::minify(),
     R"({"b":1,"a":[true,null]})"},
    {"format_sorts_keys_at_every_level", R"({"b":{"z":1,"y":2},"a":[3,{"d":4,"c":5}]})",
     JsonWritingOptions::format(),
     "{\n  \"a\" : [\n    3,\n    {\n      \"c\" : 5,\n      \"d\" : 4\n    }\n  ],\n"
     "  \"b\" : {\n    \"y\" : 2,\n    \"z\" : 1\n  }\n}"},
    {"slashes_unescaped", R"(["http:\/\/x.example\/a"])", JsonWritingOptions::minify(),
     R"(["http://x.example/a"])"},
    {"slashes_escaped_when_asked", R"(["a/b"])", JsonWritingOptions{false, false, true},
     R"(["a\/b"])"},
    {"big_integers_stay_exact", "[9007199254740993,-9223372036854775808,18446744073709551615]",
     JsonWritingOptions::minify(), "[9007199254740993,-9223372036854775808,18446744073709551615]"},
    {"doubles_round_trip", "[0.1,1.5e300,-2.5]", JsonWritingOptions::minify(), "[0.1,1.5e+300,-2.5]"},
    {"escapes_and_unicode", R"(["q\"b\\n\n\t\u0001\u00e4\ud83d\ude00"])", JsonWritingOptions::minify(),
     "[\"q\\\"b\\\\n\\n\\t\\u0001\xc3\xa4\xf0\x9f\x98\x80\"]"},
    {"empty_containers", R"({"a":{},"b":[]})", JsonWritingOptions::format(),
     "{\n  \"a\" : {},\n  \"b\" : []\n}"},
    {"duplicate_key_keeps_first_place_last_value", R"({"a":1,"b":2,"a":3})", JsonWritingOptions::minify(),
     R"({"a":3,"b":2})"},
    {"keys_in_code_point_order", R"({"b":1,"B":2,"ä":3,"a":4})", JsonWritingOptions::format(),
     "{\n  \"B\" : 2,\n  \"a\" : 4,\n  \"b\" : 1,\n  \"\xc3\xa4\" : 3\n}"},
    {"scalar_at_top_level", "42", JsonWritingOptions::minify(), nullptr},
    {"string_at_top_level", "\"a\"", JsonWritingOptions::minify(), nullptr},
    {"trailing_comma", "[1,]", JsonWritingOptions::minify(), nullptr},
    {"comment", "[1] // note", JsonWritingOptions::minify(), nullptr},
    {"single_quotes", "{'a':1}", JsonWritingOptions::minify(), nullptr},
    {"lone_surrogate_escape", R"(["\ud800"])", JsonWritingOptions::minify(), nullptr},
};

class JsonFormatterTable : public testing::TestWithParam<Case> {};

TEST_P(JsonFormatterTable, Reformats) {
    const Case& c = GetParam();
    const auto result = JsonFormatter::reformat(QByteArray(c.input), c.options);
    EXPECT_EQ(show(result), c.expected ? std::string(c.expected) : std::string("<none>"));
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(JsonFormatter, JsonFormatterTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit itself is still accepted, which pins the boundary from below. The 200000 levels stand
// for input that would exhaust the stack if a parser recursed without a bound; both entry points
// have to refuse it.
TEST(JsonFormatterNesting, DeepNestingIsRefusedNotACrash) {
    const int limit = JsonFormatter::kMaxNesting;
    const QByteArray atLimit = QByteArray(limit, '[') + QByteArray(limit, ']');
    EXPECT_TRUE(JsonFormatter::isValid(atLimit));
    EXPECT_TRUE(JsonFormatter::reformat(atLimit, JsonWritingOptions::format()));
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    EXPECT_FALSE(JsonFormatter::isValid(deep));
    EXPECT_FALSE(JsonFormatter::reformat(deep, JsonWritingOptions::minify()));
    // Brackets inside strings do not count.
    const QByteArray quoted = "[\"" + QByteArray(2000, '[') + "\\\"\"]";
    // The escaped quote after the brackets must not end the string early when depth is counted.
    EXPECT_TRUE(JsonFormatter::isValid(quoted));
}

// A bare 42 is valid here, while reformat returns nothing for it in the table above. Two values in
// a row and empty input are not valid at all.
TEST(JsonFormatterValidity, ScalarsAreJsonButNotReformatted) {
    EXPECT_TRUE(JsonFormatter::isValid("42"));
    EXPECT_TRUE(JsonFormatter::isValid(" [1, {\"a\": \"b\"}] "));
    EXPECT_FALSE(JsonFormatter::isValid("{\"a\":}"));
    EXPECT_FALSE(JsonFormatter::isValid("[1] [2]"));
    EXPECT_FALSE(JsonFormatter::isValid(""));
}

}  // namespace
