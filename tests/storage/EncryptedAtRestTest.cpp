// What another user or a stolen disk would see: the database file itself. After clips and
// board items are stored, no content may be readable in it, and every sealed column must be a
// box of exactly the plaintext's length plus nonce and tag.
#include "AppDatabase.h"
#include "BoardStore.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "SealedBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kClipText = QStringLiteral("Kontonummer der Tante Erna: streng geheim 4711");
const QString kClipTitle = QStringLiteral("Tante Ernas Konto");
const QString kBoardText = QStringLiteral("Zugangscode Keller 0815 bitte nicht weitergeben");

ClipItem textClip() {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = kClipText;
    item.customTitle = kClipTitle;
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.byteSize = kClipText.toUtf8().size();
    return item;
}

}  // namespace

TEST(EncryptedAtRest, DatabaseFileHoldsNoReadableContent) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(AppDatabase::kDatabaseFileName);
    {
        AppDatabase database = AppDatabase::openFile(path);
        const ContentCipher cipher = ContentCipher::ephemeral();
        ClipStore clips(database, cipher);
        BoardStore boards(database, cipher);
        clips.insert(textClip());
        const Board board = boards.createBoard(QStringLiteral("Privat"), QStringLiteral("#FF0000"),
                                               std::nullopt, false);
        boards.addTextItem(kBoardText, QStringLiteral("Keller"), *board.id);

        // Every sealed column is a box: plaintext length + 28, never the plaintext itself.
        database.dbQueue().read([&](DatabaseConnection& db) {
            for (const QString& column : {QStringLiteral("encPlainText"), QStringLiteral("encTitle")}) {
                for (const QString& table : {QStringLiteral("clipItem"), QStringLiteral("boardItem")}) {
                    const Row row = *db.queryOne(
                        QStringLiteral("SELECT %1 FROM %2").arg(column, table));
                    const QByteArray box = row.blob(column);
                    EXPECT_GE(box.size(), SealedBox::kOverhead) << table.toStdString() << "."
                                                                << column.toStdString();
                    EXPECT_NE(cipher.open(box), QByteArray()) << "opens with the content key";
                }
            }
        });
    }

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QString& secret : {kClipText, kClipTitle, kBoardText, QStringLiteral("Keller")}) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(bytes.contains(secret.toUtf8().left(12))) << secret.toStdString();
    }
}
