#include "BackupService.h"

#include "AppDatabase.h"
#include "BackupError.h"
#include "BoardStore.h"
#include "CipherError.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "DateTimeText.h"
#include "SealedBox.h"

#include <QFile>
#include <QSaveFile>
#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>

using nlohmann::json;

namespace {

// 2001-01-01 00:00:00 UTC, the origin of the file's dates, in milliseconds since 1970.
constexpr qint64 kReferenceDateMSecs = 978307200000LL;
// Far beyond the years 1...9999 (about ±3 million years): checked before the conversion to
// milliseconds, which would overflow.
constexpr double kLargestDateSeconds = 1.0e14;
// Bytes a file name may take (NAME_MAX on Linux file systems).
constexpr qsizetype kFileNameByteLimit = 255;
// History clips a restore stores per write transaction.
constexpr qsizetype kRestoreSliceSize = 1000;

// Keys of the payload, written and read in one place.
namespace Key {
constexpr const char* version = "version";
constexpr const char* exportedAt = "exportedAt";
constexpr const char* history = "history";
constexpr const char* boards = "boards";
constexpr const char* kind = "kind";
constexpr const char* plainText = "plainText";
constexpr const char* rtfData = "rtfData";
constexpr const char* imageData = "imageData";
constexpr const char* ocrText = "ocrText";
constexpr const char* fileURLs = "fileURLs";
constexpr const char* sourceAppBundleID = "sourceAppBundleID";
constexpr const char* sourceAppName = "sourceAppName";
constexpr const char* createdAt = "createdAt";
constexpr const char* isPinned = "isPinned";
constexpr const char* name = "name";
constexpr const char* colorHex = "colorHex";
constexpr const char* symbolName = "symbolName";
constexpr const char* isProtected = "isProtected";
constexpr const char* items = "items";
constexpr const char* title = "title";
constexpr const char* clip = "clip";
}  // namespace Key

// --- Writing JSON ----------------------------------------------------------------------

std::string utf8(const QString& text) { return text.toStdString(); }

double dateNumber(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
}

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

json clipJson(const BackupService::ClipDTO& clip) {
    json object = json::object();
    object[Key::kind] = utf8(ClipItemKinds::rawValue(clip.kind));
    if (clip.plainText) object[Key::plainText] = utf8(*clip.plainText);
    if (clip.rtfData) object[Key::rtfData] = base64(*clip.rtfData);
    if (clip.imageData) object[Key::imageData] = base64(*clip.imageData);
    if (clip.ocrText) object[Key::ocrText] = utf8(*clip.ocrText);
    json files = json::array();
    for (const QString& path : clip.fileURLs) files.push_back(utf8(path));
    object[Key::fileURLs] = std::move(files);
    if (clip.sourceAppBundleID) object[Key::sourceAppBundleID] = utf8(*clip.sourceAppBundleID);
    if (clip.sourceAppName) object[Key::sourceAppName] = utf8(*clip.sourceAppName);
    object[Key::createdAt] = dateNumber(clip.createdAt);
    object[Key::isPinned] = clip.isPinned;
    return object;
}

json boardJson(const BackupService::BoardDTO& board) {
    json object = json::object();
    object[Key::name] = utf8(board.name);
    object[Key::colorHex] = utf8(board.colorHex);
    if (board.symbolName) object[Key::symbolName] = utf8(*board.symbolName);
    object[Key::isProtected] = board.isProtected;
    json items = json::array();
    for (const BackupService::BoardItemDTO& item : board.items) {
        json itemObject = json::object();
        if (item.title) itemObject[Key::title] = utf8(*item.title);
        itemObject[Key::clip] = clipJson(item.clip);
        items.push_back(std::move(itemObject));
    }
    object[Key::items] = std::move(items);
    return object;
}

// --- Reading JSON ----------------------------------------------------------------------

[[noreturn]] void notAPayload() { throw BackupError(BackupError::Case::wrongPassphrase); }

// The value of a key that must be there; null counts as missing.
const json& required(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) notAPayload();
    return *it;
}

// The value of an optional key; none when missing or null.
const json* optionalValue(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

QString readString(const json& value) {
    if (!value.is_string()) notAPayload();
    // The parser has checked that the text is well-formed UTF-8.
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> readOptionalString(const json& object, const char* key) {
    const json* value = optionalValue(object, key);
    if (!value) return std::nullopt;
    return readString(*value);
}

std::optional<QByteArray> readOptionalBytes(const json& object, const char* key) {
    const json* value = optionalValue(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) notAPayload();
    const std::string& text = value->get_ref<const std::string&>();
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), qsizetype(text.size())),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) notAPayload();
    return std::move(decoded.decoded);
}

bool readBool(const json& value) {
    if (!value.is_boolean()) notAPayload();
    return value.get<bool>();
}

// A number that is a date the history can store; any other number makes the file invalid.
QDateTime readDate(const json& value) {
    if (!value.is_number()) notAPayload();
    const double seconds = value.get<double>();
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestDateSeconds) {
        throw BackupError(BackupError::Case::invalidFormat);
    }
    const qint64 msecs = std::llround(seconds * 1000.0) + kReferenceDateMSecs;
    QDateTime date = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    if (!DateTimeText::isStorable(date)) throw BackupError(BackupError::Case::invalidFormat);
    return date;
}

const json& readArray(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_array()) notAPayload();
    return value;
}

const json& readObject(const json& value) {
    if (!value.is_object()) notAPayload();
    return value;
}

BackupService::ClipDTO readClip(const json& value) {
    const json& object = readObject(value);
    BackupService::ClipDTO clip;
    clip.kind = ClipItemKinds::fromRawValue(readString(required(object, Key::kind)))
                    .value_or(ClipItemKind::text);
    clip.plainText = readOptionalString(object, Key::plainText);
    clip.rtfData = readOptionalBytes(object, Key::rtfData);
    clip.imageData = readOptionalBytes(object, Key::imageData);
    clip.ocrText = readOptionalString(object, Key::ocrText);
    for (const json& path : readArray(object, Key::fileURLs)) {
        clip.fileURLs.append(readString(path));
    }
    clip.sourceAppBundleID = readOptionalString(object, Key::sourceAppBundleID);
    clip.sourceAppName = readOptionalString(object, Key::sourceAppName);
    clip.createdAt = readDate(required(object, Key::createdAt));
    clip.isPinned = readBool(required(object, Key::isPinned));
    return clip;
}

BackupService::BoardDTO readBoard(const json& value) {
    const json& object = readObject(value);
    BackupService::BoardDTO board;
    board.name = readString(required(object, Key::name));
    board.colorHex = readString(required(object, Key::colorHex));
    board.symbolName = readOptionalString(object, Key::symbolName);
    if (const json* isProtected = optionalValue(object, Key::isProtected)) {
        board.isProtected = readBool(*isProtected);
    }
    for (const json& itemValue : readArray(object, Key::items)) {
        const json& itemObject = readObject(itemValue);
        BackupService::BoardItemDTO item;
        item.title = readOptionalString(itemObject, Key::title);
        item.clip = readClip(required(itemObject, Key::clip));
        board.items.append(std::move(item));
    }
    return board;
}

// --- Sealing -----------------------------------------------------------------------------

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

QByteArray drawRandom(const RandomBytesSource& random, qsizetype length) {
    QByteArray bytes(length, '\0');
    if (!random ||
        random(reinterpret_cast<unsigned char*>(bytes.data()), size_t(length)) != 0) {
        throw CipherError(CipherError::Code::sealFailed);
    }
    return bytes;
}

// AES-256-GCM with a given nonce, no associated data; the combined box nonce | ciphertext |
// tag. The content cipher draws its own nonces; the file's come from the injected source.
QByteArray sealWithNonce(const QByteArray& key, const QByteArray& nonce,
                         const QByteArray& plaintext) {
    if (plaintext.size() > INT_MAX - SealedBox::kOverhead) {
        throw CipherError(CipherError::Code::sealFailed);
    }
    QByteArray box(SealedBox::kNonceSize + plaintext.size() + SealedBox::kTagSize,
                   Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    std::copy(nonce.begin(), nonce.end(), box.begin());
    unsigned char* ciphertext = out + SealedBox::kNonceSize;
    unsigned char* tag = ciphertext + plaintext.size();
    const auto* in = reinterpret_cast<const unsigned char*>(plaintext.constData());

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    const bool ok =
        context &&
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(SealedBox::kNonceSize),
                            nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), out) == 1 &&
        (plaintext.isEmpty() ||
         EVP_EncryptUpdate(context.get(), ciphertext, &written, in, int(plaintext.size())) ==
             1) &&
        EVP_EncryptFinal_ex(context.get(), ciphertext + written, &finalWritten) == 1 &&
        written + finalWritten == plaintext.size() &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(SealedBox::kTagSize),
                            tag) == 1;
    if (!ok) {
        ERR_clear_error();
        throw CipherError(CipherError::Code::sealFailed);
    }
    return box;
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

// Wipes a secret when the scope ends, however it ends.
struct Wiped {
    QByteArray& bytes;
    ~Wiped() { wipe(bytes); }
};

// --- Payload from the stores -------------------------------------------------------------

BackupService::BoardDTO boardDTO(const Board& board, BoardStore& boardStore,
                                 qint64& imagesLeftOut) {
    BackupService::BoardDTO dto;
    dto.name = board.name;
    dto.colorHex = board.colorHex;
    dto.symbolName = board.symbolName;
    dto.isProtected = board.isProtected;
    if (!board.id) return dto;
    for (const BoardItem& item : boardStore.items(*board.id)) {
        BackupService::BoardItemDTO itemDTO;
        itemDTO.title = item.title;
        itemDTO.clip = BackupService::makeClipDTO(item.content);
        if (item.content.kind == ClipItemKind::image && !item.content.imageData && item.id) {
            try {
                itemDTO.clip.imageData = boardStore.fullImageData(*item.id);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // An image that does not open is left out; the export goes on.
            }
            if (!itemDTO.clip.imageData) ++imagesLeftOut;
        }
        dto.items.append(std::move(itemDTO));
    }
    return dto;
}

BackupService::Payload emptyPayload(const QDateTime& now) {
    BackupService::Payload payload;
    payload.version = BackupService::kPayloadVersion;
    payload.exportedAt = now.toUTC();
    return payload;
}

}  // namespace

// --- The file ------------------------------------------------------------------------------

QByteArray BackupService::deriveKey(const QString& passphrase, QByteArrayView salt) {
    QByteArray password = passphrase.toUtf8();
    Wiped wipePassword{password};
    QByteArray key(kKeySize, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(
        password.constData(), int(password.size()),
        reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()),
        kKeyDerivationRounds, EVP_sha256(), int(key.size()),
        reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1) {
        ERR_clear_error();
        wipe(key);
        throw BackupError(BackupError::Case::invalidFormat);
    }
    return key;
}

QByteArray BackupService::encrypt(const Payload& payload, const QString& passphrase,
                                  const RandomBytesSource& random) {
    const QByteArray salt = drawRandom(random, kSaltSize);
    QByteArray key = deriveKey(passphrase, salt);
    Wiped wipeKey{key};
    QByteArray plaintext = encodePayload(payload);
    Wiped wipePlaintext{plaintext};
    const QByteArray nonce = drawRandom(random, SealedBox::kNonceSize);
    const QByteArray box = sealWithNonce(key, nonce, plaintext);

    QByteArray file;
    file.reserve(kMagic.size() + salt.size() + box.size());
    file.append(kMagic).append(salt).append(box);
    return file;
}

BackupService::Payload BackupService::decrypt(const QByteArray& file,
                                              const QString& passphrase) {
    if (file.size() <= kMagic.size() + kSaltSize ||
        QByteArrayView(file).first(kMagic.size()) != kMagic) {
        throw BackupError(BackupError::Case::invalidFormat);
    }
    const QByteArray salt = file.mid(kMagic.size(), kSaltSize);
    QByteArray key = deriveKey(passphrase, salt);
    Wiped wipeKey{key};
    try {
        const SealedBox box = sealedBox(file.mid(kMagic.size() + kSaltSize));
        QByteArray plaintext = ContentCipher(key).open(box);
        Wiped wipePlaintext{plaintext};
        return decodePayload(plaintext);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const BackupError& error) {
        // An authentic payload with a date the history cannot hold is no valid backup.
        if (error.errorCase() == BackupError::Case::invalidFormat) throw;
        throw BackupError(BackupError::Case::wrongPassphrase);
    } catch (...) {
        // A wrong key and a changed byte fail the same authentication; a payload that does
        // not decode is reported the same way. The underlying error says nothing more useful.
        throw BackupError(BackupError::Case::wrongPassphrase);
    }
}

QByteArray BackupService::encodePayload(const Payload& payload) {
    json root = json::object();
    root[Key::version] = payload.version;
    root[Key::exportedAt] = dateNumber(payload.exportedAt);
    json history = json::array();
    for (const ClipDTO& clip : payload.history) history.push_back(clipJson(clip));
    root[Key::history] = std::move(history);
    json boards = json::array();
    for (const BoardDTO& board : payload.boards) boards.push_back(boardJson(board));
    root[Key::boards] = std::move(boards);
    // Texts come from QString and are well-formed UTF-8; `replace` only guards the encoder.
    const std::string text = root.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

BackupService::Payload BackupService::decodePayload(QByteArrayView text) {
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) notAPayload();
    Payload payload;
    const json& version = required(root, Key::version);
    if (!version.is_number_integer()) notAPayload();
    // The version is not compared with anything: a newer file is read the same way.
    payload.version = int(std::clamp<std::int64_t>(version.get<std::int64_t>(), INT_MIN, INT_MAX));
    payload.exportedAt = readDate(required(root, Key::exportedAt));
    for (const json& clip : readArray(root, Key::history)) payload.history.append(readClip(clip));
    for (const json& board : readArray(root, Key::boards)) payload.boards.append(readBoard(board));
    return payload;
}

// --- Stores --------------------------------------------------------------------------------

BackupService::Export BackupService::makeFullPayload(ClipStore& clipStore,
                                                     BoardStore& boardStore,
                                                     const QDateTime& now) {
    Export result;
    result.payload = emptyPayload(now);

    // The list leaves out rows that do not open; the count tells how many that were.
    const qint64 storedClips = clipStore.clipCount();
    const QList<ClipItem> clips = clipStore.recent(std::numeric_limits<int>::max());
    result.clipsLeftOut = std::max<qint64>(0, storedClips - clips.size());

    result.payload.history.reserve(clips.size());
    for (const ClipItem& clip : clips) {
        ClipDTO dto = makeClipDTO(clip);
        if (clip.kind == ClipItemKind::image && !clip.imageData && clip.id) {
            try {
                dto.imageData = clipStore.fullImageData(*clip.id);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // An image that does not open is left out; the export goes on.
            }
            if (!dto.imageData) ++result.imagesLeftOut;
        }
        result.payload.history.append(std::move(dto));
    }

    for (const Board& board : boardStore.boards()) {
        result.payload.boards.append(boardDTO(board, boardStore, result.imagesLeftOut));
    }
    return result;
}

BackupService::Export BackupService::makeBoardPayload(qint64 boardID, BoardStore& boardStore,
                                                      const QDateTime& now) {
    Export result;
    result.payload = emptyPayload(now);
    const QList<Board> boards = boardStore.boards();
    const auto board = std::find_if(boards.begin(), boards.end(),
                                    [&](const Board& b) { return b.id == boardID; });
    if (board == boards.end()) return result;
    BoardDTO dto = boardDTO(*board, boardStore, result.imagesLeftOut);
    // A shared board is never protected on the receiving side.
    dto.isProtected = false;
    result.payload.boards.append(std::move(dto));
    return result;
}

void BackupService::restore(const Payload& payload, ClipStore& clipStore,
                            BoardStore& boardStore, const ThumbnailMaker& thumbnailMaker) {
    // Oldest first, so that the newest clip is inserted last; equal content refreshes. The
    // clips go in slices of one write transaction each: one sync per slice instead of one per
    // clip, and the queue is free for captures between slices.
    QList<ClipItem> slice;
    slice.reserve(std::min<qsizetype>(payload.history.size(), kRestoreSliceSize));
    const auto storeSlice = [&] {
        try {
            clipStore.insertBatch(slice);
        } catch (const std::exception&) {
            // The slice was rolled back as a whole (or committed with a row that does not
            // open again). Storing it clip by clip keeps the clips before the failing one, as
            // a restore without slices would, and ends the restore with that clip's error.
            // Clips the slice already committed are refreshed to the same values.
            for (const ClipItem& clip : slice) clipStore.insert(clip);
        }
        slice.clear();
    };
    for (auto clip = payload.history.crbegin(); clip != payload.history.crend(); ++clip) {
        slice.append(makeClipItem(*clip, thumbnailMaker));
        if (slice.size() == kRestoreSliceSize) storeSlice();
    }
    if (!slice.isEmpty()) storeSlice();
    for (const BoardDTO& board : payload.boards) {
        const Board created =
            boardStore.createBoard(board.name, board.colorHex, board.symbolName,
                                   board.isProtected);
        if (!created.id) continue;
        // Each item goes on top: adding the last first leaves the file's first item on top.
        for (auto item = board.items.crbegin(); item != board.items.crend(); ++item) {
            boardStore.insertItemAtTop(makeClipItem(item->clip, thumbnailMaker), *created.id,
                                       item->title);
        }
    }
}

BackupService::ImportResult BackupService::importPayload(const Payload& payload,
                                                        AppDatabase& database,
                                                        ClipStore& clipStore,
                                                        BoardStore& boardStore,
                                                        const ThumbnailMaker& thumbnailMaker) {
    // Thumbnails are made before the transaction, so the queue waits only for the writes.
    QList<ClipItem> history;
    history.reserve(payload.history.size());
    // Oldest first, so that the newest clip is inserted last; equal content refreshes.
    for (auto clip = payload.history.crbegin(); clip != payload.history.crend(); ++clip) {
        history.append(makeClipItem(*clip, thumbnailMaker));
    }
    QList<BoardStore::NewBoard> boards;
    boards.reserve(payload.boards.size());
    for (const BoardDTO& dto : payload.boards) {
        BoardStore::NewBoard board;
        board.name = dto.name;
        board.colorHex = dto.colorHex;
        board.symbolName = dto.symbolName;
        board.isProtected = dto.isProtected;
        board.items.reserve(dto.items.size());
        for (const BoardItemDTO& item : dto.items) {
            board.items.append({makeClipItem(item.clip, thumbnailMaker), item.title});
        }
        boards.append(std::move(board));
    }

    struct Written {
        QList<ClipItemRecord> clips;
        QList<Board> boards;
    };
    const Written written = database.dbQueue().write([&](DatabaseConnection& db) {
        Written w;
        w.clips = clipStore.insertBatch(db, history);
        w.boards = boardStore.insertBoards(db, boards);
        return w;
    });

    boardStore.noteBoardsInserted();
    try {
        clipStore.noteCommitted(written.clips);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Committed rows that do not open again stay stored and are reported by the store's
        // lists; the import itself has stored everything.
    }
    return {written.clips.size(), written.boards};
}

ClipItem BackupService::makeClipItem(const ClipDTO& dto, const ThumbnailMaker& thumbnailMaker) {
    ClipItem item;
    item.kind = dto.kind;
    item.plainText = dto.plainText;
    item.rtfData = dto.rtfData;
    item.imageData = dto.imageData;
    item.ocrText = dto.ocrText;
    item.fileURLs = dto.fileURLs;
    item.sourceAppBundleID = dto.sourceAppBundleID;
    item.sourceAppName = dto.sourceAppName;
    item.createdAt = dto.createdAt;
    item.isPinned = dto.isPinned;
    if (dto.imageData && thumbnailMaker) {
        try {
            item.thumbnailData = thumbnailMaker(*dto.imageData, kThumbnailMaxPixelSize);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            item.thumbnailData.reset();
        }
    }
    if (dto.plainText) {
        item.byteSize = dto.plainText->toUtf8().size();
    } else if (dto.imageData) {
        item.byteSize = dto.imageData->size();
    }
    return item;
}

BackupService::ClipDTO BackupService::makeClipDTO(const ClipItem& item) {
    ClipDTO dto;
    dto.kind = item.kind;
    dto.plainText = item.plainText;
    dto.rtfData = item.rtfData;
    dto.imageData = item.imageData;
    dto.ocrText = item.ocrText;
    dto.fileURLs = item.fileURLs;
    dto.sourceAppBundleID = item.sourceAppBundleID;
    dto.sourceAppName = item.sourceAppName;
    dto.createdAt = item.createdAt.toUTC();
    dto.isPinned = item.isPinned;
    return dto;
}

// --- Files on disk -------------------------------------------------------------------------

QString BackupService::boardExportFileName(const QString& boardName) {
    QString name;
    name.reserve(boardName.size());
    for (const QChar c : boardName) {
        const char16_t u = c.unicode();
        // Separators would place the file elsewhere; control characters have no place in a
        // file name.
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F) continue;
        name.append(c);
    }
    name = name.trimmed();
    // A leading dot would hide the file ("." and ".." are not names at all).
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == u'.' || name.at(start).isSpace())) ++start;
    name = name.mid(start);
    if (name.isEmpty()) name = QStringLiteral("Board");

    const QString suffix = QLatin1Char('.') + kBoardExportExtension;
    const qsizetype byteBudget = kFileNameByteLimit - suffix.toUtf8().size();
    if (name.toUtf8().size() > byteBudget) {
        // Cut at a character boundary so no character is split.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
        finder.toEnd();
        qsizetype end = name.size();
        while (end > 0 && name.left(end).toUtf8().size() > byteBudget) {
            end = finder.toPreviousBoundary();
        }
        name = name.left(std::max<qsizetype>(end, 0)).trimmed();
        if (name.isEmpty()) name = QStringLiteral("Board");
    }
    return name + suffix;
}

void BackupService::writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw BackupError(BackupError::Case::fileWriteFailed, path, file.errorString());
    }
    // The file is sealed, but still nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw BackupError(BackupError::Case::fileWriteFailed, path, reason);
    }
    if (!file.commit()) {
        throw BackupError(BackupError::Case::fileWriteFailed, path, file.errorString());
    }
}

QByteArray BackupService::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw BackupError(BackupError::Case::fileReadFailed, path, file.errorString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw BackupError(BackupError::Case::fileReadFailed, path, file.errorString());
    }
    return bytes;
}
