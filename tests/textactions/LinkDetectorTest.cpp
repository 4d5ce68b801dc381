/*
 * Checks which links are found in running text and in what form they are returned. Each row
 * compares the complete list, so a missing link, an extra one or a changed order fails.
 */
#include "LinkDetector.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// An empty expected list states that nothing in the text may be taken for a link.
struct Case {
    const char* name;
    const char* text;
    QStringList expected;
};

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class LinkDetectorTable : public testing::TestWithParam<Case> {};

TEST_P(LinkDetectorTable, FindsLinks) {
    EXPECT_EQ(LinkDetector::findLinks(q(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    LinkDetector, LinkDetectorTable,
    testing::Values(
        Case{"http_and_https", "a http://a.example/x b https://b.example/?q=1#f c",
             {q("http://a.example/x"), q("https://b.example/?q=1#f")}},
        Case{"trailing_punctuation_left_out", "Siehe https://a.example/x. Oder https://b.example/y?!",
             {q("https://a.example/x"), q("https://b.example/y")}},
        Case{"balanced_parentheses_kept", "(see https://en.example/wiki/A_(b)).",
             {q("https://en.example/wiki/A_(b)")}},
        Case{"unbalanced_closing_parenthesis_left_out", "(https://a.example/x)", {q("https://a.example/x")}},
        Case{"scheme_lowercased", "HTTPS://A.example/Path", {q("https://A.example/Path")}},
        Case{"www_host_gets_http", "auf www.example.ch/seite, danke", {q("http://www.example.ch/seite")}},
        Case{"www_without_second_label", "www.example und www.", {}},
        Case{"stops_at_quote_and_angle_bracket", "<a href=\"https://a.example/x\">https://b.example</a>",
             {q("https://a.example/x"), q("https://b.example")}},
        Case{"stops_at_unicode_space", "https://a.example/x\xc2\xa0y", {q("https://a.example/x")}},
        Case{"umlauts_kept", "https://de.example/zürich weiter", {q("https://de.example/zürich")}},
        Case{"no_host", "https:// und http://-x", {}},
        Case{"inside_word_not_detected", "xhttps://a.example and mail@www.example.com", {}},
        Case{"other_schemes_not_detected", "ftp://a.example mailto:a@b.example", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
