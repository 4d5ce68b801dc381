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
        EXPECT_THROW(FileListJson::decodeHead(json, 0), DatabaseError) << "paths only counted";
        // The same fault far into a long path, where the paths past the head are skipped
        // sixteen bytes at a time.
        QByteArray far = json;
        far.replace("/a", "/" + QByteArray(37, 'x') + "a");
        EXPECT_THROW(FileListJson::decodeHead(far, 0), DatabaseError) << far.constData();
    }
}

// Paths of every length up to 40 bytes with an escaped byte at every place: each is counted
// once, wherever its escapes and its closing quote fall among the skipped bytes.
TEST(FileListJson, EveryEscapeOfAListPastItsHeadIsSkippedOnce) {
    QStringList paths;
    for (int length = 1; length <= 40; ++length) {
        for (int at = 0; at < length; ++at) {
            for (QChar escaped : {QLatin1Char('/'), QLatin1Char('"'), QLatin1Char('\\')}) {
                QString path(length, QLatin1Char('x'));
                path[at] = escaped;
                paths.append(path);
            }
        }
    }
    const QByteArray json = FileListJson::encode(paths);
    for (const qsizetype limit : {0, 1, 7}) {
        const FileListJson::Head head = FileListJson::decodeHead(json, limit);
        EXPECT_EQ(head.count, paths.size()) << limit;
        EXPECT_EQ(head.paths, paths.mid(0, limit));
    }
    EXPECT_EQ(FileListJson::decode(json), paths);
}

// A list's first paths and its count, in the written form and in any other the parser reads.
TEST(FileListJson, TheHeadOfAListIsItsFirstPathsAndItsCount) {
    const QStringList paths = {QStringLiteral("/a"), QStringLiteral("/b \"zitiert\""),
                               QStringLiteral("/c/Grüße"), QStringLiteral("/d")};
    for (const QByteArray& json :
         {FileListJson::encode(paths), QByteArray(R"( ["/a","/b \"zitiert\"","/c/Gr\u00fc\u00dfe","/d"])")}) {
        SCOPED_TRACE(json.constData());
        for (const qsizetype limit : {0, 2, 4, 10}) {
            const FileListJson::Head head = FileListJson::decodeHead(json, limit);
            EXPECT_EQ(head.paths, paths.mid(0, limit)) << limit;
            EXPECT_EQ(head.count, 4) << limit;
        }
    }
    EXPECT_EQ(FileListJson::decodeHead("[]", 2).count, 0);
}
