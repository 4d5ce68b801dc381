#include "ModelHubClient.h"

#include "CancellationToken.h"
#include "ModelHubError.h"

#include <AppLanguage.h>
#include <AppPaths.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTimer>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTransferTimeoutMs = 60'000;
// How often a cancel request is looked at while a transfer runs.
constexpr int kCancelPollMs = 50;
// A connection that breaks after bringing new bytes is resumed at once; this many breaks in a
// row without a single new byte end the download.
constexpr int kResumeAttempts = 5;
constexpr qint64 kReadChunk = 1 << 20;
constexpr qint64 kManifestLimit = 64 * 1024;
const QString kPartSuffix = QStringLiteral(".part");
const QString kManifestSuffix = QStringLiteral(".complete.json");

bool isHex(const QString& text, qsizetype length) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
    return text.size() == length && hex.match(text).hasMatch();
}

// The repository id: two safe segments of letters, digits, ".", "_" and "-".
bool isSafeRepository(const QString& repository) {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9._-]+/[A-Za-z0-9._-]+$"));
    return pattern.match(repository).hasMatch() &&
           ModelHubClient::isSafeRelativePath(repository);
}

struct DigestContext {
    DigestContext() : ctx(EVP_MD_CTX_new()) {
        if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
            throw ModelHubError::fileSystem(QStringLiteral("SHA-256"));
        }
    }
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    void update(const char* data, qint64 size) { EVP_DigestUpdate(ctx, data, size_t(size)); }
    QByteArray hexDigest() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, digest, &length);
        return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    }

    EVP_MD_CTX* ctx;
};

// True when `path` exists as a symbolic link (dangling or not).
bool isLink(const QString& path) {
    return QFileInfo(path).isSymLink();
}

// Every folder from `root` (exclusive) down to `folder` (inclusive) that exists is a real
// folder, not a link and not a file.
bool foldersAreReal(const QString& root, const QString& folder) {
    const QString relative = QDir(root).relativeFilePath(folder);
    QString current = root;
    for (const QString& segment : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + segment;
        const QFileInfo info(current);
        if (info.isSymLink()) {
            return false;
        }
        if (!info.exists()) {
            return true;
        }
        if (!info.isDir()) {
            return false;
        }
    }
    return true;
}

QString systemDetail(const QString& path, const QString& message) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + message;
}

// Removes `path` when it is a file or a link (the link itself); true when nothing is left.
bool removeEntry(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    if (info.isDir() && !info.isSymLink()) {
        return false;  // a folder where a file belongs is not ours to empty
    }
    return QFile::remove(path);
}

// "bytes <first>-<last>/<total>" of a 206 answer; total is -1 for "*".
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
};

std::optional<ContentRange> parseContentRange(const QByteArray& value) {
    static const QRegularExpression pattern(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto match = pattern.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    ContentRange range{match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                       match.captured(3) == QLatin1String("*") ? -1
                                                               : match.captured(3).toLongLong()};
    if (range.last < range.first || (range.total >= 0 && range.last >= range.total)) {
        return std::nullopt;
    }
    return range;
}

// The total of "bytes */<total>" in a 416 answer, -1 when it names none.
qint64 unsatisfiedRangeTotal(const QByteArray& value) {
    static const QRegularExpression pattern(QStringLiteral("^bytes \\*/(\\d+)$"));
    const auto match = pattern.match(QString::fromLatin1(value.trimmed()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// A "Content-Length" of plain digits, -1 when there is none or it is not one number.
qint64 parseContentLength(const QByteArray& value) {
    bool ok = false;
    const qint64 length = value.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// One file's transfer into its ".part" file: hashing while writing, resuming with a Range
// request, reporting the bytes of the part file as they grow.
//
// The end of an answer is judged by the bytes counted here against the length the answer
// announced (or the pinned size when it announces none), never by QNetworkReply alone: Qt 6.4
// may report a connection the server closed in the middle of a body as a normal end, and may
// send the request again on its own. A short answer is a cut connection and is resumed from
// the part file. A second sending of the request once the answer has begun, or bytes beyond
// the announced length, end the answer as cut too, so no other answer's bytes are appended.
// What the part file holds is never thrown away for a server that ignores or garbles ranges:
// the whole body is fetched and its first bytes, already on disk, are skipped.
class FileTransfer {
public:
    FileTransfer(const CancellationToken& cancel, QUrl url, const ModelFile& file,
                 QString partPath, std::function<void(qint64)> grown,
                 const ModelHubClient::PartWriter& writer)
        : m_cancel(cancel),
          m_url(std::move(url)),
          m_file(file),
          m_partPath(std::move(partPath)),
          m_grown(std::move(grown)),
          m_writer(writer) {}

    // Leaves a verified part file, or throws. A cut connection is resumed where it broke; a
    // part file that holds nothing, or one a write failed on, is not left behind.
    void run() {
        try {
            transfer();
        } catch (...) {
            if (m_written == 0 || m_writeFailed) {
                m_part.close();
                QFile::remove(m_partPath);
            }
            throw;
        }
    }

private:
    void transfer() {
        openPart();
        int failuresInARow = 0;
        qint64 furthest = m_written;
        while (m_written < m_file.size) {
            const std::optional<ModelHubError> failure = fetchOnce();
            if (!failure) {
                break;
            }
            if (failure->kind() != ModelHubError::Kind::transportFailure) {
                throw *failure;
            }
            // Only bytes beyond the furthest point reached count as progress, so a server that
            // keeps sending the same short answer ends the download instead of looping.
            failuresInARow = m_written > furthest ? 0 : failuresInARow + 1;
            furthest = std::max(furthest, m_written);
            if (failuresInARow >= kResumeAttempts) {
                throw *failure;
            }
        }
        // On disk before it is renamed into place: a power cut never leaves a short file under
        // the final name.
        if (m_written == m_file.size && ::fdatasync(m_part.handle()) != 0) {
            throw ModelHubError::fileSystem(systemDetail(m_partPath, qt_error_string(errno)));
        }
        m_part.close();
        if (m_written != m_file.size) {
            QFile::remove(m_partPath);
            throw ModelHubError::sizeMismatch(m_file.path);
        }
        if (m_digest.hexDigest() != m_file.sha256) {
            QFile::remove(m_partPath);
            throw ModelHubError::digestMismatch(m_file.path);
        }
    }

    // Opens the part file for appending and hashes what it holds already.
    void openPart() {
        m_part.setFileName(m_partPath);
        if (QFileInfo(m_partPath).size() > m_file.size) {
            QFile::remove(m_partPath);
        }
        if (!m_part.open(QIODevice::ReadWrite | QIODevice::Unbuffered, AppPaths::kPrivateFile) ||
            !m_part.setPermissions(AppPaths::kPrivateFile)) {
            throw ModelHubError::fileSystem(systemDetail(m_partPath, m_part.errorString()));
        }
        QByteArray buffer;
        while (!(buffer = m_part.read(kReadChunk)).isEmpty()) {
            m_digest.update(buffer.constData(), buffer.size());
            m_written += buffer.size();
        }
        m_grown(m_written);
    }

    // Appends to the part file; the error of a failed write (the disk full, or the system's
    // reason), which also marks the part file for removal.
    std::optional<ModelHubError> write(const char* data, qint64 size) {
        while (size > 0) {
            errno = 0;
            const qint64 written = m_writer(m_part.handle(), data, size);
            if (written <= 0) {
                const int error = written < 0 && errno != 0 ? errno : ENOSPC;
                m_writeFailed = true;
                if (error == ENOSPC || error == EDQUOT) {
                    // The figures are the download's, filled in by its caller.
                    return ModelHubError::diskFull(0, 0);
                }
                return ModelHubError::fileSystem(systemDetail(m_partPath, qt_error_string(error)));
            }
            data += written;
            size -= written;
        }
        return std::nullopt;
    }

    // A size the server announces for the file that differs from the pin: it holds another
    // file, and the part cannot become the pinned one from there.
    ModelHubError otherFile() {
        m_part.close();
        QFile::remove(m_partPath);
        return ModelHubError::sizeMismatch(m_file.path);
    }

    // One request from what the part file holds; none when the part file is complete.
    std::optional<ModelHubError> fetchOnce() {
        QNetworkRequest request(m_url);
        // Nothing is cached, no cookie is read or written and no credential is ever attached;
        // redirects (a hub's downloads live on other hosts) keep every header of this request.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                             QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                             QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                             QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(10);
        request.setTransferTimeout(kTransferTimeoutMs);
        request.setRawHeader("Accept-Encoding", "identity");
        const qint64 offset = m_written;
        if (offset > 0 && !m_wholeBodyOnly) {
            request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + "-");
        }

        // Each request on connections of its own: after a cut Qt may still send the old request
        // again on the old connection, and that answer must never meet the resumed one. The
        // manager goes after the reply and closes its connections with it.
        QNetworkAccessManager network;
        network.setAutoDeleteReplies(false);
        QNetworkReply* reply = network.get(request);
        std::unique_ptr<QNetworkReply> owner(reply);
        std::optional<ModelHubError> failure;
        bool headersChecked = false;
        bool cancelled = false;
        // The answer's body: the bytes announced (-1 when it names no length), received so far,
        // and how many of its first bytes the part file holds already.
        qint64 announced = -1;
        qint64 received = 0;
        qint64 skip = 0;
        QEventLoop loop;

        const auto fail = [&](ModelHubError error) {
            if (!failure) {
                failure = std::move(error);
            }
            reply->abort();
        };
        // The server's range answer cannot be used: the next request asks for the whole body.
        const auto wholeBodyNext = [&](const QString& why) {
            m_wholeBodyOnly = true;
            fail(ModelHubError::transportFailure(why));
        };
        const auto checkHeaders = [&] {
            if (headersChecked) {
                return;
            }
            headersChecked = true;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray lengthHeader = reply->rawHeader("Content-Length");
            const qint64 length = parseContentLength(lengthHeader);
            if (!lengthHeader.isNull() && length < 0) {
                wholeBodyNext(QStringLiteral("Content-Length"));
                return;
            }
            if (status == 200) {
                if (length >= 0 && length != m_file.size) {
                    fail(otherFile());
                    return;
                }
                announced = length;
                skip = offset;  // a server that ignores the range sends the whole file
                return;
            }
            if (status == 206) {
                const std::optional<ContentRange> range =
                    parseContentRange(reply->rawHeader("Content-Range"));
                if (range && range->total >= 0 && range->total != m_file.size) {
                    fail(otherFile());
                    return;
                }
                const qint64 rangeLength = range ? range->last - range->first + 1 : -1;
                if (!range || range->first > offset || range->last >= m_file.size ||
                    (length >= 0 && length != rangeLength)) {
                    wholeBodyNext(QStringLiteral("Content-Range"));
                    return;
                }
                announced = rangeLength;
                skip = offset - range->first;
                return;
            }
            if (status == 416) {
                const qint64 total = unsatisfiedRangeTotal(reply->rawHeader("Content-Range"));
                if (total >= 0 && total != m_file.size) {
                    fail(otherFile());
                    return;
                }
                wholeBodyNext(QStringLiteral("416"));
                return;
            }
            fail(ModelHubError::httpStatus(status, m_file.path));
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            // Redirect answers carry no body of ours; only the final answer counts.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300 && status < 400) {
                return;
            }
            checkHeaders();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] {
            // Sent again after the final answer began: Qt retries on its own and would append
            // another answer's body to this one.
            if (headersChecked && !failure) {
                fail(ModelHubError::transportFailure(QStringLiteral("resent")));
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            checkHeaders();
            if (failure) {
                return;
            }
            // One buffer for the whole transfer: no allocation per arriving piece.
            while (reply->bytesAvailable() > 0) {
                const qint64 count = reply->read(m_buffer.data(), m_buffer.size());
                if (count <= 0) {
                    break;
                }
                qint64 usable = count;
                const bool beyondAnnounced = announced >= 0 && received + count > announced;
                if (beyondAnnounced) {
                    usable = announced - received;
                }
                received += usable;
                const qint64 skipped = std::min(skip, usable);
                skip -= skipped;
                const char* const data = m_buffer.constData() + skipped;
                const qint64 size = usable - skipped;
                if (m_written + size > m_file.size) {
                    fail(otherFile());
                    return;
                }
                if (size > 0) {
                    if (std::optional<ModelHubError> failed = write(data, size)) {
                        fail(*failed);
                        return;
                    }
                }
                m_digest.update(data, size);
                m_written += size;
                if (beyondAnnounced) {
                    fail(ModelHubError::transportFailure(QStringLiteral("Content-Length")));
                    break;
                }
            }
            m_grown(m_written);
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_cancel.isCancelled()) {
                cancelled = true;
                reply->abort();
            }
        });
        poll.start(kCancelPollMs);
        if (m_cancel.isCancelled()) {
            cancelled = true;
        } else {
            loop.exec();
        }
        poll.stop();
        if (cancelled) {
            m_part.flush();
            throw ModelHubError::cancelled();
        }
        if (failure) {
            return failure;
        }
        if (reply->error() != QNetworkReply::NoError) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300) {
                // An error status, or a redirect that was not followed (to plain HTTP, or one
                // too many): asking again gives the same answer.
                return ModelHubError::httpStatus(status, m_file.path);
            }
            if (reply->error() == QNetworkReply::InsecureRedirectError ||
                reply->error() == QNetworkReply::TooManyRedirectsError) {
                return ModelHubError::httpStatus(status, m_file.path);
            }
            return ModelHubError::transportFailure(reply->errorString());
        }
        if (!headersChecked) {
            checkHeaders();
            if (failure) {
                return failure;
            }
        }
        if (!m_part.flush()) {
            return ModelHubError::fileSystem(systemDetail(m_partPath, m_part.errorString()));
        }
        if (m_written < m_file.size) {
            // Ended short of what it announced, or of the pinned size when it announced
            // nothing: a cut connection, resumed from here.
            return ModelHubError::transportFailure(
                QString::number(received) + QLatin1Char('/') +
                (announced >= 0 ? QString::number(announced) : QStringLiteral("?")));
        }
        return std::nullopt;
    }

    const CancellationToken& m_cancel;
    QUrl m_url;
    const ModelFile& m_file;
    QString m_partPath;
    std::function<void(qint64)> m_grown;
    const ModelHubClient::PartWriter& m_writer;
    QFile m_part;
    QByteArray m_buffer{kReadChunk, Qt::Uninitialized};
    bool m_writeFailed = false;
    DigestContext m_digest;
    qint64 m_written = 0;
    // Set once the server answered a range unusably: later requests ask for the whole body.
    bool m_wholeBodyOnly = false;
};

const QString kModifiedKey = QStringLiteral("modified");

// Nanoseconds since the epoch of the last change of `path`'s content; -1 when it cannot be read.
qint64 modificationTime(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec);
}

// The pins of `set`; with `times` (one per file), also when each file last changed.
QJsonObject manifestOf(const ModelFileSet& set, const QList<qint64>& times = {}) {
    QJsonArray files;
    for (qsizetype i = 0; i < set.files.size(); ++i) {
        const ModelFile& file = set.files[i];
        QJsonObject entry{{QStringLiteral("path"), file.path},
                          {QStringLiteral("size"), QString::number(file.size)},
                          {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)}};
        if (i < times.size()) {
            entry.insert(kModifiedKey, QString::number(times[i]));
        }
        files.append(entry);
    }
    return QJsonObject{{QStringLiteral("repository"), set.repository},
                       {QStringLiteral("revision"), set.revision},
                       {QStringLiteral("files"), files}};
}

// `manifest` without the times it records, to compare with the pins.
QJsonObject pinsOf(QJsonObject manifest, QList<qint64>* times) {
    QJsonArray files = manifest.value(QStringLiteral("files")).toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject entry = files[i].toObject();
        bool ok = false;
        const qint64 time = entry.value(kModifiedKey).toString().toLongLong(&ok);
        times->append(ok ? time : -1);
        entry.remove(kModifiedKey);
        files[i] = entry;
    }
    manifest.insert(QStringLiteral("files"), files);
    return manifest;
}

// The SHA-256 of the file at `path` in lower-case hexadecimal; empty when it cannot be read.
// Throws ModelHubError::cancelled when `cancel` fires on the way.
QByteArray digestOf(const QString& path, const CancellationToken& cancel) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    DigestContext digest;
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    while (true) {
        if (cancel.isCancelled()) {
            throw ModelHubError::cancelled();
        }
        const qint64 count = file.read(buffer.data(), buffer.size());
        if (count < 0) {
            return {};
        }
        if (count == 0) {
            return digest.hexDigest();
        }
        digest.update(buffer.constData(), count);
    }
}

}  // namespace

QUrl ModelHubClient::defaultHubBase() {
    return QUrl(QStringLiteral("https://huggingface.co"));
}

ModelHubClient::ModelHubClient(QUrl hubBase, QString downloadBase, PartWriter writer)
    : m_hubBase(std::move(hubBase)),
      m_downloadBase(QDir::cleanPath(std::move(downloadBase))),
      m_writer(writer ? std::move(writer) : [](int descriptor, const char* data, qint64 size) {
          return qint64(::write(descriptor, data, size_t(size)));
      }) {}

bool ModelHubClient::isSafeRelativePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) ||
        path.contains(QLatin1Char('\\')) || path.contains(QChar(u'\0'))) {
        return false;
    }
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") ||
            segment == QLatin1String("..")) {
            return false;
        }
        for (const QChar c : segment) {
            if (c.category() == QChar::Other_Control) {
                return false;
            }
        }
    }
    return true;
}

std::optional<QString> ModelHubClient::checkFileSet(const ModelFileSet& set) {
    const auto unsafe = [](const QString& what) {
        return localized(QStringLiteral("Unsicherer Katalogeintrag: %1")).arg(what);
    };
    if (!isSafeRepository(set.repository)) {
        return unsafe(set.repository);
    }
    if (!isHex(set.revision, 40)) {
        return unsafe(set.revision);
    }
    if (set.files.isEmpty()) {
        return localized(QStringLiteral("Für dieses Modell sind keine geprüften Dateien hinterlegt."));
    }
    QSet<QString> seen;
    for (const ModelFile& file : set.files) {
        if (!isSafeRelativePath(file.path) || file.path.endsWith(kPartSuffix) ||
            file.path.endsWith(kManifestSuffix) || seen.contains(file.path)) {
            return unsafe(file.path);
        }
        seen.insert(file.path);
        if (file.size <= 0 || !isHex(QString::fromLatin1(file.sha256), 64)) {
            return localized(
                       QStringLiteral("Für „%1“ sind keine geprüfte Größe und Prüfsumme hinterlegt."))
                .arg(file.path);
        }
    }
    return std::nullopt;
}

QString ModelHubClient::repositoryFolder(const ModelFileSet& set) const {
    return m_downloadBase + QStringLiteral("/models/") + set.repository;
}

QString ModelHubClient::filePath(const ModelFileSet& set, const ModelFile& file) const {
    return repositoryFolder(set) + QLatin1Char('/') + file.path;
}

QUrl ModelHubClient::fileUrl(const ModelFileSet& set, const ModelFile& file) const {
    QUrl url = m_hubBase;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    url.setPath(base + QLatin1Char('/') + set.repository + QStringLiteral("/resolve/") +
                set.revision + QLatin1Char('/') + file.path);
    return url;
}

QString ModelHubClient::manifestPath(const ModelFileSet& set) const {
    return filePath(set, set.files.value(0)) + kManifestSuffix;
}

bool ModelHubClient::isComplete(const ModelFileSet& set) const {
    return recordedTimes(set).has_value();
}

std::optional<QList<qint64>> ModelHubClient::recordedTimes(const ModelFileSet& set) const {
    if (checkFileSet(set)) {
        return std::nullopt;
    }
    const QString modelsRoot = m_downloadBase + QStringLiteral("/models");
    QFile manifest(manifestPath(set));
    if (isLink(manifest.fileName()) || !manifest.open(QIODevice::ReadOnly) ||
        manifest.size() > kManifestLimit) {
        return std::nullopt;
    }
    const QJsonDocument stored = QJsonDocument::fromJson(manifest.readAll());
    QList<qint64> times;
    if (!stored.isObject() || pinsOf(stored.object(), &times) != manifestOf(set)) {
        return std::nullopt;
    }
    for (const ModelFile& file : set.files) {
        const QString path = filePath(set, file);
        const QFileInfo info(path);
        if (!foldersAreReal(modelsRoot, info.absolutePath()) || info.isSymLink() ||
            !info.isFile() || info.size() != file.size) {
            return std::nullopt;
        }
    }
    return times;
}

bool ModelHubClient::isUnchanged(const ModelFileSet& set) const {
    const std::optional<QList<qint64>> times = recordedTimes(set);
    if (!times) {
        return false;
    }
    for (qsizetype i = 0; i < set.files.size(); ++i) {
        if (times->value(i, -1) != modificationTime(filePath(set, set.files[i]))) {
            return false;
        }
    }
    return true;
}

ModelHubClient::Integrity ModelHubClient::checkIntegrity(const ModelFileSet& set,
                                                         const CancellationToken& cancel) {
    const std::optional<QList<qint64>> recorded = recordedTimes(set);
    if (!recorded) {
        return Integrity::damaged;
    }
    QList<qint64> times;
    bool changed = false;
    for (qsizetype i = 0; i < set.files.size(); ++i) {
        const ModelFile& file = set.files[i];
        const QString path = filePath(set, file);
        const qint64 time = modificationTime(path);
        times.append(time);
        if (time == recorded->value(i, -1)) {
            continue;
        }
        if (digestOf(path, cancel) != file.sha256 || modificationTime(path) != time) {
            return Integrity::damaged;
        }
        changed = true;
    }
    if (changed) {
        // The files are the verified ones: their new times spare the next use this check.
        writeManifest(set, times);
    }
    return Integrity::intact;
}

void ModelHubClient::writeManifest(const ModelFileSet& set, const QList<qint64>& times) const {
    const QString key = manifestPath(set);
    QSaveFile manifest(key);
    if (!manifest.open(QIODevice::WriteOnly) || !manifest.setPermissions(AppPaths::kPrivateFile) ||
        manifest.write(QJsonDocument(manifestOf(set, times)).toJson()) < 0 || !manifest.commit()) {
        throw ModelHubError::fileSystem(systemDetail(key, manifest.errorString()));
    }
}

void ModelHubClient::download(const ModelFileSet& set, const ProgressHandler& progress,
                              const CancellationToken& cancel) {
    if (const std::optional<QString> problem = checkFileSet(set)) {
        throw ModelHubError::invalidEntry(*problem);
    }
    const QString key = manifestPath(set);
    {
        std::lock_guard lock(m_mutex);
        if (m_running.contains(key)) {
            throw ModelHubError::alreadyDownloading(set.repository);
        }
        m_running.insert(key);
    }
    struct Unregister {
        ModelHubClient* client;
        QString key;
        ~Unregister() {
            std::lock_guard lock(client->m_mutex);
            client->m_running.remove(key);
        }
    } unregister{this, key};

    const QString modelsRoot = m_downloadBase + QStringLiteral("/models");
    const qint64 total = set.totalSize();
    qint64 inPlace = 0;
    double reported = -1;
    const auto report = [&](qint64 current) {
        const double fraction = std::clamp(double(inPlace + current) / double(total), 0.0, 1.0);
        if (fraction > reported && progress) {
            reported = fraction;
            progress(fraction);
        }
    };

    // A set downloaded anew starts without the old manifest: it is written last again.
    if (QFileInfo(key).exists() || isLink(key)) {
        if (isComplete(set)) {
            report(total);
            return;
        }
        removeEntry(key);
    }

    // Whatever ends the download leaves no empty folder of it behind.
    struct EmptyFolders {
        const ModelHubClient* client;
        const ModelFileSet& set;
        ~EmptyFolders() { client->removeEmptyFolders(set); }
    } emptyFolders{this, set};

    const auto diskFull = [&] {
        return ModelHubError::diskFull(bytesToFetch(set), freeBytes(repositoryFolder(set)));
    };
    if (const qint64 needed = bytesToFetch(set), free = freeBytes(repositoryFolder(set));
        free >= 0 && needed > free) {
        throw diskFull();
    }

    for (const ModelFile& file : set.files) {
        const QString path = filePath(set, file);
        const QFileInfo info(path);
        const QString folder = info.absolutePath();
        if (!foldersAreReal(modelsRoot, folder) || !AppPaths::makePrivateFolders(folder) ||
            !foldersAreReal(modelsRoot, folder)) {
            throw ModelHubError::fileSystem(systemDetail(
                folder, localized(QStringLiteral("Der Ordner kann nicht angelegt werden."))));
        }
        if (info.isSymLink() || info.isDir() || isLink(path + kPartSuffix)) {
            throw ModelHubError::fileSystem(systemDetail(
                path, localized(QStringLiteral("An dieser Stelle liegt keine gewöhnliche Datei."))));
        }
        // A file in its place was renamed there only after its digest matched, but without a
        // manifest nothing tells whether it changed since.
        if (info.isFile() && info.size() == file.size && digestOf(path, cancel) == file.sha256) {
            inPlace += file.size;
            report(0);
            continue;
        }
        if (info.exists() && !QFile::remove(path)) {
            throw ModelHubError::fileSystem(systemDetail(path, QString()));
        }
        if (cancel.isCancelled()) {
            throw ModelHubError::cancelled();
        }
        FileTransfer transfer(cancel, fileUrl(set, file), file, path + kPartSuffix, report,
                              m_writer);
        try {
            transfer.run();
        } catch (const ModelHubError& error) {
            if (error.kind() == ModelHubError::Kind::diskFull) {
                throw diskFull();
            }
            throw;
        }
        QFile part(path + kPartSuffix);
        if (!part.rename(path)) {
            throw ModelHubError::fileSystem(systemDetail(path, part.errorString()));
        }
        inPlace += file.size;
        report(0);
    }

    QList<qint64> times;
    for (const ModelFile& file : set.files) {
        times.append(modificationTime(filePath(set, file)));
    }
    writeManifest(set, times);
    report(total - inPlace);
}

bool ModelHubClient::remove(const ModelFileSet& set) {
    if (checkFileSet(set)) {
        return false;
    }
    const QString modelsRoot = m_downloadBase + QStringLiteral("/models");
    bool clean = true;
    // The manifest goes first: a set that is half removed never counts as complete.
    QStringList entries{manifestPath(set)};
    for (const ModelFile& file : set.files) {
        entries << filePath(set, file) << filePath(set, file) + kPartSuffix;
    }
    for (const QString& entry : std::as_const(entries)) {
        const QString folder = QFileInfo(entry).absolutePath();
        if (!foldersAreReal(modelsRoot, folder)) {
            // A link on the way leads out of the download base: remove the link, not its target.
            QString current = modelsRoot;
            for (const QString& segment : QDir(modelsRoot)
                                              .relativeFilePath(folder)
                                              .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                current += QLatin1Char('/') + segment;
                if (isLink(current)) {
                    clean = QFile::remove(current) && clean;
                    break;
                }
                if (!QFileInfo(current).isDir()) {
                    break;
                }
            }
            continue;
        }
        clean = removeEntry(entry) && clean;
    }
    removeEmptyFolders(set);
    return clean && !isComplete(set);
}

void ModelHubClient::removeEmptyFolders(const ModelFileSet& set) const {
    const QString modelsRoot = m_downloadBase + QStringLiteral("/models");
    // Folders left empty, from the deepest up to (not including) the models root.
    QStringList folders;
    for (const ModelFile& file : set.files) {
        QString folder = QFileInfo(filePath(set, file)).absolutePath();
        while (folder.startsWith(modelsRoot + QLatin1Char('/'))) {
            if (!folders.contains(folder)) {
                folders.append(folder);
            }
            folder = QFileInfo(folder).absolutePath();
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : std::as_const(folders)) {
        if (!isLink(folder)) {
            QDir().rmdir(folder);
        }
    }
}

qint64 ModelHubClient::bytesToFetch(const ModelFileSet& set) const {
    qint64 needed = 0;
    for (const ModelFile& file : set.files) {
        const QString path = filePath(set, file);
        const QFileInfo info(path);
        if (info.isFile() && !info.isSymLink() && info.size() == file.size) {
            continue;
        }
        const QFileInfo part(path + kPartSuffix);
        const qint64 held = part.isFile() && !part.isSymLink() ? part.size() : 0;
        needed += std::max<qint64>(0, file.size - held);
    }
    return needed;
}

qint64 ModelHubClient::freeBytes(const QString& folder) {
    QString existing = folder;
    while (!QFileInfo(existing).isDir() && existing != QFileInfo(existing).absolutePath()) {
        existing = QFileInfo(existing).absolutePath();
    }
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool ModelHubClient::isDownloading(const ModelFileSet& set) const {
    if (set.files.isEmpty()) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    return m_running.contains(manifestPath(set));
}
