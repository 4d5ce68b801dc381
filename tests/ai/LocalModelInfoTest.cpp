/*
 * Checks the built-in catalogue of local models as plain data: the form of each row, the size
 * shown against the bytes of its files, the split into two groups, equality and lookup by id. The
 * tests share no state of their own and read the rows through static calls on LocalModelInfo.
 * Names, sizes, ids and their order are written out by hand here, so a change to a catalogue row
 * has to be repeated in these expectations.
 */
#include <LocalModelInfo.h>
#include <ModelHubClient.h>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

// Keeps the order of the rows, so one comparison of the result checks both which rows are in a
// group and how they are sorted.
QStringList ids(const QList<LocalModelInfo>& rows) {
    QStringList result;
    for (const LocalModelInfo& row : rows) {
        result.append(row.id);
    }
    return result;
}

TEST(LocalModelInfoTest, everyRowIsPinnedSafeAndDownloadable) {
    // Only a full commit hash passes. A branch name or a shortened hash would fail, since the
    // content behind it could change while the digests stay the same.
    const QRegularExpression revision(QStringLiteral("^[0-9a-f]{40}$"));
    const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    QSet<QString> seen;
    for (const LocalModelInfo& row : LocalModelInfo::catalog()) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_FALSE(seen.contains(row.id));
        seen.insert(row.id);
        EXPECT_TRUE(revision.match(row.revision).hasMatch());
        // Ends the test here, because the loop below would pass without checking anything for a
        // row with no files.
        ASSERT_FALSE(row.files.isEmpty());
        for (const ModelFile& file : row.files) {
            EXPECT_TRUE(ModelHubClient::isSafeRelativePath(file.path)) << file.path.toStdString();
            EXPECT_TRUE(file.path.endsWith(QStringLiteral(".gguf")));
            EXPECT_GT(file.size, 0);
            EXPECT_TRUE(digest.match(QString::fromLatin1(file.sha256)).hasMatch());
        }
        EXPECT_EQ(ModelHubClient::checkFileSet(row.fileSet()), std::nullopt);
        EXPECT_EQ(row.licenseName, QStringLiteral("Apache-2.0"));
        EXPECT_TRUE(row.licenseURL.isValid());
        EXPECT_EQ(row.licenseURL.scheme(), QStringLiteral("https"));
        // The link is rebuilt from the row's own id and revision, so raising the revision without
        // changing the link fails.
        EXPECT_EQ(row.sourceURL.toString(), QStringLiteral("https://huggingface.co/") + row.id +
                                                QStringLiteral("/tree/") + row.revision);
        EXPECT_GT(row.recommendedMemoryGB, 0);
        EXPECT_FALSE(row.description.isEmpty());
        EXPECT_FALSE(row.description.contains(QStringLiteral("Mac")));
    }
}

TEST(LocalModelInfoTest, theSizeShownFollowsTheFilesDownloaded) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {{"Qwen 2.5 (7B)", "~4,7 GB"},
                          {"Qwen 3 (1,7B)", "~1,3 GB"},
                          {"Qwen 2.5 (14B)", "~9,0 GB"},
                          {"Qwen 2.5 (32B)", "~19,9 GB"}};
    // Stops before the loop indexes rows that may not exist; cases[i] belongs to row i of the
    // catalogue.
    ASSERT_EQ(LocalModelInfo::catalog().size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        const LocalModelInfo& row = LocalModelInfo::catalog()[i];
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(row.displayName, QString::fromUtf8(cases[i].name));
        EXPECT_EQ(row.sizeDescription, QString::fromUtf8(cases[i].shown));
        // Decimal gigabytes, one decimal, as the size line says.
        const double gigabytes = double(row.fileSet().totalSize()) / 1e9;
        // Cuts off the tilde in front and the three characters " GB" at the end: "~4,7 GB" has 7
        // characters, so mid(1, 3) leaves "4,7".
        EXPECT_EQ(QString::number(gigabytes, 'f', 1).replace(u'.', u','),
                  row.sizeDescription.mid(1, row.sizeDescription.size() - 4));
    }
}

TEST(LocalModelInfoTest, standardRowsFirstThenTheAdvancedGroupInCatalogueOrder) {
    EXPECT_EQ(ids(LocalModelInfo::standardModels()),
              (QStringList{QStringLiteral("Qwen/Qwen2.5-7B-Instruct-GGUF"),
                           QStringLiteral("ggml-org/Qwen3-1.7B-GGUF")}));
    EXPECT_EQ(ids(LocalModelInfo::advancedModels()),
              (QStringList{QStringLiteral("Qwen/Qwen2.5-14B-Instruct-GGUF"),
                           QStringLiteral("Qwen/Qwen2.5-32B-Instruct-GGUF")}));
    EXPECT_EQ(ids(LocalModelInfo::advancedModels({})), QStringList());
}

TEST(LocalModelInfoTest, rowsAreEqualOnlyWhenEveryFieldIs) {
    const LocalModelInfo row = LocalModelInfo::catalog()[1];
    LocalModelInfo other = row;
    EXPECT_EQ(row, other);
    other.revision = QString(40, QLatin1Char('0'));
    EXPECT_NE(row, other);
    // Starts again from an equal copy, so that the digest is the only difference in the second
    // check.
    other = row;
    // Whatever the first character is, it changes: 'a' becomes 'b', anything else becomes 'a'. The
    // comparison has to reach into the file list to notice.
    other.files[0].sha256[0] = other.files[0].sha256[0] == 'a' ? 'b' : 'a';
    EXPECT_NE(row, other);
}

TEST(LocalModelInfoTest, lookupByIdFindsOnlyCatalogueRows) {
    const QList<LocalModelInfo>& catalogue = LocalModelInfo::catalog();
    ASSERT_NE(LocalModelInfo::find(catalogue, QStringLiteral("ggml-org/Qwen3-1.7B-GGUF")), nullptr);
    EXPECT_EQ(LocalModelInfo::find(catalogue, QStringLiteral("ggml-org/Qwen3-1.7B-GGUF"))->displayName,
              QStringLiteral("Qwen 3 (1,7B)"));
    // The lookup is case-sensitive: this is the id found above, only in lower case.
    EXPECT_EQ(LocalModelInfo::find(catalogue, QStringLiteral("ggml-org/qwen3-1.7b-gguf")), nullptr);
    EXPECT_EQ(LocalModelInfo::find(catalogue, QStringLiteral("../Models")), nullptr);
}

}  // namespace
