/*
 * Runs ModelHubClient against HTTP servers on the loopback interface and checks what it leaves on
 * disk, what it requests and which errors it raises. The fixture holds two generated files with
 * their pinned sizes and digests, plus a temporary folder. Its tests start a server whose handler
 * gives good, slow, broken or redirected answers, point a client at it, and usually go through the
 * download() helper, which turns a thrown ModelHubError into a return value. They then compare the
 * folder's contents and the requests the server recorded. Clients made within one test share that
 * folder, so loops over cases must clean up between rounds. The last test needs no server and
 * checks only how addresses and paths are built.
 */
#include <CancellationToken.h>
#include <ModelHubClient.h>
#include <ModelHubError.h>

#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the pointer, which is why nothing deletes it; the variable exists only to
// make the call happen.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("ModelHubClientTest"));

const QString kRepository = QStringLiteral("test-org/Tiny-Model-GGUF");
// Forty hex digits, the form of a full commit id. A branch name such as "main" is refused, as a
// later test checks.
const QString kRevision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// The fixed seed gives the same bytes on each run, so digests and the single bytes altered by
// later tests are reproducible. The buffer may start uninitialised because the loop overwrites it
// completely; bounded(256) yields 0 to 255.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = char(generator.bounded(256));
    }
    return bytes;
}

// Size and digest are computed from the content itself, so the row matches what the server sends
// unless a test alters one side. toHex() gives 64 lower-case digits, and the upper-case form is
// refused.
ModelFile pinned(const QString& path, const QByteArray& content) {
    return ModelFile{path, content.size(),
                     QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()};
}

// A file that cannot be opened reads as empty, so a comparison with the expected content fails as
// an ordinary expectation.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void and leaves only this helper: the calling test
// carries on after a failure here. Opening with WriteOnly truncates, so an existing file is
// replaced.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Two generated files of a fake repository, served at /{repo}/resolve/{rev}/{path}.
class ModelHubClientTest : public ::testing::Test {
protected:
    // The set is built from the two contents, which works because members are initialised in the
    // order of their declaration. The sizes differ, 300,000 and 70,001 bytes, so swapped files or
    // a progress value based on one file alone would show.
    ModelHubClientTest()
        : first(randomBytes(300'000, 1)),
          second(randomBytes(70'001, 2)),
          set{kRepository, kRevision,
              {pinned(QStringLiteral("tiny-00001-of-00002.gguf"), first),
               pinned(QStringLiteral("tiny-00002-of-00002.gguf"), second)}} {}

    QString resolvePath(const ModelFile& file) const {
        return QStringLiteral("/%1/resolve/%2/%3").arg(kRepository, kRevision, file.path);
    }
    // Returns a null array for an unknown path. serve() tests for null rather than empty, so the
    // 404 depends on the path and not on the length of the content.
    QByteArray contentAt(const QByteArray& path) const {
        if (path == resolvePath(set.files[0]).toUtf8()) return first;
        if (path == resolvePath(set.files[1]).toUtf8()) return second;
        return {};
    }
    // Serves both files whole and honours ranges; anything else is 404.
    LoopbackHttpServer::Response serve(const LoopbackHttpServer::Request& request) const {
        const QByteArray content = contentAt(request.path());
        if (content.isNull()) {
            return LoopbackHttpServer::Response::status(404, "Entry not found");
        }
        return LoopbackHttpServer::Response::file(request, content);
    }

    // The client works in the fixture's folder, so a second client made in the same test finds
    // what the first one left there.
    ModelHubClient clientFor(const LoopbackHttpServer& server) const {
        return ModelHubClient(QUrl(server.url()), folder.path());
    }
    // The repository name contains a slash, so this folder lies two levels below "models".
    QString modelFolder() const { return folder.path() + QStringLiteral("/models/") + kRepository; }
    // Hidden and system entries are included so that a stray temporary file or a dangling link
    // shows up too. Sorting by name lets callers compare with a fixed list; a folder that does not
    // exist gives an empty one.
    QStringList entriesOnDisk() const {
        return QDir(modelFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                             QDir::Name);
    }

    // Runs a download and returns its error, none on success; records every progress report.
    std::optional<ModelHubError> download(ModelHubClient& client, const ModelFileSet& what,
                                          const CancellationToken& cancel = CancellationToken()) {
        // Only ModelHubError is caught. Any other exception reaches GoogleTest and fails the test,
        // unless the helper runs on a thread of its own, where it would end the process.
        try {
            client.download(what, [this](double fraction) { fractions.append(fraction); }, cancel);
        } catch (const ModelHubError& error) {
            return error;
        }
        return std::nullopt;
    }

    QTemporaryDir folder;
    QByteArray first;
    QByteArray second;
    // Must stay declared after both contents, since its initialiser hashes them.
    ModelFileSet set;
    // Grows over all calls of download() in a test. Whoever checks the order of the values after
    // several downloads has to clear it first.
    QList<double> fractions;
};

TEST_F(ModelHubClientTest, followsARedirectToAnotherPortAndVerifiesEveryFileBeforeTheManifest) {
    // Declared before the hub because the hub's handler holds a reference to it: locals are
    // destroyed in reverse order, so the hub stops using it first.
    LoopbackHttpServer storage([this](const auto& request) { return serve(request); });
    // The hub itself only points elsewhere, as a hub's signed download addresses do.
    LoopbackHttpServer hub([&storage](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::redirect(
            302, storage.url(QString::fromUtf8(request.path())).toUtf8());
    });
    ModelHubClient client = clientFor(hub);

    ASSERT_FALSE(client.isComplete(set));
    ASSERT_FALSE(download(client, set));

    EXPECT_TRUE(client.isComplete(set));
    EXPECT_EQ(readAll(client.filePath(set, set.files[0])), first);
    EXPECT_EQ(readAll(client.filePath(set, set.files[1])), second);
    // The manifest stands beside the first file and carries its name plus ".complete.json". The
    // exact list also proves that no ".part" file is left.
    EXPECT_EQ(entriesOnDisk(),
              (QStringList{QStringLiteral("tiny-00001-of-00002.gguf"),
                           QStringLiteral("tiny-00001-of-00002.gguf.complete.json"),
                           QStringLiteral("tiny-00002-of-00002.gguf")}));
    // One request per file reached the storage, so nothing was fetched twice. Asserted rather than
    // expected, as the loop below would otherwise pass on an empty list.
    ASSERT_EQ(storage.requestCount(), 2);
    for (const LoopbackHttpServer::Request& request : hub.requests() + storage.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.hasHeader("Cookie"));
    }
    EXPECT_EQ(hub.requests()[0].path(), resolvePath(set.files[0]).toUtf8());
    ASSERT_FALSE(fractions.isEmpty());
    // Equal neighbours are allowed; what must not happen is a value lower than the one before it.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    // The first file is a fraction of all bytes, not of its own.
    EXPECT_TRUE(fractions.contains(double(first.size()) / double(first.size() + second.size())));

    // As private as the data folder they are in, whatever the umask says.
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                       QFileDevice::WriteUser;
    // Qt reports the rights of the file's owner and those of the current user separately; here
    // both are the same account, hence both sets of flags. Comparing for equality makes any bit
    // for group or others fail: folders must be 0700 and files 0600.
    for (const QString& made : {folder.path() + QStringLiteral("/models"), modelFolder()}) {
        EXPECT_EQ(QFileInfo(made).permissions(), owner | QFileDevice::ExeOwner | QFileDevice::ExeUser)
            << made.toStdString();
    }
    for (const QString& name : entriesOnDisk()) {
        EXPECT_EQ(QFileInfo(modelFolder() + QLatin1Char('/') + name).permissions(), owner)
            << name.toStdString();
    }
}

// Qt 6.4 reports some connections cut in the middle of a body as a normal end (always when the
// answer names no length, by timing when it does) and may send the request once more on its
// own. Either way the bytes received stay and the download resumes from them.
TEST_F(ModelHubClientTest, resumesACutConnectionWithARangeRequest) {
    using Response = LoopbackHttpServer::Response;
    // A third of the first file's 300,000 bytes, which is where "bytes=100000-" below comes from.
    // Being constexpr it needs no capture, and only lambdas without captures convert to the plain
    // function pointers in Case.
    constexpr qsizetype kCut = 100'000;
    struct Case {
        const char* name;
        // The first answer for the first file, broken off after kCut bytes of `content`.
        Response (*cut)(const LoopbackHttpServer::Request&, const QByteArray& content);
        // If false, the storage answers the resume with status 200 and the file from its first
        // byte. The client must then skip the 100,000 bytes it already has; appending the body as
        // it comes would give 400,000 bytes.
        bool honoursRanges;
        bool redirected;
    };
    const auto withLength = [](const LoopbackHttpServer::Request& request,
                               const QByteArray& content) {
        return Response::file(request, content, kCut);
    };
    // The cases differ in how the end of the body can be recognised: by a length, only by the
    // close, or by a final chunk that does not come. The chunked body is sent as two chunks of
    // 50,000 bytes, so it stops at the same place as the others.
    const Case cases[] = {
        {"announced length", withLength, true, false},
        {"no length: ended by the close",
         [](const auto&, const QByteArray& content) {
             return Response::status(200, content.left(kCut),
                                     "Content-Type: application/octet-stream\r\n", false);
         },
         true, false},
        {"chunked",
         [](const auto&, const QByteArray& content) {
             return Response::chunked(200, "Content-Type: application/octet-stream\r\n",
                                      {{0, content.left(kCut / 2), {}},
                                       {0, content.mid(kCut / 2, kCut / 2), {}}},
                                      false);
         },
         true, false},
        {"announced length behind a redirect", withLength, true, true},
        {"the resume answered with the whole file", withLength, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray firstPath = resolvePath(set.files[0]).toUtf8();
        // New for each case, so each one gets its own cut.
        std::atomic<bool> cutDone{false};
        LoopbackHttpServer storage([&](const LoopbackHttpServer::Request& request) {
            const QByteArray content = contentAt(request.path());
            // The path is tested first, so a request for the second file does not use up the cut.
            // exchange() returns the old value, which is false once only; the request after that
            // gets a proper answer.
            if (request.path() == firstPath && !cutDone.exchange(true)) {
                return c.cut(request, content);
            }
            if (!c.honoursRanges) {
                return Response::status(200, content, "Content-Type: application/octet-stream\r\n");
            }
            return Response::file(request, content);
        });
        LoopbackHttpServer front([&storage](const LoopbackHttpServer::Request& request) {
            return Response::redirect(302, storage.url(QString::fromUtf8(request.path())).toUtf8());
        });
        ModelHubClient client = clientFor(c.redirected ? front : storage);
        // Otherwise the 1.0 that ended the previous case would stand before this case's lower
        // values and the order check would fail.
        fractions.clear();

        // A single call has to succeed: the client resumes within it, and the caller sees no error
        // from the cut.
        ASSERT_FALSE(download(client, set));

        EXPECT_TRUE(client.isComplete(set));
        EXPECT_EQ(readAll(client.filePath(set, set.files[0])), first);
        EXPECT_EQ(readAll(client.filePath(set, set.files[1])), second);
        QList<QByteArray> ranges;  // of the first file's requests, in order
        for (const LoopbackHttpServer::Request& request : storage.requests()) {
            if (request.path() == firstPath) {
                ranges.append(request.header("Range"));
            }
        }
        // The first request asks for the whole file and the resume for the rest; between them
        // Qt may have sent the first one again by itself.
        ASSERT_GE(ranges.size(), 2);
        EXPECT_LE(ranges.size(), 3);
        EXPECT_TRUE(ranges.first().isNull());
        EXPECT_EQ(ranges.last(), "bytes=100000-");
        EXPECT_EQ(ranges.count("bytes=100000-"), 1);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        // Empties the folder for the next case, which would otherwise find finished files and have
        // nothing to fetch.
        ASSERT_TRUE(client.remove(set));
    }
}

// What the part file holds stays, whatever the server makes of the range: the resume always
// asks from the part's end, and a whole body is used from there on.
TEST_F(ModelHubClientTest, aLaterDownloadResumesFromThePartFileWhateverTheServerDoesWithTheRange) {
    using Response = LoopbackHttpServer::Response;
    const QString partPath = modelFolder() + QStringLiteral("/tiny-00001-of-00002.gguf.part");
    // Shows up as "bytes=4096-" in the expected ranges: the part holds bytes 0 to 4095, so 4096 is
    // the first one needed.
    constexpr qsizetype kLeftover = 4096;
    struct Case {
        const char* name;
        // The answer to the `index`th request for the first file (-1: for the second one).
        Response (*answer)(const LoopbackHttpServer::Request&, const QByteArray& content,
                           int index);
        bool redirected;
        // The first file's requests (Qt may send a cut one once more) and the last one's range.
        int requests;
        QByteArray lastRange;
    };
    // Passes the request on, so its Range header takes effect. The next lambda hands over an empty
    // request instead, which makes the same helper send the whole file.
    const auto ranges = [](const LoopbackHttpServer::Request& request, const QByteArray& content,
                           int) { return Response::file(request, content); };
    const auto wholeFile = [](const LoopbackHttpServer::Request&, const QByteArray& content,
                              int) { return Response::file(LoopbackHttpServer::Request(), content); };
    // In the cut case the first answer stops after 2,000 bytes, short of the 4,096 already held.
    // It adds nothing, but the part must not shrink to it, so the second request asks for the same
    // range again. After a 416 the client asks once more without any range, and the expected last
    // range is empty.
    const Case cases[] = {
        {"ranges", ranges, false, 1, "bytes=4096-"},
        {"no ranges", wholeFile, false, 1, "bytes=4096-"},
        {"ranges behind a redirect", ranges, true, 1, "bytes=4096-"},
        {"no ranges, cut before the part's end",
         [](const LoopbackHttpServer::Request&, const QByteArray& content, int index) {
             return Response::file(LoopbackHttpServer::Request(), content, index == 0 ? 2000 : -1);
         },
         false, 2, "bytes=4096-"},
        {"416 to the range",
         [](const LoopbackHttpServer::Request& request, const QByteArray& content, int index) {
             if (index == 0) {
                 return Response::status(416, {},
                                         "Content-Range: bytes */" +
                                             QByteArray::number(content.size()) + "\r\n");
             }
             return Response::file(request, content);
         },
         false, 2, QByteArray()},
    };
    const QByteArray firstPath = resolvePath(set.files[0]).toUtf8();
    for (const Case& c : cases) {
        // A true prefix of the content, so the finished file matches its digest only if the new
        // bytes are joined on at exactly the right place.
        SCOPED_TRACE(c.name);
        // What an earlier, interrupted run left behind.
        writeFile(partPath, first.left(kLeftover));
        std::atomic<int> index{0};
        LoopbackHttpServer storage([&](const LoopbackHttpServer::Request& request) {
            const bool isFirst = request.path() == firstPath;
            // The counter advances only for the first file. The second file gets -1, so the
            // special answers tied to index 0 cannot hit it.
            return c.answer(request, contentAt(request.path()), isFirst ? index++ : -1);
        });
        LoopbackHttpServer front([&storage](const LoopbackHttpServer::Request& request) {
            return Response::redirect(307, storage.url(QString::fromUtf8(request.path())).toUtf8());
        });
        ModelHubClient client = clientFor(c.redirected ? front : storage);
        ASSERT_FALSE(download(client, set));
        EXPECT_TRUE(client.isComplete(set));
        EXPECT_EQ(readAll(client.filePath(set, set.files[0])), first);
        QList<QByteArray> asked;
        for (const LoopbackHttpServer::Request& request : storage.requests()) {
            if (request.path() == firstPath) {
                asked.append(request.header("Range"));
            }
        }
        ASSERT_GE(asked.size(), c.requests);
        // One request more than listed is accepted, for the repetition Qt may send on its own.
        EXPECT_LE(asked.size(), c.requests + 1);
        EXPECT_EQ(asked.first(), "bytes=4096-");
        EXPECT_EQ(asked.last(), c.lastRange);
        ASSERT_TRUE(client.remove(set));
    }
}

TEST_F(ModelHubClientTest, aBadAnswerKeepsNothingAndSaysWhatWentWrong) {
    QByteArray tampered = first;
    // Flipping one bit keeps the length at 300,000, so only the digest can reveal the change.
    tampered[1000] = char(tampered[1000] ^ 0x01);
    // The answers are plain function pointers and cannot capture, so both the altered and the true
    // content are passed in as arguments.
    struct Case {
        const char* name;
        LoopbackHttpServer::Response (*answer)(const LoopbackHttpServer::Request&,
                                               const QByteArray& tampered,
                                               const QByteArray& content);
        ModelHubError::Kind kind;
    };
    // The short body has 299,993 bytes and the long one 300,005, against the 300,000 pinned. Both
    // must be reported as a wrong size, not as a wrong digest.
    const Case cases[] = {
        {"wrong digest",
         [](const auto& request, const QByteArray& tampered, const QByteArray&) {
             return LoopbackHttpServer::Response::file(request, tampered);
         },
         ModelHubError::Kind::digestMismatch},
        {"short body",
         [](const auto& request, const QByteArray&, const QByteArray& content) {
             return LoopbackHttpServer::Response::file(request, content.left(content.size() - 7));
         },
         ModelHubError::Kind::sizeMismatch},
        {"long body",
         [](const auto& request, const QByteArray&, const QByteArray& content) {
             return LoopbackHttpServer::Response::file(request, content + "extra");
         },
         ModelHubError::Kind::sizeMismatch},
        {"404",
         [](const auto&, const QByteArray&, const QByteArray&) {
             return LoopbackHttpServer::Response::status(404, "Entry not found");
         },
         ModelHubError::Kind::httpStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer hub([&](const LoopbackHttpServer::Request& request) {
            return c.answer(request, tampered, contentAt(request.path()));
        });
        ModelHubClient client = clientFor(hub);
        const std::optional<ModelHubError> error = download(client, set);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_FALSE(error->description().isEmpty());
        EXPECT_FALSE(client.isComplete(set));
        EXPECT_EQ(entriesOnDisk(), QStringList()) << entriesOnDisk().join(u',').toStdString();
        // Not even the empty folders of the repository stay.
        EXPECT_EQ(QDir(folder.path() + QStringLiteral("/models")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        // A single request shows two things: a bad answer is not tried again, and the second file
        // is not asked for once the first has failed.
        EXPECT_EQ(hub.requestCount(), 1);
    }
}

TEST_F(ModelHubClientTest, aFullDiskIsNamedAndLeavesNoPartFileBehind) {
    LoopbackHttpServer hub([this](const auto& request) { return serve(request); });
    const auto leftovers = [this] {
        return QDir(folder.path() + QStringLiteral("/models"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };

    // Before anything is fetched: a file larger than any disk.
    ModelFileSet huge = set;
    // 2^60 bytes are about 1.15 * 10^18, which the message below rounds to "1,2 EB". The digest is
    // borrowed from the first file just to be well formed; no content is ever compared with it.
    huge.files = {ModelFile{QStringLiteral("huge.gguf"), qint64(1) << 60, set.files[0].sha256}};
    ModelHubClient plain = clientFor(hub);
    std::optional<ModelHubError> error = download(plain, huge);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ModelHubError::Kind::diskFull);
    // Only the beginning and the end are compared, because the free space named between them
    // depends on the machine.
    EXPECT_TRUE(error->description().startsWith(QStringLiteral("Nicht genug Speicherplatz: 1,2 EB benötigt, ")))
        << error->description().toStdString();
    EXPECT_TRUE(error->description().endsWith(QStringLiteral(" frei")));
    EXPECT_EQ(hub.requestCount(), 0);
    EXPECT_EQ(leftovers(), QStringList());

    // While writing: the disk fills up after some bytes, or the write fails otherwise.
    struct Case {
        const char* name;
        int error;
        ModelHubError::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {"no space left", ENOSPC, ModelHubError::Kind::diskFull, "Nicht genug Speicherplatz: "},
        {"quota exceeded", EDQUOT, ModelHubError::Kind::diskFull, "Nicht genug Speicherplatz: "},
        {"input/output error", EIO, ModelHubError::Kind::fileSystem, "Die Modelldatei konnte nicht gespeichert werden: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda holds a share of this counter, so copies of it draw on the same 100,000
        // bytes; an atomic on its own could not be copied. The first file needs 300,000, so the
        // room runs out in the middle of it.
        auto room = std::make_shared<std::atomic<qint64>>(100'000);
        // The function stands in for write() and keeps its contract: it returns the bytes taken,
        // possibly fewer than asked, or -1 with errno set. With requests of 60,000 bytes it would
        // take 60,000, then 40,000, then fail. The client therefore has to cope with a short write
        // before it sees the error.
        ModelHubClient client(QUrl(hub.url()), folder.path(),
                              [room, code = c.error](int descriptor, const char* data, qint64 size) -> qint64 {
                                  const qint64 allowed = std::min(size, room->load());
                                  if (allowed <= 0) {
                                      errno = code;
                                      return -1;
                                  }
                                  room->fetch_sub(allowed);
                                  return ::write(descriptor, data, size_t(allowed));
                              });
        error = download(client, set);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_TRUE(error->description().startsWith(QLatin1String(c.text)))
            << error->description().toStdString();
        // The reason in the text must come from the errno set above, so that value has to survive
        // until the message is built.
        EXPECT_FALSE(error->description().contains(QStringLiteral("Unknown error")));
        // Unlike a cancelled download, a failed write gives up its part file, and the folders made
        // for it go too.
        EXPECT_EQ(leftovers(), QStringList()) << leftovers().join(u',').toStdString();
    }
}

TEST_F(ModelHubClientTest, aFileChangedSinceItsDigestMatchedIsHashedAgainBeforeUse) {
    LoopbackHttpServer hub([this](const auto& request) { return serve(request); });
    ModelHubClient client = clientFor(hub);
    ASSERT_FALSE(download(client, set));
    ASSERT_TRUE(client.isUnchanged(set));
    const QString path = client.filePath(set, set.files[0]);
    // The assertions leave only this lambda, which must therefore return void. Qt sets a file time
    // only through an open file.
    const auto setModified = [&](const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };

    // Touched, the content the same: hashed once, then the new time is the recorded one.
    setModified(QDateTime::currentDateTime().addDays(-3));
    EXPECT_TRUE(client.isComplete(set));
    EXPECT_FALSE(client.isUnchanged(set));
    EXPECT_EQ(client.checkIntegrity(set, CancellationToken()), ModelHubClient::Integrity::intact);
    EXPECT_TRUE(client.isUnchanged(set));

    // A manifest of an earlier version records no times: hashed once too.
    const QString manifest = path + QStringLiteral(".complete.json");
    QJsonObject old = QJsonDocument::fromJson(readAll(manifest)).object();
    QJsonArray files = old.value(QStringLiteral("files")).toArray();
    // The reference writes through into the array, but the array is itself a copy taken from the
    // object. It therefore has to be inserted again below before the manifest is written.
    for (QJsonValueRef entry : files) {
        QJsonObject withoutTime = entry.toObject();
        // Guards the test itself: if the key had another name, remove() would do nothing and the
        // steps below would no longer test a manifest without times.
        ASSERT_TRUE(withoutTime.contains(QStringLiteral("modified")));
        withoutTime.remove(QStringLiteral("modified"));
        entry = withoutTime;
    }
    old.insert(QStringLiteral("files"), files);
    writeFile(manifest, QJsonDocument(old).toJson());
    EXPECT_TRUE(client.isComplete(set));
    EXPECT_FALSE(client.isUnchanged(set));
    EXPECT_EQ(client.checkIntegrity(set, CancellationToken()), ModelHubClient::Integrity::intact);
    EXPECT_TRUE(client.isUnchanged(set));

    // One byte changed in place: same size, so still complete, but no longer the verified file.
    {
        // ReadWrite keeps the existing content, so one byte changes and the size does not. The
        // recorded time is still the one from three days ago, so this write moves it far enough
        // for any file system's time resolution. The enclosing block closes the file, and so
        // flushes it, before the checks.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(1234);
        file.write(QByteArray(1, char(first[1234] ^ 0x20)));
    }
    EXPECT_TRUE(client.isComplete(set));
    EXPECT_FALSE(client.isUnchanged(set));
    EXPECT_EQ(client.checkIntegrity(set, CancellationToken()), ModelHubClient::Integrity::damaged);
    // A check that finds damage must not record the file's current time, or the damaged file would
    // pass as unchanged from then on.
    EXPECT_FALSE(client.isUnchanged(set));
    // Without a manifest, a new download hashes the file in place and replaces it rather than
    // trusting its size.
    QFile::remove(manifest);
    ASSERT_FALSE(download(client, set));
    EXPECT_EQ(readAll(path), first);
    EXPECT_TRUE(client.isUnchanged(set));
}

TEST_F(ModelHubClientTest, anUnsafeOrUnpinnedRowIsRefusedBeforeAnythingIsFetchedOrWritten) {
    LoopbackHttpServer hub([this](const auto& request) { return serve(request); });
    ModelHubClient client = clientFor(hub);
    struct Case {
        const char* name;
        std::function<void(ModelFileSet&)> spoil;
    };
    // Where a case spoils a file row it takes the second one. The first row stays valid, so a
    // client that checked rows only as it reached them would already have fetched something.
    // "../../evil" would climb out of the repository's folder into "models", and a name ending in
    // ".part" could collide with the client's own unfinished files.
    const Case cases[] = {
        {"parent path", [](ModelFileSet& s) { s.files[1].path = QStringLiteral("../../evil"); }},
        {"absolute path", [](ModelFileSet& s) { s.files[1].path = QStringLiteral("/tmp/evil"); }},
        {"backslash", [](ModelFileSet& s) { s.files[1].path = QStringLiteral("a\\b.gguf"); }},
        {"NUL", [](ModelFileSet& s) { s.files[1].path = QStringLiteral("a") + QChar(0) + "b"; }},
        {"empty segment", [](ModelFileSet& s) { s.files[1].path = QStringLiteral("a//b"); }},
        {"dot segment", [](ModelFileSet& s) { s.files[1].path = QStringLiteral("./b"); }},
        {"empty path", [](ModelFileSet& s) { s.files[1].path.clear(); }},
        {"a part file's name", [](ModelFileSet& s) { s.files[1].path += QStringLiteral(".part"); }},
        {"same path twice", [](ModelFileSet& s) { s.files[1].path = s.files[0].path; }},
        {"repository outside", [](ModelFileSet& s) { s.repository = QStringLiteral("../x"); }},
        {"repository one level", [](ModelFileSet& s) { s.repository = QStringLiteral("x"); }},
        {"revision a branch", [](ModelFileSet& s) { s.revision = QStringLiteral("main"); }},
        {"no digest", [](ModelFileSet& s) { s.files[1].sha256.clear(); }},
        {"upper-case digest", [](ModelFileSet& s) { s.files[1].sha256 = s.files[1].sha256.toUpper(); }},
        {"no size", [](ModelFileSet& s) { s.files[1].size = 0; }},
        {"no files", [](ModelFileSet& s) { s.files.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the faults do not add up and each one alone must lead to
        // the refusal.
        ModelFileSet spoiled = set;
        c.spoil(spoiled);
        // A value here means the set is refused; for the valid set after the loop the result has
        // to be empty.
        EXPECT_TRUE(ModelHubClient::checkFileSet(spoiled));
        const std::optional<ModelHubError> error = download(client, spoiled);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ModelHubError::Kind::invalidEntry);
        EXPECT_FALSE(client.isComplete(spoiled));
        // Removal applies the same rules, since a path leading outside would otherwise let it
        // delete foreign files.
        EXPECT_FALSE(client.remove(spoiled));
    }
    EXPECT_FALSE(ModelHubClient::checkFileSet(set));
    EXPECT_EQ(hub.requestCount(), 0);
    // Not even the "models" folder may have been created.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

TEST_F(ModelHubClientTest, aSecondDownloadOfTheSameSetIsRefusedWhileTheFirstRuns) {
    // The body comes slowly enough for the second call to meet the first one running.
    LoopbackHttpServer hub([this](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::file(request, contentAt(request.path()), -1, 20, 20);
    });
    ModelHubClient client = clientFor(hub);
    std::optional<ModelHubError> firstError;
    // In this test the names first and second mean the thread and the second call's error, hiding
    // the fixture's contents. The exception has to be caught inside the thread, where an escaping
    // one would end the process. No progress function is passed, so the list of fractions is used
    // by the main thread alone.
    std::thread first([&] {
        try {
            client.download(set, {}, CancellationToken());
        } catch (const ModelHubError& error) {
            firstError = error;
        }
    });
    // A request at the server proves that the first download is under way; without this wait the
    // second call might come first and be the one that runs.
    ASSERT_TRUE(hub.waitForRequests(1));
    EXPECT_TRUE(client.isDownloading(set));
    const std::optional<ModelHubError> second = download(client, set);
    // The join comes before firstError is read, as the thread may write it until then.
    first.join();

    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind(), ModelHubError::Kind::alreadyDownloading);
    EXPECT_FALSE(firstError);
    EXPECT_TRUE(client.isComplete(set));
    EXPECT_FALSE(client.isDownloading(set));
    // One request for each file, both from the first call: the refused one sent none.
    EXPECT_EQ(hub.requestCount(), 2);
}

TEST_F(ModelHubClientTest, cancellingKeepsThePartFileForALaterResume) {
    LoopbackHttpServer hub([this](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::file(request, contentAt(request.path()), -1, 50, 20);
    });
    ModelHubClient client = clientFor(hub);
    CancellationToken cancel;
    std::optional<ModelHubError> error;
    std::thread worker([&] { error = download(client, set, cancel); });
    // Waits until more than 20,000 of the 300,000 bytes are on disk, so the cancellation falls in
    // the middle of the first file and there is a part worth keeping.
    ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] {
        return QFileInfo(modelFolder() + QStringLiteral("/tiny-00001-of-00002.gguf.part")).size() >
               20'000;
    }));
    cancel.cancel();
    worker.join();

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ModelHubError::Kind::cancelled);
    EXPECT_FALSE(client.isComplete(set));
    // The part file alone: no finished name, no manifest and nothing of the second file, which had
    // not been started.
    EXPECT_EQ(entriesOnDisk(), QStringList{QStringLiteral("tiny-00001-of-00002.gguf.part")});
    EXPECT_EQ(QFileInfo(modelFolder() + QStringLiteral("/tiny-00001-of-00002.gguf.part")).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
}

TEST_F(ModelHubClientTest, onlyAMatchingManifestAndFilesAtTheirSizesCountAsComplete) {
    LoopbackHttpServer hub([this](const auto& request) { return serve(request); });
    ModelHubClient client = clientFor(hub);
    ASSERT_FALSE(download(client, set));
    ASSERT_TRUE(client.isComplete(set));

    ModelFileSet otherRevision = set;
    // Well formed, so it is not refused as an invalid entry; it fails because the manifest names
    // another revision. The paths on disk do not contain the revision, so the files themselves are
    // found.
    otherRevision.revision = QString(40, QLatin1Char('f'));
    EXPECT_FALSE(client.isComplete(otherRevision));

    // A file cut short after the download no longer counts.
    QFile::resize(client.filePath(set, set.files[1]), 10);
    EXPECT_FALSE(client.isComplete(set));
    // A new download fetches that file alone and writes the manifest again.
    ASSERT_FALSE(download(client, set));
    EXPECT_TRUE(client.isComplete(set));
    EXPECT_EQ(hub.requests().last().path(), resolvePath(set.files[1]).toUtf8());
    // Two requests from the first download and one for the shortened file; the intact first file
    // is not fetched again.
    EXPECT_EQ(hub.requestCount(), 3);

    // Files without their manifest (an interrupted run) never count.
    QFile::remove(modelFolder() + QStringLiteral("/tiny-00001-of-00002.gguf.complete.json"));
    EXPECT_FALSE(client.isComplete(set));
}

TEST_F(ModelHubClientTest, removeDeletesOnlyTheSetsOwnFilesAndFollowsNoLink) {
    LoopbackHttpServer hub([this](const auto& request) { return serve(request); });
    ModelHubClient client = clientFor(hub);
    ASSERT_FALSE(download(client, set));
    // A file the set does not list, in the same folder. Removal has to leave it and therefore the
    // folder as well.
    writeFile(modelFolder() + QStringLiteral("/notes.txt"), "kept");

    EXPECT_TRUE(client.remove(set));
    EXPECT_FALSE(client.isComplete(set));
    EXPECT_EQ(entriesOnDisk(), QStringList{QStringLiteral("notes.txt")});

    // A repository folder that is a link to elsewhere: the link goes, its target stays whole.
    QTemporaryDir elsewhere;
    // Same name and content as the set's first file, so a removal that followed the link would
    // delete exactly this one.
    writeFile(elsewhere.path() + QStringLiteral("/tiny-00001-of-00002.gguf"), first);
    // Clears the folder with the remaining notes.txt, because the link can be created only where
    // nothing has that name.
    QDir(modelFolder()).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), modelFolder()));
    EXPECT_FALSE(client.isComplete(set));
    EXPECT_TRUE(client.remove(set));
    EXPECT_FALSE(QFileInfo(modelFolder()).isSymLink());
    EXPECT_EQ(readAll(elsewhere.path() + QStringLiteral("/tiny-00001-of-00002.gguf")), first);
    // And a download never writes through such a link.
    QDir().mkpath(QFileInfo(modelFolder()).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere.path(), modelFolder()));
    const std::optional<ModelHubError> error = download(client, set);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ModelHubError::Kind::fileSystem);
    // Neither a part file, a manifest nor the second file has appeared in the link's target.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("tiny-00001-of-00002.gguf")});
}

TEST(ModelHubClientAddressTest, filesAreFetchedFromResolveAtThePinnedRevision) {
    // The address ends in a slash to check that joining it with the repository does not double the
    // slash.
    const ModelHubClient client(QUrl(QStringLiteral("https://hub.example/")), QStringLiteral("/m"));
    const ModelFileSet set{QStringLiteral("org/Name-GGUF"), kRevision,
                           {ModelFile{QStringLiteral("sub/x.gguf"), 1, QByteArray(64, 'a')}}};
    EXPECT_EQ(client.fileUrl(set, set.files[0]).toString(),
              QStringLiteral("https://hub.example/org/Name-GGUF/resolve/") + kRevision +
                  QStringLiteral("/sub/x.gguf"));
    // The subfolder of the file is kept below the repository's folder. The revision is part of the
    // address but not of this path, so two revisions of a repository share their place on disk and
    // only the manifest tells them apart.
    EXPECT_EQ(client.filePath(set, set.files[0]), QStringLiteral("/m/models/org/Name-GGUF/sub/x.gguf"));
}

}  // namespace
