// The stored form of a file list: paths come back as they went in, "/" escaped or not, and
// anything but an array of strings is refused as damaged.
#include <DatabaseError.h>
#include <FileListJson.h>

#include <gtest/gtest.h>

TEST(FileListJson, PathsComeBackAsTheyWentIn) {
    const QStringList paths = {QStringLiteral("/home/anna/Mein Bericht (final).txt"),
                               QStringLiteral("/tmp/Grüße \"zitiert\"\\\n.pdf"),
                               QStringLiteral("/tmp/emoji 👍🏽/")};
    const QByteArray stored = FileListJson::encode(paths);
    EXPECT_TRUE(stored.contains("\\/home\\/anna"));
    EXPECT_EQ(FileListJson::decode(stored), paths);
    EXPECT_EQ(FileListJson::decode(R"(["/a/b","\/c","\u00fc"])"),
              QStringList({QStringLiteral("/a/b"), QStringLiteral("/c"), QStringLiteral("ü")}));
    EXPECT_EQ(FileListJson::decode(" [ \"/a\" ,\n\"/b\" ] "),
              QStringList({QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(FileListJson::decode("[]"), QStringList());
}

TEST(FileListJson, AnythingButAnArrayOfStringsIsDamaged) {
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", ""},
        {"a string", R"("/a")"},
        {"an object", R"({"a":"/b"})"},
        {"a number in the list", R"(["/a",1])"},
        {"null in the list", R"(["/a",null])"},
        {"a list in the list", R"(["/a",["/b"]])"},
        {"an object in the list", R"([{"a":"/b"}])"},
        {"cut off", R"(["/a","/b)"},
        {"text after the list", R"(["/a"] x)"},
        {"broken UTF-8", QByteArray("[\"/a\xff\"]")},
        {"UTF-8 cut off", QByteArray("[\"/a\xc3\"]")},
        {"an escape it does not know", R"(["/a\q"])"},
        {"a line break unescaped", QByteArray("[\"/a\nb\"]")},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(FileListJson::decode(json), DatabaseError);
    }
}
