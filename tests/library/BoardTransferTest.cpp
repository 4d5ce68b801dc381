// Board export and import with the real backup service, files in a temporary folder, and the
// prompt, dialogs and alerts faked: the passphrase rule, the round trip, the failures the
// user is told about, and that a failing import stores nothing.
#include "SidebarTestSupport.h"

#include <BackupService.h>
#include <ImageFixtures.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The tests play the user: they start an export or import, answer the faked passphrase prompt and
// file dialog by hand, and then run the queued background work. Because each step waits for the
// test, the busy state, the dialogs and the files can be checked in between. The order differs: an
// export asks for the passphrase and then the path, an import for the path and then the
// passphrase. Results are read back from the store, the sidebar state, the refresh token and the
// alerts.
const QString kPassphrase = QStringLiteral("korrekt pferd");

// `typed` without a value stands for a cancelled prompt, which is a different input from an empty
// text, though both are refused.
struct PassphraseCase {
    // Becomes part of the GoogleTest test name, so it must be unique in the table and made of
    // letters and digits without spaces.
    const char* name;
    std::optional<QString> typed;
    bool accepted;
};

class PassphraseRule : public ::testing::TestWithParam<PassphraseCase> {};

TEST_P(PassphraseRule, NeedsEightCharactersAsTheUserSeesThem) {
    const PassphraseCase& c = GetParam();
    const std::optional<QString> result = BoardTransfer::acceptedPassphrase(c.typed);
    if (c.accepted) {
        EXPECT_EQ(result, c.typed);  // as typed, nothing trimmed
    } else {
        EXPECT_EQ(result, std::nullopt);
    }
}

// The cases differ where counting code units or trimming would give another answer. Seven times e
// plus accent is 14 code units but 7 characters, so it is refused. One family emoji is 8 code
// units, so seven of them are 56 and still too short. `  ab cd ` has 8 characters with its spaces
// and would have 5 after trimming.
INSTANTIATE_TEST_SUITE_P(
    Table, PassphraseRule,
    ::testing::Values(
        PassphraseCase{"cancelled", std::nullopt, false},
        PassphraseCase{"empty", QString(), false},
        PassphraseCase{"sevenCharacters", QStringLiteral("1234567"), false},
        PassphraseCase{"eightCharacters", QStringLiteral("12345678"), true},
        PassphraseCase{"eightWithSpacesAround", QStringLiteral("  ab cd "), true},
        PassphraseCase{"eightSpaces", QStringLiteral("        "), true},
        // Seven user-perceived characters of two code units each (e + combining acute).
        PassphraseCase{"sevenComposedCharacters", QStringLiteral("e\u0301").repeated(7), false},
        PassphraseCase{"eightComposedCharacters", QStringLiteral("e\u0301").repeated(8), true},
        // Seven family emoji, many code units each.
        PassphraseCase{"sevenEmojiSequences",
                       QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(7),
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

class BoardTransferTest : public SidebarTest {
protected:
    // The folder and the files in it are removed with the fixture, so each test starts with an
    // empty one.
    QTemporaryDir folder;

    // Just joins the names and creates nothing, so it also serves for files and folders that are
    // meant not to exist.
    QString pathOf(const QString& name) const { return folder.filePath(name); }

    // Runs the background part and hands its result back, as the program's runner would.
    void runTransfer() { taskRunner.runAll(); }

    // Passphrase before path: the save dialog is requested after the passphrase has been accepted,
    // so answering in the other order would have no open dialog to answer.
    void exportBoard(const Board& board, const QString& path,
                     const QString& passphrase = kPassphrase) {
        transfer->exportBoardWithPassphrase(board);
        prompt.answer(passphrase);
        fileDialogs.answer(path);
        runTransfer();
    }

    // Path before passphrase, the reverse of the export. The file is read in the background part,
    // so problems with it show up after `runTransfer`.
    void importFile(const QString& path, const QString& passphrase = kPassphrase) {
        transfer->importBoardFile();
        fileDialogs.answer(path);
        prompt.answer(passphrase);
        runTransfer();
    }

    // Joins both parts of each alert into one string, so a test can compare the number of alerts,
    // their order and their wording at once.
    QStringList alertTexts() const {
        QStringList texts;
        for (const FakeAlertPresenter::Alert& alert : alerts.alerts()) {
            texts.append(alert.message + " | " + alert.informativeText);
        }
        return texts;
    }
};

TEST_F(BoardTransferTest, ShortPassphraseEndsTheExportSilently) {
    const Board board = makeBoard("Rechnungen");
    state->reload(*env);
    QSignalSpy finished(transfer.get(), &BoardTransfer::finished);

    transfer->exportBoardWithPassphrase(board);
    // The run counts as busy from the moment the prompt opens, not from the start of the file
    // work.
    EXPECT_TRUE(transfer->isBusy());
    EXPECT_EQ(prompt.titles(), QStringList{"Passphrase für den Board-Export festlegen"});
    EXPECT_EQ(prompt.informativeTexts().constFirst(),
              "Mindestens 8 Zeichen. Der Empfänger braucht dieselbe Passphrase – ohne sie ist "
              "die Datei wertlos.");
    prompt.answer(QStringLiteral("1234567"));

    // The refused passphrase ends the run on the spot: no save dialog, no background work and no
    // alert, since the prompt has already stated the rule.
    EXPECT_TRUE(fileDialogs.requests().isEmpty());
    EXPECT_EQ(taskRunner.backgroundCount(), 0);
    EXPECT_TRUE(alerts.alerts().isEmpty());
    EXPECT_FALSE(transfer->isBusy());
    // `finished` is also sent when a run ends early. Without it, anything waiting for the end of
    // the transfer would keep waiting.
    EXPECT_EQ(finished.count(), 1);
}

// Covers three ways out: the save dialog, the open dialog and a passphrase that is too short on
// import. Each has to release the busy state, or the next call in this test would be ignored.
TEST_F(BoardTransferTest, CancelledStepsEndTheRunWithNothingReadOrWritten) {
    const Board board = makeBoard("Rechnungen");
    state->reload(*env);

    transfer->exportBoardWithPassphrase(board);
    prompt.answer(kPassphrase);
    fileDialogs.answer(std::nullopt);  // save dialog cancelled
    EXPECT_FALSE(transfer->isBusy());

    transfer->importBoardFile();
    fileDialogs.answer(std::nullopt);  // open dialog cancelled
    EXPECT_FALSE(transfer->isBusy());
    // The one title is from the export above.
    EXPECT_EQ(prompt.titles().size(), 1);  // the import did not ask

    transfer->importBoardFile();
    // No such file exists, yet no alert follows, because the file is not touched before a
    // passphrase has been accepted.
    fileDialogs.answer(pathOf("irgendwas"));
    EXPECT_EQ(prompt.titles().constLast(), "Passphrase der Board-Datei eingeben");
    prompt.answer(QStringLiteral("kurz"));
    EXPECT_FALSE(transfer->isBusy());

    EXPECT_EQ(taskRunner.backgroundCount(), 0);
    EXPECT_TRUE(alerts.alerts().isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The source board sits in a group and holds two texts and an image, and another board is made
// after it. This way the test can tell copied properties (name, colour, items and their order)
// from those that are set anew (id, group, position).
TEST_F(BoardTransferTest, RoundTripAddsASecondBoardLastInNoGroupWithItsItems) {
    const BoardGroup group = boards().createGroup("Arbeit");
    const Board board = makeBoardIn("Rechnungen", *group.id);
    addText(board, "dritte", QStringLiteral("Drei"));
    addText(board, "zweite");
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage();
    image.byteSize = image.imageData->size();
    image.createdAt = now();
    // Inserted at the top after the texts, so the image is the first item; the checks on
    // `items.constFirst()` below rely on that.
    boards().insertItemAtTop(image, *board.id, QStringLiteral("Bild"));
    // Made after the source board, so it is last before the import. The imported board has to come
    // after this one, not directly after its source.
    const Board other = makeBoard("Danach");
    state->reload(*env);
    const QList<BoardItem> original = boards().items(*board.id);
    // Taken before the transfer; the export must leave it alone, and the import may raise it by
    // one in total, not once for each item.
    const qint64 tokenBefore = env->refreshToken();
    const QString path = pathOf("Rechnungen.tavrinboard");

    transfer->exportBoardWithPassphrase(board);
    prompt.answer(kPassphrase);
    EXPECT_EQ(fileDialogs.suggestedFileNames(), QStringList{"Rechnungen.tavrinboard"});
    fileDialogs.answer(path);
    // The file work waits for the background; the window is free meanwhile.
    EXPECT_TRUE(transfer->isBusy());
    EXPECT_FALSE(QFile::exists(path));
    runTransfer();
    EXPECT_FALSE(transfer->isBusy());
    ASSERT_TRUE(QFile::exists(path));
    // Masks out the two read bits: neither the group nor other users may read the exported file.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_TRUE(alerts.alerts().isEmpty());

    importFile(path);

    EXPECT_TRUE(alerts.alerts().isEmpty()) << alertTexts().join("; ").toStdString();
    const QList<Board> stored = boards().boards();
    ASSERT_EQ(stored.size(), 3);
    const Board imported = stored.constLast();
    EXPECT_EQ(imported.name, "Rechnungen");
    EXPECT_EQ(imported.colorHex, board.colorHex);
    // The source belongs to the group Arbeit, but the copy arrives in no group.
    EXPECT_EQ(imported.groupId, std::nullopt);
    EXPECT_NE(imported.id, board.id);
    EXPECT_GT(imported.sortOrder, other.sortOrder);
    const QList<BoardItem> items = boards().items(*imported.id);
    ASSERT_EQ(items.size(), original.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].title, original[i].title);
        EXPECT_EQ(items[i].content.kind, original[i].content.kind);
        EXPECT_EQ(items[i].content.plainText, original[i].content.plainText);
    }
    // The image was inserted above without a thumbnail, yet the imported item has one to show in
    // the lists.
    EXPECT_TRUE(items.constFirst().content.thumbnailData.has_value());
    // The full picture is fetched separately by item id and must come back byte for byte.
    EXPECT_EQ(boards().fullImageData(*items.constFirst().id), image.imageData);
    // The exported board is untouched; the lists show the new board, the choice stays.
    EXPECT_EQ(boards().items(*board.id).size(), original.size());
    EXPECT_EQ(storedBoard(*board.id)->groupId, group.id);
    // The test does not reload the state after the import, so three boards here mean that the
    // import did it.
    EXPECT_EQ(state->boards().size(), 3);
    EXPECT_EQ(state->selectedBoardID(), board.id);
    EXPECT_EQ(env->refreshToken(), tokenBefore + 1);
}

TEST_F(BoardTransferTest, FullBackupThroughTheImportAddsHistoryAndBoards) {
    makeBoard("Eins");
    addText(makeBoard("Zwei"), "text");
    clips().insert(textClip("aus der Geschichte", now()));
    const QString path = pathOf("alles.tavrinbackup");
    // Written by the service directly, because the transfer's export method takes a single board,
    // while this file holds the history and both boards. The import has to recognise the kind of
    // file by itself.
    BackupService::writeFile(
        path, BackupService::encrypt(
                  BackupService::makeFullPayload(clips(), boards()).payload, kPassphrase));
    // Emptied after the file was written, so the one clip found later can only come from the
    // import.
    executeSql("DELETE FROM clipItem");
    state->reload(*env);

    importFile(path);

    EXPECT_TRUE(alerts.alerts().isEmpty());
    // The two boards are still there and are added a second time: an import adds and does not
    // replace or merge by name.
    EXPECT_EQ(boards().boards().size(), 4);
    EXPECT_EQ(clips().recent(10).size(), 1);
    // The imported clip must also be found by search, not just be listed.
    EXPECT_EQ(clips().searchClips("geschichte", 10).size(), 1);
}

TEST_F(BoardTransferTest, FailuresShowTheirTextAndStoreNothing) {
    struct Case {
        const char* name;
        // Run inside the loop, not when the table is built. That matters because `exported` needs
        // a board to exist, and Quelle is made after the table.
        std::function<QString()> makeFile;  // the path to import
        QString passphrase;
        QString alert;
    };
    // Writes a valid file of the first board. It needs at least one board, as `constFirst` must
    // not be called on an empty list.
    const auto exported = [this] {
        const QString path = pathOf("Export.tavrinboard");
        BackupService::writeFile(
            path, BackupService::encrypt(
                      BackupService::makeBoardPayload(*boards().boards().constFirst().id,
                                                      boards())
                          .payload,
                      kPassphrase));
        return path;
    };
    // Returns the full path. The local `QFile` closes when the lambda returns, so the bytes are on
    // disk before the import reads them.
    const auto writeBytes = [this](const QString& name, const QByteArray& bytes) {
        QFile file(pathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QList<Case> cases = {
        {"wrongPassphrase", exported, QStringLiteral("falsches pferd"),
         "Import fehlgeschlagen | Passphrase falsch oder Datei beschädigt."},
        {"picture",
         [&] { return writeBytes("bild.png", pngImage()); },
         kPassphrase, "Import fehlgeschlagen | Das ist keine gültige Tavrin-Sicherung."},
        {"text",
         [&] {
             return writeBytes("notiz.txt", "Ein Text, der keine Sicherung ist.");
         },
         kPassphrase, "Import fehlgeschlagen | Das ist keine gültige Tavrin-Sicherung."},
        {"damagedByte",
         [&] {
             const QString path = exported();
             QByteArray bytes = BackupService::readFile(path);
             // Flips the lowest bit of one byte near the end and leaves the length as it was. The
             // user gets the same text as for a wrong passphrase, because decryption cannot tell
             // the two apart.
             bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 0x01);
             return writeBytes("kaputt.tavrinboard", bytes);
         },
         kPassphrase, "Import fehlgeschlagen | Passphrase falsch oder Datei beschädigt."},
    };
    makeBoard("Quelle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts pile up in the fake, so without this the second case would also see the alert of
        // the first.
        alerts.clear();
        const QString path = c.makeFile();
        state->reload(*env);
        // Made after the last reload: seen only if the failed import reloads the lists.
        const Board later = makeBoard("Später");
        const qint64 token = env->refreshToken();

        importFile(path, c.passphrase);

        EXPECT_EQ(alertTexts(), QStringList{c.alert});
        // Quelle and Später, and nothing from the file.
        EXPECT_EQ(boards().boards().size(), 2);
        EXPECT_EQ(state->boards().constLast().id, later.id);
        // A failed import reloads the lists but does not raise the refresh token, since no stored
        // data changed.
        EXPECT_EQ(env->refreshToken(), token);
        EXPECT_FALSE(transfer->isBusy());
        // Takes the count back to one board, which the check for two in the next case depends on.
        boards().deleteBoard(*later.id);
    }
}

TEST_F(BoardTransferTest, MissingFileAndUnwritablePlaceGiveTheSystemsReason) {
    const Board board = makeBoard("Rechnungen");
    state->reload(*env);

    // The faked dialog hands over a path that a real open dialog would hardly offer. It stands for
    // a file that vanishes between the choice and the reading.
    importFile(pathOf("gibt-es-nicht.tavrinboard"));
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().constLast().message, "Import fehlgeschlagen");
    EXPECT_TRUE(alerts.alerts().constLast().informativeText.startsWith(
        "Die Datei „" + pathOf("gibt-es-nicht.tavrinboard") + "“ konnte nicht gelesen werden"));

    // The folder `fehlt` does not exist, so the writing fails in the background part. The alerts
    // are not cleared in between, which is why two are expected.
    exportBoard(board, pathOf("fehlt/Rechnungen.tavrinboard"));
    ASSERT_EQ(alerts.alerts().size(), 2);
    EXPECT_EQ(alerts.alerts().constLast().message, "Export fehlgeschlagen");
    EXPECT_TRUE(alerts.alerts().constLast().informativeText.contains(
        "konnte nicht gespeichert werden"));
    EXPECT_EQ(boards().boards().size(), 1);
}

// The store refuses the second item of the file: the board made just before it must go too.
TEST_F(BoardTransferTest, FailureMidImportLeavesNoBoardBehind) {
    const Board board = makeBoard("Rechnungen");
    addText(board, "eins");
    addText(board, "zwei");
    clips().insert(textClip("Geschichte", now()));
    const QString path = pathOf("alles.tavrinbackup");
    // A full backup and not a single board, so that the failure in the board items can also show
    // what happens to the history in the same file.
    BackupService::writeFile(
        path, BackupService::encrypt(
                  BackupService::makeFullPayload(clips(), boards()).payload, kPassphrase));
    executeSql("DELETE FROM clipItem");
    state->reload(*env);
    const QList<Board> before = boards().boards();
    StoreFaults faults(env->database());
    // The store already holds two items. The first imported item finds a count of 2 and goes in;
    // the second finds 3 and is refused, with the new board and one item already written.
    faults.failWhere("INSERT", "boardItem", "(SELECT count(*) FROM boardItem) >= 3");

    importFile(path);

    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().constFirst().message, "Import fehlgeschlagen");
    // Compares the complete boards, not just their number, so a changed order or name would show
    // too.
    EXPECT_EQ(boards().boards(), before);
    EXPECT_EQ(boards().items(*board.id).size(), 2);
    EXPECT_TRUE(clips().recent(10).isEmpty());  // the history of the file is not kept either

    // The same file goes in once the fault is removed. This shows that the fault caused the
    // failure and that the failed attempt left nothing behind that blocks another try.
    faults.clear();
    alerts.clear();
    importFile(path);
    EXPECT_TRUE(alerts.alerts().isEmpty());
    EXPECT_EQ(boards().boards().size(), 2);
    EXPECT_EQ(clips().recent(10).size(), 1);
}

// The import and the second export start while the first export waits for its passphrase. Both are
// dropped, not queued: one prompt is pending and no open dialog has appeared.
TEST_F(BoardTransferTest, OneRunAtATime) {
    const Board board = makeBoard("Rechnungen");
    state->reload(*env);

    transfer->exportBoardWithPassphrase(board);
    transfer->importBoardFile();
    transfer->exportBoardWithPassphrase(board);
    EXPECT_EQ(prompt.pendingCount(), 1);
    EXPECT_TRUE(fileDialogs.requests().isEmpty());
    // The sidebar reports the busy state of the same transfer, so its view and the transfer cannot
    // disagree.
    EXPECT_TRUE(sidebar->isTransferBusy());

    prompt.answer(kPassphrase);
    fileDialogs.answer(pathOf("a.tavrinboard"));
    sidebar->importBoardFile();  // while the file is written
    // The one request is the export's save dialog; the import started from the sidebar asked for
    // nothing.
    EXPECT_EQ(fileDialogs.requests().size(), 1);
    runTransfer();
    EXPECT_FALSE(sidebar->isTransferBusy());
    EXPECT_TRUE(QFile::exists(pathOf("a.tavrinboard")));
}

// A board that has not been stored has no id to read items by. The call returns before the prompt
// and does not leave the transfer busy.
TEST_F(BoardTransferTest, BoardWithoutIdIsNotExported) {
    Board unsaved;
    unsaved.name = "Ohne";
    transfer->exportBoardWithPassphrase(unsaved);
    EXPECT_TRUE(prompt.titles().isEmpty());
    EXPECT_FALSE(transfer->isBusy());
}

TEST_F(BoardTransferTest, ATransferGoneBeforeItsBackgroundPartTouchesNothing) {
    const Board board = makeBoard("Rechnungen");
    state->reload(*env);
    transfer->exportBoardWithPassphrase(board);
    prompt.answer(kPassphrase);
    // This answer queues the background part, which has not run yet when the transfer is destroyed
    // below.
    fileDialogs.answer(pathOf("spaet.tavrinboard"));

    // The sidebar forwards calls to the transfer, so it is released first. The queued work then
    // runs with its transfer gone and has to notice that before it writes the file or reports a
    // result.
    sidebar.reset();
    transfer.reset();
    runTransfer();

    EXPECT_FALSE(QFile::exists(pathOf("spaet.tavrinboard")));
    EXPECT_TRUE(alerts.alerts().isEmpty());
}

}  // namespace
