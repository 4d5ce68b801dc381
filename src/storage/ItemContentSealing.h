#pragma once

#include "ClipItem.h"
#include "ClipItemKind.h"
#include "ContentCipher.h"
#include "ContentForm.h"
#include "DatabaseError.h"
#include "FileListJson.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sqlite3.h>

// Moves a clip's content between a ClipItem and the content columns of a record (ClipItemRecord,
// BoardItemRecord), sealing on the way in and opening on the way out, so that a clip and a
// board item hold the same content in the same form. Covered: kind, plain text, RTF, image,
// thumbnail, OCR text, file list, source application, createdAt and byteSize (and contentHash
// on opening). The title, the stored contentHash and each table's own columns stay with the
// store that owns the record.
class ItemContentSealing {
public:
    // Seals each present content field; absent ones and an empty file list stay NULL. Throws
    // CipherError when sealing fails, and DatabaseError for a file list a list read cut to its
    // first paths: stored, the rest of it would be gone.
    template <typename Record>
    static void seal(const ContentCipher& cipher, const ClipItem& item, Record& record) {
        if (item.wholeFileCount) {
            throw DatabaseError(SQLITE_MISUSE,
                                QStringLiteral("a file list cut for a list cannot be stored"));
        }
        record.kind = ClipItemKinds::rawValue(item.kind);
        if (item.plainText) record.encPlainText = cipher.seal(item.plainText->toUtf8());
        if (item.rtfData) record.encRtfData = cipher.seal(*item.rtfData);
        if (item.imageData) record.encImageData = cipher.seal(*item.imageData);
        if (item.thumbnailData) record.encThumbnail = cipher.seal(*item.thumbnailData);
        if (item.ocrText) record.encOcrText = cipher.seal(item.ocrText->toUtf8());
        if (!item.fileURLs.isEmpty())
            record.encFileURLs = cipher.seal(FileListJson::encode(item.fileURLs));
        record.sourceAppBundleID = item.sourceAppBundleID;
        record.sourceAppName = item.sourceAppName;
        record.createdAt = item.createdAt;
        record.byteSize = item.byteSize;
    }

    // Opens each sealed content column into `item`; NULL ones leave their field as it is. An
    // unknown kind reads as text. Throws when a column does not open or decode.
    template <typename Record>
    static void open(const ContentCipher& cipher, const Record& record, ClipItem& item) {
        item.kind = ClipItemKinds::fromRawValue(record.kind).value_or(ClipItemKind::text);
        if (record.encPlainText) item.plainText = openText(cipher, *record.encPlainText);
        if (record.encRtfData) item.rtfData = cipher.open(*record.encRtfData);
        if (record.encImageData) item.imageData = cipher.open(*record.encImageData);
        if (record.encThumbnail) item.thumbnailData = cipher.open(*record.encThumbnail);
        if (record.encOcrText) item.ocrText = openText(cipher, *record.encOcrText);
        if (record.encFileURLs)
            item.fileURLs = FileListJson::decode(cipher.open(*record.encFileURLs));
        item.sourceAppBundleID = record.sourceAppBundleID;
        item.sourceAppName = record.sourceAppName;
        item.createdAt = record.createdAt;
        item.contentHash = record.contentHash;
        item.byteSize = record.byteSize;
    }

    // A file list whose sealed paths come to at least this many bytes (some 4,000 paths) is
    // cut in lists read as ContentForm::listed.
    static constexpr qsizetype kCutFileListSealedBytes = 256 * 1024;

    // Whether a list read as `form` cuts the content of `record`.
    template <typename Record>
    static bool cuts(const Record& record, ContentForm form) {
        return form == ContentForm::listed && record.encFileURLs &&
               record.encFileURLs->size() >= kCutFileListSealedBytes &&
               ClipItemKinds::fromRawValue(record.kind) == ClipItemKind::file;
    }

    // open() as a list read as `form` gives it: a file list it cuts keeps its first
    // ClipItem::kListedFileCount paths (its plain text those paths, one a line, and its sealed
    // plain text is not opened) and tells its whole count in wholeFileCount.
    template <typename Record>
    static void open(const ContentCipher& cipher, const Record& record, ClipItem& item,
                     ContentForm form) {
        if (!cuts(record, form)) {
            open(cipher, record, item);
            return;
        }
        Record rest = record;
        rest.encPlainText.reset();
        rest.encFileURLs.reset();
        open(cipher, rest, item);
        FileListJson::Head head =
            FileListJson::decodeHead(cipher.open(*record.encFileURLs), ClipItem::kListedFileCount);
        if (head.count <= ClipItem::kListedFileCount) {  // long paths, but few of them
            open(cipher, record, item);
            return;
        }
        if (record.encPlainText) item.plainText = head.paths.join(QLatin1Char('\n'));
        item.fileURLs = std::move(head.paths);
        item.wholeFileCount = head.count;
    }

    // Opens a sealed text: the same text as ContentCipher::openString, a leading U+FEFF
    // included, faster for well-formed UTF-8. Throws CipherError when the box does not open.
    static QString openText(const ContentCipher& cipher, const QByteArray& box);
    // The text of opened bytes, as openText() gives it.
    static QString decodeText(QByteArrayView bytes);
};
