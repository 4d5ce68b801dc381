#pragma once

#include "Board.h"
#include "ClipItem.h"
#include "ClipItemKind.h"
#include "ContentKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppDatabase;
class BoardStore;
class ClipStore;

// The passphrase-protected file of a full backup (history and every board, ".tavrinbackup")
// and of a single board's export (".tavrinboard"). Both are one format:
//
//   offset 0   8 bytes   magic "TAVRNBK1"
//          8  16 bytes   salt, random per file
//         24  12 bytes   AES-GCM nonce, random per file
//         36   n bytes   AES-256-GCM ciphertext of the payload's UTF-8 JSON text
//       36+n  16 bytes   tag (no associated data)
//
// The key is PBKDF2-HMAC-SHA256 over the passphrase's UTF-8 bytes exactly as given (no
// normalisation, no trimming), the 16 salt bytes and 210,000 rounds, 32 bytes long. Bytes 24
// to the end are a sealed box in the layout of the content columns.
//
// JSON: dates are numbers of seconds (with fraction, millisecond precision) since
// 2001-01-01 00:00:00 UTC; bytes are standard base64 with "=" fill; absent optional values
// are left out (null is read as absent); unknown keys are ignored; key order means nothing.
// Not carried: ids, thumbnails (rebuilt on restore), custom titles of history clips, expiry
// times, hashes, sizes, board sort orders, creation times and groups, last-use times.
//
// No instances, no state: every operation is synchronous and runs on the caller's thread.
// Key derivation takes about a tenth of a second per encrypt and per decrypt, and the whole
// file, JSON text and payload are held in memory at once, full images included.
class BackupService {
public:
    BackupService() = delete;

    static constexpr QByteArrayView kMagic{"TAVRNBK1"};
    static constexpr qsizetype kSaltSize = 16;
    static constexpr int kKeyDerivationRounds = 210000;
    static constexpr qsizetype kKeySize = 32;
    static constexpr int kPayloadVersion = 1;
    static constexpr int kThumbnailMaxPixelSize = 320;
    static inline const QString kBackupExtension = QStringLiteral("tavrinbackup");
    static inline const QString kBoardExportExtension = QStringLiteral("tavrinboard");

    // Makes a JPEG thumbnail of image bytes (longer side at most the given size); none when
    // the bytes do not decode. Injected so that storage does not depend on capture.
    using ThumbnailMaker =
        std::function<std::optional<QByteArray>(const QByteArray& imageData, int maxPixelSize)>;

    // One history clip, or the content of one board item.
    struct ClipDTO {
        ClipItemKind kind = ClipItemKind::text;  // a raw value we do not know reads as text
        std::optional<QString> plainText;
        std::optional<QByteArray> rtfData;
        std::optional<QByteArray> imageData;  // full image bytes
        std::optional<QString> ocrText;
        QStringList fileURLs;                 // file paths; always written
        std::optional<QString> sourceAppBundleID;
        std::optional<QString> sourceAppName;
        QDateTime createdAt;                  // UTC, millisecond precision
        bool isPinned = false;

        bool operator==(const ClipDTO& other) const = default;
    };

    struct BoardItemDTO {
        std::optional<QString> title;
        ClipDTO clip;

        bool operator==(const BoardItemDTO& other) const = default;
    };

    struct BoardDTO {
        QString name;
        QString colorHex;
        std::optional<QString> symbolName;
        bool isProtected = false;  // absent in a file reads as false
        QList<BoardItemDTO> items;  // top item first

        bool operator==(const BoardDTO& other) const = default;
    };

    struct Payload {
        int version = kPayloadVersion;  // written as 1; any integer is read and ignored
        QDateTime exportedAt;           // UTC
        QList<ClipDTO> history;         // list order: pinned first, then newest first
        QList<BoardDTO> boards;         // display order

        bool operator==(const Payload& other) const = default;
    };

    // A payload made from the stores, and what it had to leave out. Nothing is left out
    // silently: a clip row that does not open is missing from the history, and an image
    // whose stored full image cannot be read or opened is written without its image bytes.
    struct Export {
        Payload payload;
        qint64 clipsLeftOut = 0;   // history rows that could not be opened
        qint64 imagesLeftOut = 0;  // image clips and image items written without their image
    };

    // --- The file ------------------------------------------------------------------------

    // Payload and passphrase -> file bytes, with fresh salt and nonce from `random` (16 and
    // 12 bytes, salt first). Throws BackupError::invalidFormat when the key cannot be
    // derived, CipherError::sealFailed when the random source or sealing fails.
    static QByteArray encrypt(const Payload& payload, const QString& passphrase,
                              const RandomBytesSource& random = systemRandomBytes);

    // File bytes -> payload. Throws only BackupError: `invalidFormat` for 24 bytes or fewer or
    // another magic (the name and extension of the file are never looked at), and for an
    // authentic payload with a date outside the years 1...9999; `wrongPassphrase` when the
    // rest is shorter than nonce and tag, does not authenticate (wrong passphrase, any changed
    // byte) or does not decode into a payload.
    static Payload decrypt(const QByteArray& file, const QString& passphrase);

    // PBKDF2-HMAC-SHA256, 210,000 rounds, 32 bytes. Throws BackupError::invalidFormat when
    // the derivation fails. The key is a secret: callers wipe it when done.
    static QByteArray deriveKey(const QString& passphrase, QByteArrayView salt);

    // The payload's compact JSON text.
    static QByteArray encodePayload(const Payload& payload);
    // Reads the JSON text of a payload; a required key missing, a value of the wrong type or
    // bad base64 throws BackupError::wrongPassphrase, the case a file reader reports for it.
    // A date outside the years 1...9999 throws BackupError::invalidFormat: the history could
    // not read such a clip back, so the payload is refused before anything is stored.
    static Payload decodePayload(QByteArrayView json);

    // --- Stores --------------------------------------------------------------------------

    // Every history clip (list order, full images included) and every board with its items.
    // Store errors pass through and end the call; an image that cannot be read or opened is
    // left out and counted.
    static Export makeFullPayload(ClipStore& clipStore, BoardStore& boardStore,
                                  const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The one board with that id (written unprotected, whatever its own flag) and no history;
    // a board id that no longer exists gives a payload with no boards, not an error.
    static Export makeBoardPayload(qint64 boardID, BoardStore& boardStore,
                                   const QDateTime& now = QDateTime::currentDateTimeUtc());

    // Writes the payload into the stores: the history from the last clip to the first through
    // `ClipStore::insertBatch` in slices of 1,000, falling back to one `insert` per clip when a
    // slice fails (equal content refreshes the stored clip instead of adding one),
    // then each board, in file order, as a new board whose items are added from the last to
    // the first, so the file's first item ends on top. No transaction spans the restore: the
    // first store error ends it and what was stored before stays.
    static void restore(const Payload& payload, ClipStore& clipStore, BoardStore& boardStore,
                        const ThumbnailMaker& thumbnailMaker = {});

    // What importPayload stored.
    struct ImportResult {
        qsizetype historyClips = 0;  // clips stored or refreshed
        QList<Board> boards;         // the new boards, in file order
    };
    // Writes the payload into the stores as restore() does (history from the last clip to the
    // first, equal content refreshing the stored clip; each board new, ungrouped, after all
    // others, its first item on top) but in ONE write transaction: any failure rolls all of
    // it back and nothing is stored. The queue is held for the whole write; run it off the
    // main thread. Store, sealing and database errors pass through.
    static ImportResult importPayload(const Payload& payload, AppDatabase& database,
                                      ClipStore& clipStore, BoardStore& boardStore,
                                      const ThumbnailMaker& thumbnailMaker = {});

    // A clip to store: no id, title, expiry or hash; a thumbnail made from the image bytes
    // when there are any (none when that fails); byte size = UTF-8 bytes of the plain text,
    // else image bytes, else 0. Never throws.
    static ClipItem makeClipItem(const ClipDTO& dto, const ThumbnailMaker& thumbnailMaker = {});
    // The clip object of a stored clip, without its full image when it carries none.
    static ClipDTO makeClipDTO(const ClipItem& item);

    // --- Files on disk -------------------------------------------------------------------

    // "<board name>.tavrinboard" with path separators, control characters and leading dots
    // taken out of the name, cut to fit a file name; "Board" when nothing is left.
    static QString boardExportFileName(const QString& boardName);

    // Writes the bytes to a temporary file beside `path` and renames it over `path`, so a
    // reader never sees half a file and a failure leaves an existing file as it was. The file
    // is readable by its owner only. Throws BackupError::fileWriteFailed.
    static void writeFile(const QString& path, const QByteArray& bytes);
    // The whole file. Throws BackupError::fileReadFailed.
    static QByteArray readFile(const QString& path);
};
