// A file list in the formats programs paste it from: one row per kind of character a URL must
// not hold as it stands, and what a text field gets.
#include "FileListFormats.h"

#include <FileListJson.h>

#include <gtest/gtest.h>

#include <QUrl>

namespace {

const QStringList kFileListTypes = {QString::fromLatin1(Clipboard::kUriListType),
                                    QString::fromLatin1(Clipboard::kGnomeCopiedFilesType),
                                    QString::fromLatin1(Clipboard::kPlainTextUtf8Type)};

TEST(FileListFormatsTest, EveryFormatOfAList) {
    struct Case {
        const char* name;
        QStringList paths;
        QByteArray uriList;
        QByteArray gnomeCopiedFiles;
        QByteArray plainText;
    };
    const Case cases[] = {
        {"plain path", {QStringLiteral("/tmp/a.txt")}, "file:///tmp/a.txt\r\n",
         "copy\nfile:///tmp/a.txt", "/tmp/a.txt"},
        {"space and brackets", {QStringLiteral("/home/anna/Mein Bericht (final).txt")},
         "file:///home/anna/Mein%20Bericht%20(final).txt\r\n",
         "copy\nfile:///home/anna/Mein%20Bericht%20(final).txt",
         "/home/anna/Mein Bericht (final).txt"},
        {"umlauts as UTF-8", {QStringLiteral("/tmp/Grüße.odt")},
         "file:///tmp/Gr%C3%BC%C3%9Fe.odt\r\n", "copy\nfile:///tmp/Gr%C3%BC%C3%9Fe.odt",
         QStringLiteral("/tmp/Grüße.odt").toUtf8()},
        {"quotes", {QStringLiteral("/tmp/it's \"so\"")}, "file:///tmp/it's%20%22so%22\r\n",
         "copy\nfile:///tmp/it's%20%22so%22", "/tmp/it's \"so\""},
        {"characters that end or escape a URL's path", {QStringLiteral("/tmp/100% #1?.txt")},
         "file:///tmp/100%25%20%231%3F.txt\r\n", "copy\nfile:///tmp/100%25%20%231%3F.txt",
         "/tmp/100% #1?.txt"},
        {"several, in order", {QStringLiteral("/b"), QStringLiteral("/a")},
         "file:///b\r\nfile:///a\r\n", "copy\nfile:///b\nfile:///a", "/b\n/a"},
    };
    // From the paths, and from the whole list as the store keeps it (a paste of a long list).
    for (const bool stored : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (stored ? ", stored" : ""));
            Clipboard::Content content;
            if (stored) {
                FileListFormats::addTo(content, StoredFileList(FileListJson::encode(c.paths)));
            } else {
                FileListFormats::addTo(content, c.paths);
            }

            EXPECT_EQ(content.types, kFileListTypes);
            EXPECT_EQ(content.dataFor(QString::fromLatin1(Clipboard::kUriListType)), c.uriList);
            EXPECT_EQ(content.dataFor(QString::fromLatin1(Clipboard::kGnomeCopiedFilesType)),
                      c.gnomeCopiedFiles);
            EXPECT_EQ(content.plainText(), QString::fromUtf8(c.plainText));
        }
    }
}

// A stored list that does not decode offers no data rather than a part of the list.
TEST(FileListFormatsTest, AStoredListThatDoesNotDecodeOffersNoData) {
    Clipboard::Content content;
    FileListFormats::addTo(content, StoredFileList("[\"/tmp/a.txt\", 7]"));
    EXPECT_EQ(content.types, kFileListTypes);
    for (const QString& type : kFileListTypes) {
        EXPECT_EQ(content.dataFor(type), std::nullopt) << type.toStdString();
    }
}

// File managers read the URLs back with their own URL parsers: each one is the one QUrl writes
// for the path, byte for byte.
TEST(FileListFormatsTest, EachUrlIsTheOneQUrlWrites) {
    QString everyAsciiCharacter = QStringLiteral("/tmp/");
    for (char16_t c = 1; c < 128; ++c) everyAsciiCharacter += QChar(c);
    QString loneSurrogate = QStringLiteral("/tmp/a");
    loneSurrogate += QChar(0xD800);
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"every ASCII character", everyAsciiCharacter},
        {"umlauts and a sharp s", QStringLiteral("/home/jürgen/Übersicht größer.ods")},
        {"quotes, backslash and backtick", QStringLiteral("/tmp/\"a\" 'b' \\ `c`")},
        {"percent, hash and question mark", QStringLiteral("/tmp/50% #3 ?x=1&y=2")},
        {"a percent sign before hex digits", QStringLiteral("/tmp/%41%2F%zz")},
        {"brackets, braces and a pipe", QStringLiteral("/tmp/[a] {b} <c> |d| ^e")},
        {"a name that was not UTF-8 (read with replacement characters)",
         QStringLiteral("/tmp/caf\uFFFD.txt")},
        {"characters beyond the BMP", QStringLiteral("/tmp/\U0001F600 \U00020BB7.png")},
        {"CJK, Cyrillic, right-to-left", QStringLiteral("/tmp/文件 Файл ملف")},
        {"a lone surrogate", loneSurrogate},
        {"the root", QStringLiteral("/")},
        {"doubled and dotted segments", QStringLiteral("/a//b/./c/../d/")},
        {"a host (two leading slashes)", QStringLiteral("//server/share/a b")},
        {"a relative path", QStringLiteral("relativ/a b")},
        {"control characters and DEL", QStringLiteral("/tmp/\t\n\r\x7f")},
    };
    QStringList all;
    QByteArray allUrls;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray url = QUrl::fromLocalFile(c.path).toEncoded();
        EXPECT_EQ(FileListFormats::uriList({c.path}), url + "\r\n");
        EXPECT_EQ(FileListFormats::gnomeCopiedFiles({c.path}), "copy\n" + url);
        all.append(c.path);
        allUrls += url + "\r\n";
    }
    // Paths that grow three- to ninefold as URLs, with the ones left to QUrl among them.
    for (int i = 0; i < 2000; ++i) {
        const QString path = i % 500 == 0 ? QStringLiteral("//host/%1").arg(i)
                                          : QStringLiteral("/文件/%1 ä").arg(i);
        all.append(path);
        allUrls += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    EXPECT_EQ(FileListFormats::uriList(all), allUrls);
}

TEST(FileListFormatsTest, NoFilesAddNothing) {
    Clipboard::Content content;
    FileListFormats::addTo(content, {});
    EXPECT_TRUE(content.isEmpty());
}

}  // namespace
