// The backup file format: layout, key derivation, sealing, JSON, and the errors of bad files.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BackupError.h"
#include "BackupService.h"
#include "CipherError.h"
#include "ContentCipher.h"
#include "FakeSettingsBackend.h"

namespace {

// The horse lies outside the basic plane: two UTF-16 units in a QString, four bytes in UTF-8. A
// key derived from anything but the UTF-8 bytes would not match the one handBuiltFile makes.
const QString kPassphrase = QStringLiteral("Korrekt Pferd 🐎 Batterie");

// A random source that hands out 0x00, 0x01, 0x02, ... so salt and nonce are known.
RandomBytesSource countingRandom() {
    // The counter is shared because a std::function may be copied, and separate counters would
    // repeat bytes. The salt is drawn first and takes 00 to 0f, then the nonce takes 10 to 1b.
    // Returning 0 reports success.
    auto next = std::make_shared<unsigned char>(0);
    return [next](unsigned char* buffer, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) buffer[i] = (*next)++;
        return std::int32_t(0);
    };
}

// Times are built in UTC so that the tests give the same result in every time zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Sets the three values the tests vary. The rest keeps its defaults, so optional fields stay
// absent unless a caller fills them.
BackupService::ClipDTO clipDTO(ClipItemKind kind, std::optional<QString> text,
                               const QDateTime& createdAt) {
    BackupService::ClipDTO clip;
    clip.kind = kind;
    clip.plainText = std::move(text);
    clip.createdAt = createdAt;
    return clip;
}

// One of every kind of value the file carries.
BackupService::Payload samplePayload() {
    // The golden file is made from exactly these values, so any change here changes its bytes and
    // calls for rewriting it.
    BackupService::Payload payload;
    payload.exportedAt = utc(2025, 3, 1, 17, 4, 9, 120);

    // The text needs JSON escaping for its line break and quotes, and UTF-8 for the umlauts and
    // the emoji. The single millisecond in the date must not be lost either.
    BackupService::ClipDTO greeting = clipDTO(
        ClipItemKind::text, QStringLiteral("Grüezi 👋\n\"zäme\""), utc(2025, 2, 28, 8, 0, 0, 1));
    greeting.isPinned = true;
    greeting.sourceAppBundleID = QStringLiteral("org.mozilla.firefox");
    greeting.sourceAppName = QStringLiteral("Firefox");
    // A clip without text, so plainText is left out. Its 999 milliseconds would jump to the next
    // year if dates were rounded to whole seconds.
    BackupService::ClipDTO picture =
        clipDTO(ClipItemKind::image, std::nullopt, utc(2024, 12, 31, 23, 59, 59, 999));
    // The bytes include 00 and ff, which would not survive being handled as text.
    picture.imageData = QByteArray::fromHex("89504e470d0a1a0a00ff10");
    picture.ocrText = QStringLiteral("Rechnung 2025");
    // This date lies before the format's origin in 2001 and is therefore written as a negative
    // number: 366 days back, or -31622400 seconds.
    BackupService::ClipDTO files = clipDTO(
        ClipItemKind::file, QStringLiteral("/home/a/Bericht.pdf"), utc(2000, 1, 1, 0, 0, 0, 0));
    files.fileURLs = {QStringLiteral("/home/a/Bericht.pdf"), QStringLiteral("/home/a/Bilder")};
    payload.history = {greeting, picture, files};

    BackupService::ClipDTO rich =
        clipDTO(ClipItemKind::richText, QStringLiteral("fett"), utc(2025, 1, 2, 3, 4, 5, 6));
    rich.rtfData = QByteArray("{\\rtf1 \\b fett\\b0}");
    BackupService::BoardDTO board;
    board.name = QStringLiteral("Rezepte");
    board.colorHex = QStringLiteral("#EF5350");
    board.symbolName = QStringLiteral("star");
    board.isProtected = true;
    // One item with a title and one without, so that both forms of the optional value are covered.
    board.items = {
        {QStringLiteral("Zopf"),
         clipDTO(ClipItemKind::text, QStringLiteral("500 g Mehl"), utc(2025, 1, 1, 12, 0, 0, 0))},
        {std::nullopt, rich}};
    payload.boards = {board};
    return payload;
}

// What an independent writer does: PBKDF2 and AES-GCM straight from OpenSSL, JSON by hand.
QByteArray handBuiltFile(const QByteArray& json, const QString& passphrase) {
    // 16 bytes, the length the format reserves for the salt. They differ from the counting source,
    // so the reader has to take the salt from the file.
    const QByteArray salt = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    const QByteArray password = passphrase.toUtf8();
    QByteArray key(32, '\0');
    // Hash, 210000 rounds and 32-byte key length have to equal those of BackupService, or no file
    // built here would open. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                reinterpret_cast<const unsigned char*>(salt.constData()),
                                int(salt.size()), 210000, EVP_sha256(), 32,
                                reinterpret_cast<unsigned char*>(key.data())),
              1);
    // The layout is 8 bytes of magic, 16 bytes of salt and then the sealed box. The JSON goes in
    // as given, so a test can seal content that encodePayload would not write.
    return QByteArray("TAVRNBK1") + salt + ContentCipher(key).seal(json);
}

// Returns the case of the error that decrypting raises. If none is raised, it records a failure
// and returns fileReadFailed, which no caller expects, so the caller's comparison fails as well.
// Exceptions of other types pass through and fail the test.
BackupError::Case decryptFailure(const QByteArray& file, const QString& passphrase = kPassphrase) {
    try {
        BackupService::decrypt(file, passphrase);
    } catch (const BackupError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "the file was opened";
    return BackupError::Case::fileReadFailed;
}

}  // namespace

// --- Golden and hand-built files ---------------------------------------------------------

// The committed file was written by this format with salt 00..0f and nonce 10..1b. A change
// of layout, key derivation, date origin or JSON encoding changes these bytes.
// TAVRIN_UPDATE_GOLDEN=1 rewrites the file after a deliberate format change.
TEST(BackupFileTest, GoldenFileIsReproducedAndRead) {
    const QString path = QStringLiteral(TAVRIN_TEST_DATA_DIR "/golden.tavrinbackup");
    const QByteArray written =
        BackupService::encrypt(samplePayload(), kPassphrase, countingRandom());

    // The file is rewritten before it is read, so a run with the variable set compares the new
    // bytes with themselves. It takes a run without it to test against the committed file.
    if (qEnvironmentVariableIsSet("TAVRIN_UPDATE_GOLDEN")) BackupService::writeFile(path, written);
    const QByteArray golden = BackupService::readFile(path);

    // Compared as hex so that a failure prints readable text instead of raw bytes.
    EXPECT_EQ(written.toHex(), golden.toHex());
    EXPECT_EQ(golden.first(8), QByteArray("TAVRNBK1"));
    EXPECT_EQ(golden.mid(8, 16).toHex(), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(golden.mid(24, 12).toHex(), "101112131415161718191a1b");
    // 52 is the fixed overhead: 8 magic, 16 salt, 12 nonce and 16 tag. GCM adds no padding, so the
    // ciphertext is as long as the JSON.
    EXPECT_EQ(golden.size(), 52 + BackupService::encodePayload(samplePayload()).size());
    EXPECT_EQ(BackupService::decrypt(golden, kPassphrase), samplePayload());
}

TEST(BackupFileTest, HandBuiltFileIsRead) {
    // Escaped slashes, an unknown key, nulls for optional values, a newer version, a kind we
    // do not know, a board without "isProtected", dates before and after 2001.
    const QByteArray json = R"({
      "version": 2, "exportedAt": 762541449.12, "comesFromTheFuture": {"a": [1, 2]},
      "history": [
        {"kind": "html", "plainText": "Hallo", "fileURLs": [], "createdAt": 0,
         "isPinned": true, "rtfData": null, "sourceAppName": null},
        {"kind": "file", "plainText": "\/home\/a\/Bericht.pdf",
         "fileURLs": ["\/home\/a\/Bericht.pdf"], "createdAt": -86400.5, "isPinned": false,
         "sourceAppBundleID": "org.gnome.Nautilus", "sourceAppName": "Dateien"},
        {"kind": "image", "imageData": "AAEC\/w==", "ocrText": "Rechnung", "fileURLs": [],
         "createdAt": 762541449.123, "isPinned": false}
      ],
      "boards": [
        {"name": "Rezepte", "colorHex": "#EF5350",
         "items": [{"title": "Zopf", "clip": {"kind": "text", "plainText": "500 g Mehl",
                    "fileURLs": [], "createdAt": 1.5, "isPinned": false}},
                   {"clip": {"kind": "richText", "plainText": "fett", "rtfData": "e1xydGYxfQ==",
                    "fileURLs": [], "createdAt": 2, "isPinned": false}}]}
      ]})";

    const BackupService::Payload payload =
        BackupService::decrypt(handBuiltFile(json, kPassphrase), kPassphrase);

    // A higher version number is no reason for refusal; the number is simply passed on.
    EXPECT_EQ(payload.version, 2);
    // 762541449.12 seconds are 8825 days, 17 hours, 4 minutes and 9.12 seconds, counted from the
    // start of 2001.
    EXPECT_EQ(payload.exportedAt, utc(2025, 3, 1, 17, 4, 9, 120));
    ASSERT_EQ(payload.history.size(), 3);
    const auto& hello = payload.history[0];
    // The unknown kind "html" is read as text, so a clip of a newer kind keeps its content instead
    // of making the file unreadable.
    EXPECT_EQ(hello.kind, ClipItemKind::text);
    EXPECT_EQ(hello.plainText, QStringLiteral("Hallo"));
    EXPECT_EQ(hello.createdAt, utc(2001, 1, 1, 0, 0, 0, 0));
    EXPECT_TRUE(hello.isPinned);
    // A null in the JSON and a missing key come to the same thing for an optional value: here
    // rtfData is null, while in the other clips it is missing.
    EXPECT_FALSE(hello.rtfData.has_value());
    EXPECT_FALSE(hello.sourceAppName.has_value());
    const auto& file = payload.history[1];
    EXPECT_EQ(file.kind, ClipItemKind::file);
    EXPECT_EQ(file.fileURLs, QStringList{QStringLiteral("/home/a/Bericht.pdf")});
    // -86400.5 is one day and half a second before the origin. Dropping the fraction or rounding
    // toward zero would give midnight of 31 December instead.
    EXPECT_EQ(file.createdAt, utc(2000, 12, 30, 23, 59, 59, 500));
    EXPECT_EQ(file.sourceAppBundleID, QStringLiteral("org.gnome.Nautilus"));
    const auto& image = payload.history[2];
    // The slash is escaped in the JSON, so the Base64 text is AAEC/w== only after parsing. It
    // decodes to the four bytes 00 01 02 ff.
    EXPECT_EQ(image.imageData, QByteArray::fromHex("000102ff"));
    EXPECT_EQ(image.ocrText, QStringLiteral("Rechnung"));
    // A double cannot hold .123 exactly, so the value has to be rounded to the nearest
    // millisecond; cutting it off could give 122.
    EXPECT_EQ(image.createdAt, utc(2025, 3, 1, 17, 4, 9, 123));

    ASSERT_EQ(payload.boards.size(), 1);
    const auto& board = payload.boards[0];
    EXPECT_EQ(board.name, QStringLiteral("Rezepte"));
    // A missing isProtected counts as false, unlike isPinned in a clip, whose absence makes the
    // payload invalid.
    EXPECT_FALSE(board.isProtected);
    EXPECT_FALSE(board.symbolName.has_value());
    ASSERT_EQ(board.items.size(), 2);
    EXPECT_EQ(board.items[0].title, QStringLiteral("Zopf"));
    EXPECT_EQ(board.items[0].clip.createdAt, utc(2001, 1, 1, 0, 0, 1, 500));
    EXPECT_FALSE(board.items[1].title.has_value());
    EXPECT_EQ(board.items[1].clip.rtfData, QByteArray("{\\rtf1}"));
}

TEST(BackupFileTest, EncodingLeavesOutAbsentValuesAndWritesReferenceDates) {
    BackupService::Payload payload;
    // 10.25 has an exact binary form, so the number in the JSON can be compared as text.
    payload.exportedAt = utc(2001, 1, 1, 0, 0, 10, 250);
    payload.history = {clipDTO(ClipItemKind::url, std::nullopt, utc(2001, 1, 1, 0, 0, 0, 0))};
    const QByteArray json = BackupService::encodePayload(payload);

    // Absent optional values lose their key altogether instead of being written as null.
    EXPECT_FALSE(json.contains("null")) << json.constData();
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_TRUE(json.contains(R"("exportedAt":10.25)")) << json.constData();
    // The list is written even when empty, because decoding insists on the key being there.
    EXPECT_TRUE(json.contains(R"("fileURLs":[])"));
    EXPECT_TRUE(json.contains(R"("kind":"url")"));
    EXPECT_TRUE(json.contains(R"("version":1)"));
    EXPECT_EQ(BackupService::decodePayload(json), payload);
}

TEST(BackupFileTest, SameInputGivesADifferentFileEachTime) {
    // Without a third argument, encrypt uses its default random source. Fresh salt and nonce
    // matter because the same key and nonce used for two texts would break the protection GCM
    // gives.
    const QByteArray first = BackupService::encrypt(samplePayload(), kPassphrase);
    const QByteArray second = BackupService::encrypt(samplePayload(), kPassphrase);
    EXPECT_NE(first.mid(8, 16), second.mid(8, 16)) << "salt";
    EXPECT_NE(first.mid(24, 12), second.mid(24, 12)) << "nonce";
    // The box contents start at 36, after magic, salt and nonce. The new salt also leads to
    // another key, so the ciphertext differs for both reasons.
    EXPECT_NE(first.mid(36), second.mid(36)) << "ciphertext";
    EXPECT_EQ(BackupService::decrypt(second, kPassphrase), samplePayload());
}

TEST(BackupFileTest, EmptyPassphraseIsTheCallersBusiness) {
    // The empty passphrase is used like any other, with no error, so a caller that wants to forbid
    // it has to check first. A single space gives a different key, which shows that nothing is
    // trimmed.
    const QByteArray file = BackupService::encrypt(samplePayload(), QString(), countingRandom());
    EXPECT_EQ(BackupService::decrypt(file, QString()), samplePayload());
    EXPECT_EQ(decryptFailure(file, QStringLiteral(" ")), BackupError::Case::wrongPassphrase);
}

TEST(BackupFileTest, FailingRandomSourceWritesNothing) {
    // A result other than 0 means that no random bytes were delivered. Going on with an unfilled
    // buffer would give a predictable salt or nonce, so encrypt has to throw. The error is a
    // CipherError, which a handler for BackupError alone would miss.
    const RandomBytesSource broken = [](unsigned char*, std::size_t) { return std::int32_t(-1); };
    EXPECT_THROW(BackupService::encrypt(samplePayload(), kPassphrase, broken), CipherError);
}

// --- Bad files ---------------------------------------------------------------------------

TEST(BackupFileTest, BadFilesAreToldApart) {
    // Known salt and nonce make every damaged variant below the same in each run.
    const QByteArray good = BackupService::encrypt(samplePayload(), kPassphrase, countingRandom());
    // Returns a copy with the lowest bit of one byte inverted. Offset 23 is the last salt byte, 24
    // the first of the nonce, 40 lies in the ciphertext that starts at 36, and the last byte
    // belongs to the tag.
    auto flipped = [&](qsizetype offset) {
        QByteArray copy = good;
        copy[offset] = char(copy[offset] ^ 0x01);
        return copy;
    };
    struct Case {
        const char* name;
        QByteArray file;
        QString passphrase;
        BackupError::Case expected;
    };
    // The line runs between 24 and 25 bytes: a file with nothing behind the salt, or with another
    // magic, has the wrong format. Beyond that, every failure reads as a wrong passphrase, because
    // authentication cannot tell a wrong key from damaged data. The zip sample is 64 bytes long,
    // so its length is not what gets it refused.
    const Case cases[] = {
        {"empty", QByteArray(), kPassphrase, BackupError::Case::invalidFormat},
        {"magic only", QByteArray("TAVRNBK1"), kPassphrase, BackupError::Case::invalidFormat},
        {"magic and salt, 24 bytes", good.first(24), kPassphrase, BackupError::Case::invalidFormat},
        {"other magic", QByteArray("TAVRNBK2") + good.mid(8), kPassphrase,
         BackupError::Case::invalidFormat},
        {"a zip file", QByteArray("PK\x03\x04") + QByteArray(60, 'x'), kPassphrase,
         BackupError::Case::invalidFormat},
        {"25 bytes", good.first(25), kPassphrase, BackupError::Case::wrongPassphrase},
        {"51 bytes: box shorter than nonce and tag", good.first(51), kPassphrase,
         BackupError::Case::wrongPassphrase},
        {"truncated by one byte", good.chopped(1), kPassphrase, BackupError::Case::wrongPassphrase},
        {"one byte appended", good + QByteArray(1, '\0'), kPassphrase,
         BackupError::Case::wrongPassphrase},
        {"wrong passphrase", good, QStringLiteral("Korrekt Pferd 🐎 batterie"),
         BackupError::Case::wrongPassphrase},
        {"changed salt", flipped(23), kPassphrase, BackupError::Case::wrongPassphrase},
        {"changed nonce", flipped(24), kPassphrase, BackupError::Case::wrongPassphrase},
        {"changed ciphertext", flipped(40), kPassphrase, BackupError::Case::wrongPassphrase},
        {"changed tag", flipped(good.size() - 1), kPassphrase, BackupError::Case::wrongPassphrase},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decryptFailure(c.file, c.passphrase), c.expected) << c.name;
    }
    // The good file still opens: the cases above did not pass by accident.
    EXPECT_EQ(BackupService::decrypt(good, kPassphrase), samplePayload());
}

TEST(BackupFileTest, ErrorsDescribeThemselves) {
    // Without a stored language the texts come out in German.
    EXPECT_EQ(BackupError(BackupError::Case::invalidFormat).description(),
              QStringLiteral("Das ist keine gültige Tavrin-Sicherung."));
    EXPECT_EQ(BackupError(BackupError::Case::wrongPassphrase).description(),
              QStringLiteral("Passphrase falsch oder Datei beschädigt."));
    FakeSettingsBackend settings;
    // The standard backend is now a pointer to a local object. It must be taken back before that
    // object goes out of scope, and before other tests ask for texts.
    SettingsBackend::setStandard(&settings);
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    // The text is fetched while the English setting is in force and compared after the backend is
    // reset, so a failed check cannot leave the setting behind.
    const QString english = BackupError(BackupError::Case::wrongPassphrase).description();
    SettingsBackend::setStandard(nullptr);
    EXPECT_EQ(english, QStringLiteral("Wrong passphrase or damaged file."));
}

TEST(BackupFileTest, AuthenticPayloadThatDoesNotDecodeIsRefused) {
    // Only the required fileURLs is missing here. The seal itself is correct, so the refusal has
    // to come from decoding.
    const QByteArray missingFiles = R"({"version":1,"exportedAt":0,"boards":[],"history":[
        {"kind":"text","plainText":"x","createdAt":0,"isPinned":false}]})";
    EXPECT_EQ(decryptFailure(handBuiltFile(missingFiles, kPassphrase)),
              BackupError::Case::wrongPassphrase);
    // Content that is not JSON at all is reported just like a missing value.
    EXPECT_EQ(decryptFailure(handBuiltFile("not json", kPassphrase)),
              BackupError::Case::wrongPassphrase);
}

// Payload texts that must not decode, each one change away from a valid one.
TEST(BackupFileTest, PayloadsMissingRequiredValuesAreRefused) {
    const QString clip = QStringLiteral(
        R"({"kind":"text","plainText":"x","fileURLs":[],"createdAt":0,"isPinned":false})");
    // The %1 takes the clip, so one replacement in the finished text can hit the payload or the
    // clip inside it.
    const QString valid =
        QStringLiteral(R"({"version":1,"exportedAt":0,"history":[%1],"boards":[]})");
    // Proves that the template decodes unchanged, so each refusal below is due to its one
    // replacement.
    ASSERT_NO_THROW(BackupService::decodePayload(valid.arg(clip).toUtf8()));

    struct Case {
        const char* name;
        QString from;
        QString to;
    };
    // The patterns take a neighbouring comma with them where a value is removed, which keeps the
    // JSON well formed. The Base64 case needs strict decoding, since Qt by default skips
    // characters outside the alphabet and would return empty data. The pin case shows that 0 is
    // not accepted for false.
    const Case cases[] = {
        {"no fileURLs", QStringLiteral(R"("fileURLs":[],)"), QString()},
        {"no createdAt", QStringLiteral(R"("createdAt":0,)"), QString()},
        {"no isPinned", QStringLiteral(R"(,"isPinned":false)"), QString()},
        {"no kind", QStringLiteral(R"("kind":"text",)"), QString()},
        {"null createdAt", QStringLiteral(R"("createdAt":0)"),
         QStringLiteral(R"("createdAt":null)")},
        {"date as text", QStringLiteral(R"("createdAt":0)"), QStringLiteral(R"("createdAt":"0")")},
        {"pin as number", QStringLiteral(R"("isPinned":false)"), QStringLiteral(R"("isPinned":0)")},
        {"file path not text", QStringLiteral(R"("fileURLs":[])"),
         QStringLiteral(R"("fileURLs":[1])")},
        {"bad base64", QStringLiteral(R"("plainText":"x")"), QStringLiteral(R"("rtfData":"@@@@")")},
        {"version as text", QStringLiteral(R"("version":1)"), QStringLiteral(R"("version":"1")")},
        {"no history", QStringLiteral(R"("history":[%1],)").arg(clip), QString()},
        {"boards not an array", QStringLiteral(R"("boards":[])"), QStringLiteral(R"("boards":{})")},
        {"board without items", QStringLiteral(R"("boards":[])"),
         QStringLiteral(R"("boards":[{"name":"a","colorHex":"#000000"}])")},
        {"item without clip", QStringLiteral(R"("boards":[])"),
         QStringLiteral(R"("boards":[{"name":"a","colorHex":"#000000","items":[{"title":"t"}]}])")},
        {"top level array", valid.arg(clip), QStringLiteral("[%1]").arg(valid.arg(clip))},
    };
    for (const Case& c : cases) {
        QString text = valid.arg(clip);
        // A pattern that no longer occurs would leave the text valid, and the failure would then
        // point at the decoder instead of at this table.
        ASSERT_TRUE(text.contains(c.from)) << c.name;
        text.replace(c.from, c.to);
        try {
            BackupService::decodePayload(text.toUtf8());
            ADD_FAILURE() << c.name << ": decoded " << text.toStdString();
        } catch (const BackupError& error) {
            EXPECT_EQ(error.errorCase(), BackupError::Case::wrongPassphrase) << c.name;
        }
    }
}

// A date the history could not read back makes the file invalid as a whole, before anything
// is stored: only years 1 to 9999 are dates.
TEST(BackupFileTest, DatesOutsideYearsOneToNineThousandNineHundredNinetyNineAreInvalid) {
    // Seconds since 2001-01-01 00:00 UTC, the file's origin, with millisecond precision.
    const auto seconds = [](const QDateTime& time) {
        // The subtracted number is 2001-01-01 in Unix milliseconds. Near the year 9999
        // neighbouring doubles lie about 0.00003 seconds apart, so three decimals still come out
        // right.
        return QString::number(double(time.toMSecsSinceEpoch() - 978307200000LL) / 1000.0, 'f', 3);
    };
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const QString valid = QStringLiteral(
        R"({"version":1,"exportedAt":%1,"boards":[],"history":[)"
        R"({"kind":"text","plainText":"x","fileURLs":[],"createdAt":%2,"isPinned":false}]})");

    // Both ends of the range are themselves allowed, and they have to come back exact to the
    // millisecond.
    for (const QDateTime& edge : {first, last}) {
        const BackupService::Payload payload = BackupService::decodePayload(
            valid.arg(seconds(edge), seconds(edge)).toUtf8());
        EXPECT_EQ(payload.exportedAt, edge);
        // On an empty list value(0) returns a default clip, so a lost entry fails the comparison
        // instead of reading out of bounds.
        EXPECT_EQ(payload.history.value(0).createdAt, edge);
    }

    // The first two rows miss the range by a single millisecond. 1e300 does not fit a 64-bit
    // integer, and converting such a double is undefined in C++, so the range has to be tested
    // before the conversion. The last row shows that exportedAt is held to the same limits.
    const struct {
        const char* name;
        QString exportedAt;
        QString createdAt;
    } cases[] = {
        {"a millisecond after 9999", QStringLiteral("0"), seconds(last.addMSecs(1))},
        {"a millisecond before year 1", QStringLiteral("0"), seconds(first.addMSecs(-1))},
        {"ten trillion seconds on", QStringLiteral("0"), QStringLiteral("1e13")},
        {"ten trillion seconds back", QStringLiteral("0"), QStringLiteral("-1e13")},
        {"the old largest date", QStringLiteral("0"), QStringLiteral("1e14")},
        {"far beyond", QStringLiteral("0"), QStringLiteral("1e300")},
        {"exported after 9999", seconds(last.addSecs(1)), QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        const QByteArray json = valid.arg(c.exportedAt, c.createdAt).toUtf8();
        try {
            BackupService::decodePayload(json);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const BackupError& error) {
            // Unlike a missing or mistyped value, which is reported as wrongPassphrase, a date out
            // of range is an invalid format.
            EXPECT_EQ(error.errorCase(), BackupError::Case::invalidFormat) << c.name;
        }
        // The authentic file says the same: it opens, but it is no valid backup.
        EXPECT_EQ(decryptFailure(handBuiltFile(json, kPassphrase)),
                  BackupError::Case::invalidFormat)
            << c.name;
    }
}

// --- Files on disk -----------------------------------------------------------------------

TEST(BackupFileTest, BoardExportFileNames) {
    // Slashes, backslashes and control characters are removed, then dots and spaces at the start
    // and spaces at the end. So "../../.ssh/authorized_keys" first becomes
    // ".....sshauthorized_keys" and then loses its five dots. Dots inside a name stay, and a name
    // with nothing left becomes "Board".
    const struct {
        QString boardName;
        QString expected;
    } cases[] = {
        {QStringLiteral("Rezepte"), QStringLiteral("Rezepte.tavrinboard")},
        {QStringLiteral("../../.ssh/authorized_keys"),
         QStringLiteral("sshauthorized_keys.tavrinboard")},
        {QStringLiteral(".versteckt"), QStringLiteral("versteckt.tavrinboard")},
        {QStringLiteral(" . .. a.b "), QStringLiteral("a.b.tavrinboard")},
        {QStringLiteral("C:\\Temp\\x"), QStringLiteral("C:Tempx.tavrinboard")},
        {QStringLiteral("Zeile\nzwei\t"), QStringLiteral("Zeilezwei.tavrinboard")},
        {QStringLiteral("..."), QStringLiteral("Board.tavrinboard")},
        {QString(), QStringLiteral("Board.tavrinboard")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupService::boardExportFileName(c.boardName), c.expected)
            << c.boardName.toStdString();
    }

    // Long names are cut at a character boundary to fit a file name.
    const QString longName = QString(300, QChar(u'ä'));
    // Each ä takes two bytes in UTF-8, 600 in all, while common file systems allow 255 per name.
    // The suffix needs 12, which leaves 243, or 121 whole letters; a plain cut at that byte would
    // split the next one.
    const QString cut = BackupService::boardExportFileName(longName);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("ä.tavrinboard")));
}

TEST(BackupFileTest, WriteFileReplacesWholeAndKeepsItPrivate) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Rezepte.tavrinboard"));
    BackupService::writeFile(path, QByteArray(1000, 'a'));
    // The second content is much shorter than the first, so anything left of the 1000 bytes would
    // show when the file is read back.
    BackupService::writeFile(path, QByteArray("kurz"));

    EXPECT_EQ(BackupService::readFile(path), QByteArray("kurz"));
    // In Qt's permission flags 0x0077 covers read, write and execute for group and others. The
    // owner's bits are left out of the check.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions())
        << "readable by others";
    // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Rezepte.tavrinboard")})
        << "a temporary file was left behind";

    try {
        // Missing folders are not created; the caller gets a write error instead.
        BackupService::writeFile(folder.filePath(QStringLiteral("fehlt/x.tavrinboard")), "x");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const BackupError& error) {
        EXPECT_EQ(error.errorCase(), BackupError::Case::fileWriteFailed);
    }
    try {
        // A file that is not there raises an error, so it cannot be mistaken for an empty one,
        // which decrypt would call an invalid format.
        BackupService::readFile(folder.filePath(QStringLiteral("fehlt.tavrinbackup")));
        ADD_FAILURE() << "read a missing file";
    } catch (const BackupError& error) {
        EXPECT_EQ(error.errorCase(), BackupError::Case::fileReadFailed);
    }
}
