// A file list in the formats programs paste it from: one row per kind of character a URL must
// not hold as it stands, and what a text field gets.
#include "FileListFormats.h"

#include <gtest/gtest.h>

namespace {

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clipboard::Content content;
        FileListFormats::addTo(content, c.paths);

        EXPECT_EQ(content.types, (QStringList{QString::fromLatin1(Clipboard::kUriListType),
                                              QString::fromLatin1(Clipboard::kGnomeCopiedFilesType),
                                              QString::fromLatin1(Clipboard::kPlainTextUtf8Type)}));
        EXPECT_EQ(content.dataFor(QString::fromLatin1(Clipboard::kUriListType)), c.uriList);
        EXPECT_EQ(content.dataFor(QString::fromLatin1(Clipboard::kGnomeCopiedFilesType)),
                  c.gnomeCopiedFiles);
        EXPECT_EQ(content.plainText(), QString::fromUtf8(c.plainText));
    }
}

TEST(FileListFormatsTest, NoFilesAddNothing) {
    Clipboard::Content content;
    FileListFormats::addTo(content, {});
    EXPECT_TRUE(content.isEmpty());
}

}  // namespace
