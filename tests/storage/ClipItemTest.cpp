/*
 * Checks how a ClipItem derives its display title, how its kinds map to raw strings, and what a
 * clip made from text contains. The title tests run a table of items against expected strings,
 * then a very large file list and a language switch. They install fake settings as the standard
 * backend, because the image label depends on the interface language. The remaining tests need no
 * fixture.
 */
#include "ClipItem.h"
#include "FakeSettingsBackend.h"

#include <gtest/gtest.h>

namespace {

ClipItem textItem(std::optional<QString> text) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = std::move(text);
    return item;
}

struct TitleCase {
    const char* name;
    ClipItem item;
    QString expected;
};

class ClipItemTitle : public ::testing::Test {
protected:
    // The backend gets the address of a fixture member, so TearDown resets it to null before that
    // member is destroyed; otherwise it would point to a dead object.
    void SetUp() override { SettingsBackend::setStandard(&settings); }
    void TearDown() override { SettingsBackend::setStandard(nullptr); }
    FakeSettingsBackend settings;
};

}  // namespace

// A bare "\n" ends a line: "\n\nHallo\nWelt" gives "Hallo", while "a\r\nb" stays whole. Trimming
// touches the ends alone, so the tab inside "Hallo\tWelt" remains.
TEST_F(ClipItemTitle, FollowsTheFirstRuleThatApplies) {
    ClipItem spaceTitle = textItem(QStringLiteral("Body"));
    spaceTitle.customTitle = QStringLiteral(" ");
    ClipItem emptyTitle = textItem(QStringLiteral("Body"));
    // Present but empty, unlike an unset title: the rule has to look at the content, not just at
    // the presence.
    emptyTitle.customTitle = QString();
    ClipItem files;
    files.kind = ClipItemKind::file;
    files.fileURLs = {QStringLiteral("/Users/a/Bericht.pdf"), QStringLiteral("/Users/a/Bilder")};
    ClipItem noFiles;
    noFiles.kind = ClipItemKind::file;
    ClipItem image;
    image.kind = ClipItemKind::image;
    // Recognised text must not win over the label: the expected title is "Bild", not "Rechnung".
    image.ocrText = QStringLiteral("Rechnung");
    const QString longLine(1000, QLatin1Char('x'));
    ClipItem url = textItem(QStringLiteral("https://example.org\nrest"));
    url.kind = ClipItemKind::url;

    const std::vector<TitleCase> cases = {
        {"custom title kept untrimmed", spaceTitle, QStringLiteral(" ")},
        {"empty custom title falls through", emptyTitle, QStringLiteral("Body")},
        {"file names joined", files, QStringLiteral("Bericht.pdf, Bilder")},
        {"no files gives empty", noFiles, QString()},
        {"image label", image, QStringLiteral("Bild")},
        {"leading empty lines skipped", textItem(QStringLiteral("\n\nHallo\nWelt")), QStringLiteral("Hallo")},
        {"first 400 characters", textItem(longLine), QString(400, QLatin1Char('x'))},
        {"outer spaces and tabs trimmed", textItem(QStringLiteral("  Hallo\tWelt \t\nx")), QStringLiteral("Hallo\tWelt")},
        {"CRLF does not split", textItem(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb")},
        {"no text gives empty", textItem(std::nullopt), QString()},
        {"url first line", url, QStringLiteral("https://example.org")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.displayTitle(), c.expected) << c.name;
    }
}

// A select-all in a large folder: the title, read for every row drawn, holds the first names
// only, as far as a title keeps.
TEST_F(ClipItemTitle, AHundredThousandFilesGiveTheFirst400CharactersOfTheirNames) {
    ClipItem files;
    files.kind = ClipItemKind::file;
    QStringList names;
    for (int i = 0; i < 100000; ++i) {
        const QString name = QStringLiteral("Datei %1.txt").arg(i);
        files.fileURLs.append(QStringLiteral("/home/anna/Ordner/") + name);
        // Fifty names are enough for the expected string: ten of 11 characters, forty of 12 and 49
        // separators of 2 make 110 + 480 + 98 = 688, above the 400 compared.
        if (i < 50) names.append(name);
    }
    const QString title = files.displayTitle();
    ASSERT_EQ(title.size(), 400);
    EXPECT_EQ(title, names.join(QStringLiteral(", ")).left(400));
}

TEST_F(ClipItemTitle, ImageLabelFollowsInterfaceLanguage) {
    ClipItem image;
    image.kind = ClipItemKind::image;
    // Without this setting the table above expects the German "Bild" for the same kind of item.
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    EXPECT_EQ(image.displayTitle(), QStringLiteral("Image"));
}

TEST(ClipItemKinds, RawValuesAreExact) {
    EXPECT_EQ(ClipItemKinds::fromRawValue(u"richText"), ClipItemKind::richText);
    // Matching is case-sensitive, and "html", which the record layer stores unchanged, has no enum
    // value and gives nullopt.
    EXPECT_EQ(ClipItemKinds::fromRawValue(u"RichText"), std::nullopt);
    EXPECT_EQ(ClipItemKinds::fromRawValue(u"html"), std::nullopt);
    for (ClipItemKind kind : kAllClipItemKinds) {
        EXPECT_EQ(ClipItemKinds::fromRawValue(ClipItemKinds::rawValue(kind)), kind);
    }
}

TEST(ClipItemEquality, ComparesEveryField) {
    ClipItem a = textItem(QStringLiteral("x"));
    ClipItem b = a;
    EXPECT_EQ(a, b);
    b.thumbnailData = QByteArray("t");
    EXPECT_NE(a, b);
}

TEST(ClipItemFromText, IsANewUnsavedTextClip) {
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    for (const QString& text : {QString(), QStringLiteral("Grüße 👋\n"), QString(5000, QLatin1Char('x'))}) {
        const ClipItem clip = ClipItem::fromText(text, at);
        ClipItem expected;
        expected.kind = ClipItemKind::text;
        expected.plainText = text;
        expected.createdAt = at;
        expected.byteSize = text.toUtf8().size();
        EXPECT_EQ(clip, expected);
        // These checks stand beside the comparison because expected starts from the same defaults:
        // a wrong default in ClipItem would be equal on both sides and go unnoticed.
        EXPECT_EQ(clip.id, std::nullopt);
        EXPECT_EQ(clip.rtfData, std::nullopt);
        EXPECT_EQ(clip.imageData, std::nullopt);
        EXPECT_EQ(clip.thumbnailData, std::nullopt);
        EXPECT_EQ(clip.ocrText, std::nullopt);
        EXPECT_EQ(clip.customTitle, std::nullopt);
        EXPECT_TRUE(clip.fileURLs.isEmpty());
        EXPECT_EQ(clip.sourceAppBundleID, std::nullopt);
        EXPECT_EQ(clip.sourceAppName, std::nullopt);
        EXPECT_FALSE(clip.isPinned);
        EXPECT_TRUE(clip.contentHash.isEmpty());
        EXPECT_EQ(clip.expiresAt, std::nullopt);
    }
    // Bytes, not characters: "ü" and the emoji are wider in UTF-8.
    EXPECT_EQ(ClipItem::fromText(QStringLiteral("Grüße 👋"), at).byteSize, 12);
    // Without a time: made now.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const ClipItem now = ClipItem::fromText(QStringLiteral("x"));
    // The exact time cannot be known, so it is bracketed between one clock reading before the call
    // and one after it.
    EXPECT_GE(now.createdAt, before);
    EXPECT_LE(now.createdAt, QDateTime::currentDateTimeUtc());
}
