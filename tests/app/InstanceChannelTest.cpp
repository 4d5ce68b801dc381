// The same-user socket between a running program and later starts of `tavrin`: where it
// lives, who may talk to it, the request/answer round trip, its size limits, how it outlives
// floods of connections, and the command-line client on top.
#include <AppIntents.h>
#include <CommandLineClient.h>
#include <InstanceChannel.h>
#include <InstanceChannelThread.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Exercises a local socket channel from both ends inside one process: the test's main thread
// mostly plays the server and turns its event loop, while clients run on worker threads or in a
// forked child. The helpers below divide that work, some keeping the loop turning while a client
// waits, others speaking to the socket with plain system calls to send what the normal client
// would not. Later tests put the command-line parser and runner on top of the same socket. The
// PrintTo overload sits in Qt's namespace so that GoogleTest finds it by argument lookup and
// prints byte arrays as text when a comparison fails.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << bytes.toStdString(); }
QT_END_NAMESPACE

namespace {

const QString kBundle = QStringLiteral("app.tavrin.Test");

// Uses lstat, so a symbolic link is judged itself and not its target. The mask drops the file type
// bits and leaves only the permissions, so a private folder reads 0700. When lstat fails, the
// expectation is recorded and the zeroed struct gives 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

// Runs `work` on another thread while this (the server's) thread keeps its event loop
// turning; gives its result.
template <typename Work>
auto whileServing(Work work) {
    // The async policy forces a real thread. A deferred task would start only in get(), on the
    // server's own thread, where a blocking client would wait for an event loop that no longer
    // turns.
    auto future = std::async(std::launch::async, std::move(work));
    const QDeadlineTimer deadline(30'000);
    // Polls with a zero wait so that this thread spends its time in the event loop and not on the
    // future.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Also passes on an exception thrown by the work. If the deadline ended the loop, get() still
    // blocks until the work returns, with no events handled meanwhile, so the work needs time
    // limits of its own.
    return future.get();
}

// The serialized "busy" answer a refused connection gets.
QByteArray busyLine() {
    // Built from the channel's own error text, so the tests that expect a refusal compare whole
    // lines without repeating the wording. The line feed is the end mark of one answer.
    const InstanceChannel::Error busy(InstanceChannel::Error::Case::busy);
    return QJsonDocument(InstanceChannel::errorAnswer(busy.description()))
               .toJson(QJsonDocument::Compact) +
           '\n';
}

sockaddr_un addressOf(const QString& path) {
    // Zeroing the struct leaves a NUL behind the copied path, which is copied without one. The
    // path has to be shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    return address;
}

// A blocking client socket connected to `address`; -1 when the connection failed.
int connectTo(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // A successful connect only means that the kernel queued the connection on the listening
    // socket. The server may not have accepted it yet, which is why several tests give it extra
    // event loop time afterwards.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads from `fd` until a line feed, end of file or `timeoutMs` of silence.
QByteArray readLine(int fd, int timeoutMs = 10'000) {
    QByteArray received;
    char buffer[4096];
    // Stops at the first line feed seen, but a single read can bring more, so the result may hold
    // bytes after it. Without a line feed the caller gets whatever came before the end or the
    // silence.
    while (!received.contains('\n')) {
        pollfd wait{fd, POLLIN, 0};
        // The timeout starts anew after each read, so it limits the silence between pieces and not
        // the whole call. Zero is a timeout and a negative value an error; both end the reading.
        if (::poll(&wait, 1, timeoutMs) <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        // Zero means the peer closed the connection, a negative value a failed read. What arrived
        // earlier is still returned.
        if (n <= 0) {
            break;
        }
        received.append(buffer, n);
    }
    return received;
}

// Writes all of `data` unless the peer goes away first; tells whether all went out.
bool writeAll(int fd, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, so the loop goes on from the offset reached.
        // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would end
        // the whole test program.
        const ssize_t n = ::send(fd, data.constData() + sent,
                                 static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
        // A signal interrupted the call before any byte was taken, so the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

// Counts the links in /proc/self/fd, including the one for the directory being listed. The System
// filter is needed because many of these links lead to sockets and pipes, which a plain listing
// leaves out.
int openDescriptorCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                .size());
}

// Turns the event loop until `condition` holds or `timeoutMs` has passed.
bool serveUntil(const std::function<bool()>& condition, int timeoutMs = 30'000) {
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so a condition that already holds succeeds
    // without turning the loop. The loop runs on the calling thread, which must be the server's
    // for the server to make progress.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The condition never holds, so the whole time is spent turning the loop. Tests use it to let the
// server notice connections made or closed when there is nothing to wait for.
void serveFor(int milliseconds) {
    serveUntil([] { return false; }, milliseconds);
}

// Gives each test two fresh folders that stand for the runtime and the temporary directory, so the
// path rules are tried without touching the real ones.
class SocketPathTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QTemporaryDir temp;

    // An empty optional stands for a runtime directory that is not set, which differs from one
    // that is set but unusable.
    InstanceChannel::Location location(std::optional<QString> runtimeDirectory) const {
        InstanceChannel::Location l;
        l.runtimeDirectory = std::move(runtimeDirectory);
        l.temporaryDirectory = temp.path();
        l.uid = ::getuid();
        l.bundleIdentifier = kBundle;
        return l;
    }
    // Must match the name the channel builds: with user id 1000 it is app.tavrin.Test-1000 under
    // the temporary folder. The id in the name keeps users of a shared temporary folder apart.
    QString fallbackFolder() const {
        return temp.path() + QStringLiteral("/%1-%2").arg(kBundle).arg(::getuid());
    }
};

TEST_F(SocketPathTest, usesThePrivateRuntimeFolder) {
    const QString path = InstanceChannel::socketPath(location(runtime.path()));
    EXPECT_EQ(path, runtime.path() + "/" + kBundle + "/tavrin.sock");
    EXPECT_EQ(modeOf(runtime.path() + "/" + kBundle), 0700u);
}

TEST_F(SocketPathTest, fallsBackToAUserFolderUnderTmp) {
    struct Case {
        const char* name;
        std::optional<QString> runtimeDirectory;
    };
    // Three ways for the runtime directory to be unusable. The cases share one temporary folder,
    // so the first creates the fallback and the later two must accept it as it already exists.
    const Case cases[] = {
        {"unset", std::nullopt},
        {"relative", QStringLiteral("run/user")},
        {"missing", runtime.path() + "/missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstanceChannel::socketPath(location(c.runtimeDirectory)),
                  fallbackFolder() + "/tavrin.sock");
        EXPECT_EQ(modeOf(fallbackFolder()), 0700u);
    }
}

TEST_F(SocketPathTest, anOpenOwnFolderIsClosedAgain) {
    // Prepares the folder with mode 0777 before the channel sees it. Asking for the path alone,
    // without listening, has to bring it back to 0700.
    ASSERT_TRUE(QDir().mkpath(fallbackFolder()));
    ::chmod(QFile::encodeName(fallbackFolder()).constData(), 0777);
    InstanceChannel::socketPath(location(std::nullopt));
    EXPECT_EQ(modeOf(fallbackFolder()), 0700u);
}

TEST_F(SocketPathTest, refusesAFolderThatIsALinkOrSomeoneElses) {
    // The link's target is an ordinary folder of the same user, so ownership cannot be the cause
    // of the refusal; only the link itself can.
    const QString elsewhere = temp.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, fallbackFolder()));
    try {
        InstanceChannel::socketPath(location(std::nullopt));
        // FAIL returns from the test, so the part below runs only after the link was refused.
        FAIL() << "a symbolic link was accepted";
    } catch (const InstanceChannel::Error& error) {
        EXPECT_EQ(error.errorCase(), InstanceChannel::Error::Case::noSafeFolder);
    }

    // Seen as another user: neither the runtime folder nor the fallback is theirs.
    InstanceChannel::Location other = location(runtime.path());
    // Changing the expected id has the same effect as changing the owner, which would need root.
    // For a real id of 1000 the channel looks for 1001, while both the runtime folder and the
    // prepared app.tavrin.Test-1001 belong to 1000.
    other.uid = ::getuid() + 1;
    QFile::remove(fallbackFolder());
    ASSERT_TRUE(QDir().mkpath(temp.path() + QStringLiteral("/%1-%2").arg(kBundle).arg(other.uid)));
    EXPECT_THROW(InstanceChannel::socketPath(other), InstanceChannel::Error);
}

// The socket lies in a temporary folder of each test's own, so no test meets a socket left by
// another or by a running program.
class InstanceChannelTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path() const { return folder.path() + "/tavrin.sock"; }
};

TEST_F(InstanceChannelTest, requestAndAnswerRoundTrip) {
    InstanceChannel server(path());
    QList<QJsonObject> received;
    // The handler runs on this thread from within the event loop, and whileServing returns only
    // once the client is done. The list therefore needs no lock.
    server.setRequestHandler([&received](const QJsonObject& request) {
        received.append(request);
        QJsonObject answer = InstanceChannel::okAnswer();
        answer.insert("text", QStringLiteral("zurück: ") + request.value("text").toString());
        return answer;
    });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);
    EXPECT_EQ(modeOf(path()), 0600u);

    // Line feeds inside the text check the framing: a message ends at a line feed, and JSON writes
    // those inside a string as escapes, so this text still travels as one line.
    const QString text = QStringLiteral("Zeile 1\nZeile 2 – ü\n");
    const QJsonObject answer = whileServing([this, text] {
        return InstanceChannel::request(path(), {{"command", "echo"}, {"text", text}});
    });
    EXPECT_EQ(answer.value("text").toString(), QStringLiteral("zurück: ") + text);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().value("command").toString(), QStringLiteral("echo"));
}

TEST_F(InstanceChannelTest, onAThreadOfItsOwnItAnswersWhileTheMainThreadIsBusy) {
    // The program's main thread builds its windows for a while after the socket listens: a
    // request that came meanwhile, and one asked while the main thread itself waits, are
    // answered without its event loop.
    auto server = std::make_unique<InstanceChannel>(path());
    ASSERT_EQ(server->listen(), InstanceChannel::ListenResult::listening);
    // This client may connect before or after the server gets its thread. Listening has already
    // begun, so the kernel queues the connection either way.
    auto early = std::async(std::launch::async, [this] {
        return InstanceChannel::request(path(), {{"command", "early"}});
    });
    // Connecting and writing from the main thread works although nobody has accepted yet, since
    // the kernel holds both the connection and its bytes. The server thread has to find them once
    // it starts.
    const int waitingConnection = connectTo(addressOf(path()));
    ASSERT_GE(waitingConnection, 0);
    ASSERT_TRUE(writeAll(waitingConnection, "{\"command\":\"waiting\"}\n"));

    const std::thread::id mainThread = std::this_thread::get_id();
    // Atomic because the handler adds to it on the channel's thread while the test reads it on the
    // main thread.
    std::atomic<int> onMainThread{0};
    std::optional<InstanceChannelThread> thread;
    // Ownership of the listening server moves into the thread object, so the local pointer is
    // empty from here on and the server ends with that object.
    thread.emplace(std::move(server), [&](const QJsonObject& request) {
        if (std::this_thread::get_id() == mainThread) ++onMainThread;
        QJsonObject answer = InstanceChannel::okAnswer();
        answer.insert("text", request.value("command").toString());
        return answer;
    });
    // Compares exact bytes, which works because QJsonObject keeps its keys sorted: "ok" comes
    // before "text" whatever the order of insertion.
    EXPECT_EQ(readLine(waitingConnection), QByteArray("{\"ok\":true,\"text\":\"waiting\"}\n"));
    ::close(waitingConnection);
    EXPECT_EQ(early.get().value("text").toString(), QStringLiteral("early"));
    // Asked by the main thread itself, which turns no event loop while it waits.
    EXPECT_EQ(InstanceChannel::request(path(), {{"command", "main"}}).value("text").toString(),
              QStringLiteral("main"));
    EXPECT_EQ(onMainThread, 0);

    // Gone with the thread: its socket is removed.
    thread.reset();
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_THROW(InstanceChannel::request(path(), {{"command", "late"}}), InstanceChannel::Error);
}

TEST_F(InstanceChannelTest, anOversizedRequestIsRefusedAndClosed) {
    InstanceChannel server(path());
    int handled = 0;
    server.setRequestHandler([&handled](const QJsonObject&) {
        ++handled;
        return InstanceChannel::okAnswer();
    });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);

    const QByteArray answer = whileServing([this] {
        // A raw socket hands the kernel the whole request at once; QLocalSocket would send it
        // 16 KiB a turn of its wait loop, which on a busy machine takes longer than the serving.
        const int fd = connectTo(addressOf(path()));
        if (fd < 0) {
            return QByteArray("not connected");
        }
        // One byte over the limit and no line end yet.
        writeAll(fd, QByteArray(InstanceChannel::kMaxRequestBytes + 1, 'x'));
        const QByteArray received = readLine(fd);
        ::close(fd);
        return received;
    });
    EXPECT_EQ(answer, QByteArray("{\"error\":\"Die Anfrage ist zu groß.\",\"ok\":false}\n"));
    EXPECT_EQ(handled, 0);

    // The client refuses to send such a request in the first place.
    try {
        // The text alone has the size of the limit, and the JSON around it pushes the request
        // over. The call is made on the server's own thread with no loop turning for it, so the
        // error has to come from the client's check and not from an answer.
        InstanceChannel::request(path(), {{"text", QString(InstanceChannel::kMaxRequestBytes, 'y')}});
        FAIL() << "an oversized request was sent";
    } catch (const InstanceChannel::Error& error) {
        EXPECT_EQ(error.errorCase(), InstanceChannel::Error::Case::requestTooLarge);
    }
}

TEST_F(InstanceChannelTest, aMalformedLineGetsAnErrorAndTheConnectionGoesOn) {
    InstanceChannel server(path());
    server.setRequestHandler([](const QJsonObject&) { return InstanceChannel::okAnswer(); });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);
    const QByteArray answer = whileServing([this] {
        QLocalSocket socket;
        socket.connectToServer(path());
        socket.waitForConnected(5000);
        // Both lines go out in one write, so the server has to split what it reads. An answer to
        // the second line shows that the bad first one neither closed the connection nor spoiled
        // the buffer.
        socket.write("not json\n{\"command\":\"x\"}\n");
        QByteArray received;
        // The two answers may arrive in separate pieces, so the loop counts line ends and not
        // reads.
        while (received.count('\n') < 2 && socket.waitForReadyRead(10'000)) {
            received += socket.readAll();
        }
        return received;
    });
    EXPECT_EQ(answer, QByteArray("{\"error\":\"Ungültige Anfrage.\",\"ok\":false}\n{\"ok\":true}\n"));
}

TEST_F(InstanceChannelTest, aPeerOfAnotherUserIsDroppedUnanswered) {
    // The second argument is the user id the server accepts. With it set to the next id, the
    // test's own client plays the stranger, and no second account is needed.
    InstanceChannel server(path(), ::getuid() + 1);
    int handled = 0;
    server.setRequestHandler([&handled](const QJsonObject&) {
        ++handled;
        return InstanceChannel::okAnswer();
    });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);
    const std::optional<InstanceChannel::Error::Case> failure = whileServing(
        [this]() -> std::optional<InstanceChannel::Error::Case> {
            try {
                InstanceChannel::request(path(), {{"command", "latest"}});
                return std::nullopt;
            } catch (const InstanceChannel::Error& error) {
                return error.errorCase();
            }
        });
    // The client learns only that no answer came. An error line from the server would have made
    // the request return normally.
    EXPECT_EQ(failure, InstanceChannel::Error::Case::noAnswer);
    EXPECT_EQ(handled, 0);
}

TEST_F(InstanceChannelTest, aSecondInstanceHandsOverToTheFirst) {
    InstanceChannel first(path());
    int shows = 0;
    AppIntents::RequestTargets targets;
    targets.show = [&shows] { ++shows; };
    first.setRequestHandler(
        [targets](const QJsonObject& request) { return AppIntents::answerRequest(request, targets); });
    ASSERT_EQ(first.listen(), InstanceChannel::ListenResult::listening);

    // The second channel has the same path and finds the first one listening there. It must
    // neither replace the socket file nor start listening, which the later request through the
    // first one confirms.
    InstanceChannel second(path());
    EXPECT_EQ(second.listen(), InstanceChannel::ListenResult::otherInstanceRunning);
    EXPECT_FALSE(second.isListening());

    const int status = whileServing([this] {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The default command is the one a start without arguments sends. It ends up in the first
        // instance's show target, which is counted there.
        return CommandLineClient::run(CommandLineClient::Command{}, path(), outStream, errStream);
    });
    EXPECT_EQ(status, CommandLineClient::kSuccess);
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(first.isListening()) << "the first instance keeps the socket";
}

TEST_F(InstanceChannelTest, aSocketLeftByACrashIsTakenOver) {
    // A bound socket file nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path());
    std::memcpy(address.sun_path, native.constData(), native.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path()));

    InstanceChannel server(path());
    EXPECT_EQ(server.listen(), InstanceChannel::ListenResult::listening);
}

// With the soft limit on open files below what a flood of connections needs, the server runs
// out of descriptors: it refuses what it cannot take, keeps its socket file and listens on.
TEST_F(InstanceChannelTest, outlivesMoreConnectionsThanFileDescriptors) {
    InstanceChannel server(path());
    server.setRequestHandler([](const QJsonObject&) { return InstanceChannel::okAnswer(); });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);

    constexpr int kFlood = 400;
    // Prepared before the fork because building the path allocates memory, which the child may not
    // do.
    const sockaddr_un address = addressOf(path());
    // One pipe brings back three things in a fixed order: the count of open connections, the
    // length of the answer and the answer's bytes. The other carries the single byte that tells
    // the child to let go.
    int fromChild[2];
    int toChild[2];
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The flood, in a process of its own with the limit the test started with. Only
        // async-signal-safe calls from here on.
        // The connections stay open until the process ends.
        int opened = 0;
        for (int i = 0; i < kFlood; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                     sizeof(address)) == 0) {
                ++opened;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        // While the flood is held, one more client asks.
        char answer[256] = {};
        ssize_t answered = 0;
        // This connection comes on top of the flood, so its answer shows what a client hears while
        // the server has no descriptor to spare.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                 sizeof(address)) == 0) {
            static const char request[] = "{\"command\":\"latest\"}\n";
            (void)::send(fd, request, sizeof(request) - 1, MSG_NOSIGNAL);
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 10'000) > 0) {
                answered = ::read(fd, answer, sizeof(answer) - 1);
            }
        }
        (void)::write(fromChild[1], &opened, sizeof(opened));
        (void)::write(fromChild[1], &answered, sizeof(answered));
        if (answered > 0) {
            (void)::write(fromChild[1], answer, static_cast<size_t>(answered));
        }
        // Blocks until the parent has looked at the server under load. Ending earlier would close
        // the flood's connections and free what the test wants used up.
        char go = 0;
        (void)::read(toChild[0], &go, 1);
        // Ends the child at once, without running the exit handlers copied from the parent and
        // without going on into the remaining tests.
        _exit(0);
    }
    ::close(fromChild[1]);
    ::close(toChild[0]);

    // The limit is lowered only after the fork and in the parent alone, so the child can still
    // open its many connections. If 16 descriptors are counted, the new limit is 16 + 24 = 40.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    // Fewer free descriptors than the connection cap, so accept() runs out first.
    lowered.rlim_cur = static_cast<rlim_t>(openDescriptorCount() + 24);
    ASSERT_LT(lowered.rlim_cur, original.rlim_cur);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    int opened = 0;
    ssize_t answered = 0;
    QByteArray answer;
    // Waits for the child's report by polling, not with a blocking read. The child can only finish
    // its connections while the server's loop turns, so blocking here would leave both waiting.
    const bool reported = serveUntil([&] {
        pollfd wait{fromChild[0], POLLIN, 0};
        return ::poll(&wait, 1, 0) > 0;
    });
    // The reads must follow the order in which the child wrote. A short read or a missing answer
    // stops the chain and leaves the answer empty.
    if (reported && ::read(fromChild[0], &opened, sizeof(opened)) == sizeof(opened) &&
        ::read(fromChild[0], &answered, sizeof(answered)) == sizeof(answered) && answered > 0) {
        // The array is first given room for the announced length, then cut to what was really
        // read. A failed read gives -1, which counts as zero.
        answer.resize(answered);
        answer.resize(std::max<ssize_t>(0, ::read(fromChild[0], answer.data(), answered)));
    }
    serveFor(200);
    // Both states are noted while the flood is held, but checked only after the child has ended. A
    // check that stops the test here would leave the child waiting.
    const bool socketFileWhileFlooded = QFileInfo::exists(path());
    const bool listeningWhileFlooded = server.isListening();
    (void)::write(toChild[1], "g", 1);
    ::close(toChild[1]);
    int status = 0;
    // Collects the child without blocking, so the server goes on handling events until the child
    // is gone.
    serveUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    ::close(fromChild[0]);
    // Let the server see the flood's connections close.
    serveFor(300);

    EXPECT_TRUE(reported) << "the flood did not finish";
    // Shows that the flood really exceeded the limit. With a limit of 40, more than 40 of the 400
    // attempts must have connected.
    EXPECT_GT(opened, static_cast<int>(lowered.rlim_cur)) << "more connections than the limit";
    EXPECT_EQ(answer, busyLine()) << "a client beyond the limits hears at once";
    EXPECT_TRUE(socketFileWhileFlooded);
    EXPECT_TRUE(listeningWhileFlooded);

    // Still under the lowered limit, a fresh client gets its answer.
    const QJsonObject fresh = whileServing([this] {
        // An exception is turned into an error answer, so a failure shows up in the comparison
        // below with its text and the test still reaches the line that restores the limit.
        try {
            return InstanceChannel::request(path(), {{"command", "latest"}});
        } catch (const InstanceChannel::Error& error) {
            return InstanceChannel::errorAnswer(error.description());
        }
    });
    EXPECT_EQ(fresh, InstanceChannel::okAnswer());
    EXPECT_TRUE(QFileInfo::exists(path()));
    // Restored at the end because the limit belongs to the process and would otherwise hold for
    // the tests that follow.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
}

TEST_F(InstanceChannelTest, connectionsBeyondTheCapAreRefusedAtOnce) {
    InstanceChannel server(path());
    server.setRequestHandler([](const QJsonObject&) { return InstanceChannel::okAnswer(); });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);
    const sockaddr_un address = addressOf(path());

    // Idle connections up to the cap, made while the server takes them.
    std::vector<int> idle = whileServing([&address] {
        std::vector<int> fds;
        for (int i = 0; i < InstanceChannel::kMaxConnections; ++i) {
            fds.push_back(connectTo(address));
        }
        return fds;
    });
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    // The last connections may still be in the kernel's queue when the worker returns. The server
    // has to have taken them before the next client can be the one too many.
    serveFor(200);
    const QByteArray refused = whileServing([&address] {
        const int fd = connectTo(address);
        writeAll(fd, "{\"command\":\"latest\"}\n");
        const QByteArray answer = readLine(fd);
        ::close(fd);
        return answer;
    });
    EXPECT_EQ(refused, busyLine());

    // One idle connection goes: there is room again.
    ::close(idle.back());
    // The closed descriptor leaves the list so that the final loop does not close its number
    // again, which by then may belong to another socket.
    idle.pop_back();
    // The server learns of the closed connection only from its event loop, and the place is free
    // only after that.
    serveFor(200);
    const QByteArray served = whileServing([&address] {
        const int fd = connectTo(address);
        writeAll(fd, "{\"command\":\"latest\"}\n");
        const QByteArray answer = readLine(fd);
        ::close(fd);
        return answer;
    });
    EXPECT_EQ(served, QByteArray("{\"ok\":true}\n"));
    for (const int fd : idle) {
        ::close(fd);
    }
}

// Unfinished requests, each below the limit of one request, together over the budget of all
// connections: the one that crosses it is refused, the others keep what they sent.
TEST_F(InstanceChannelTest, unfinishedRequestsShareOneBufferBudget) {
    InstanceChannel server(path());
    int handled = 0;
    server.setRequestHandler([&handled](const QJsonObject&) {
        ++handled;
        return InstanceChannel::okAnswer();
    });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);
    const sockaddr_un address = addressOf(path());

    constexpr qsizetype kEach = InstanceChannel::kMaxRequestBytes - 1024;
    // The smallest number of clients whose requests together exceed the budget. With a budget of
    // 10 and requests of 3 it gives 3 + 1 = 4: three clients hold 9 and fit, the fourth makes it
    // 12.
    constexpr int kClients = static_cast<int>(InstanceChannel::kMaxBufferedBytes / kEach) + 1;
    // {"text":"xxx...x"} without its line end yet.
    const QByteArray unfinished =
        "{\"text\":\"" + QByteArray(kEach - 11, 'x') + "\"}";
    // The JSON around the filler takes 9 bytes in front and 2 behind, the 11 subtracted above. The
    // check keeps the count of clients right if that frame is changed.
    ASSERT_EQ(unfinished.size(), kEach);

    std::atomic<int> sent{0};
    std::promise<void> finish;
    // A shared future lets one signal release the waiting clients together; each of them holds its
    // own copy.
    const std::shared_future<void> finishing = finish.get_future().share();
    struct Outcome {
        bool allSent = false;
        QByteArray answer;
    };
    std::vector<std::future<Outcome>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::async(std::launch::async, [&, finishing] {
            Outcome outcome;
            const int fd = connectTo(address);
            outcome.allSent = writeAll(fd, unfinished);
            // Counted whether or not the write succeeded, since a refused client may be cut off in
            // the middle and the test waits for the full number.
            ++sent;
            if (outcome.allSent) {
                // Holds back the line feed that completes the request. Otherwise early requests
                // would be answered and their buffers freed before the total could cross the
                // budget.
                finishing.wait();
                writeAll(fd, "\n");
            }
            outcome.answer = readLine(fd, 30'000);
            ::close(fd);
            return outcome;
        }));
    }
    // Every client has sent all or was cut off; then the server has settled.
    ASSERT_TRUE(serveUntil([&] { return sent == kClients; }, 60'000));
    // A client's write can end while bytes still lie in the kernel's buffers. The server gets time
    // to read them, and so to refuse one client, before the requests are completed.
    serveFor(500);
    finish.set_value();
    std::vector<Outcome> outcomes;
    for (std::future<Outcome>& client : clients) {
        ASSERT_TRUE(serveUntil(
            [&] { return client.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
            60'000));
        outcomes.push_back(client.get());
    }

    int refused = 0;
    for (const Outcome& outcome : outcomes) {
        // Which client is refused depends on timing, so the test counts refusals and does not
        // expect a certain one.
        if (outcome.answer == busyLine()) {
            ++refused;
        } else {
            EXPECT_TRUE(outcome.allSent);
            EXPECT_EQ(outcome.answer, QByteArray("{\"ok\":true}\n"));
        }
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(handled, kClients - 1) << "the requests within the budget are all answered";
}

// The command line.
TEST(CommandLineParseTest, commands) {
    using Kind = CommandLineClient::Kind;
    int stdinReads = 0;
    const auto readStdin = [&stdinReads] {
        // Counts the calls to check that standard input is read only when the text is missing or
        // given as a dash. Reading it for another command could leave the program waiting at a
        // terminal.
        ++stdinReads;
        return QStringLiteral("from stdin\n");
    };
    struct Case {
        const char* name;
        QStringList arguments;
        CommandLineClient::Command expected;
    };
    // Builds an expected command in which only the fields that matter are named. The default of 5
    // is the limit the parser must fill in when none is given.
    auto command = [](Kind kind, QString query = {}, int limit = 5, QString board = {},
                      QString text = {}, bool nullSeparated = false) {
        CommandLineClient::Command c;
        c.kind = kind;
        c.query = std::move(query);
        c.limit = limit;
        c.boardName = std::move(board);
        c.text = std::move(text);
        c.nullSeparated = nullSeparated;
        return c;
    };
    // The odd cases settle how arguments are read: the word after --limit is its value even when
    // it starts with a dash, so -4 passes unchanged, and after -- the word -0 is a query and no
    // longer an option.
    const Case cases[] = {
        {"no command shows", {}, command(Kind::show)},
        {"status", {"--status"}, command(Kind::status)},
        {"help", {"--help"}, command(Kind::help)},
        {"short help", {"-h"}, command(Kind::help)},
        {"version", {"--version"}, command(Kind::version)},
        {"latest", {"latest"}, command(Kind::latest)},
        {"search", {"search", "rechnung"}, command(Kind::search, "rechnung")},
        {"search with limit", {"search", "a b", "--limit", "12"}, command(Kind::search, "a b", 12)},
        {"limit first", {"search", "--limit", "-4", "x"}, command(Kind::search, "x", -4)},
        {"NUL-separated", {"search", "x", "-0"}, command(Kind::search, "x", 5, {}, {}, true)},
        {"NUL-separated, long", {"search", "--null", "x", "--limit", "3"},
         command(Kind::search, "x", 3, {}, {}, true)},
        {"a query that looks like an option", {"search", "--", "-0"},
         command(Kind::search, "-0")},
        {"save with text", {"save-to-board", "Büro", "Hallo"},
         command(Kind::saveToBoard, {}, 5, "Büro", "Hallo")},
        {"save from stdin", {"save-to-board", "Büro"},
         command(Kind::saveToBoard, {}, 5, "Büro", "from stdin\n")},
        {"save from stdin by dash", {"save-to-board", "Büro", "-"},
         command(Kind::saveToBoard, {}, 5, "Büro", "from stdin\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = CommandLineClient::parse(c.arguments, readStdin);
        // The variant holds either a command or an error text. The text is fetched only when the
        // assertion fails, so the get cannot hit the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<CommandLineClient::Command>(parsed))
            << std::get<QString>(parsed).toStdString();
        EXPECT_EQ(std::get<CommandLineClient::Command>(parsed), c.expected);
    }
    // The two cases are the board without a text and the board with a dash. The case with the text
    // Hallo must not read.
    EXPECT_EQ(stdinReads, 2);
}

TEST(CommandLineParseTest, usageErrors) {
    const QString usage = CommandLineClient::usage();
    struct Case {
        QStringList arguments;
        QString expected;
    };
    // Wrong use of a known command gives the usage alone, an unknown first word is named in front
    // of it, and a limit that is not a number gets its own message without the usage.
    const Case cases[] = {
        {{"latest", "extra"}, usage},
        {{"search"}, usage},
        {{"search", "a", "b"}, usage},
        {{"search", "a", "--limit"}, usage},
        {{"search", "-0"}, usage},
        {{"save-to-board"}, usage},
        {{"save-to-board", "B", "t", "u"}, usage},
        {{"--help", "search"}, usage},
        {{"--version", "x"}, usage},
        {{"--status", "--verbose"}, usage},
        {{"delete-all"}, "Unbekanntes Argument: delete-all\n" + usage},
        {{"--bogus"}, "Unbekanntes Argument: --bogus\n" + usage},
        {{"-x", "latest"}, "Unbekanntes Argument: -x\n" + usage},
        {{"search", "a", "--limit", "zehn"}, "Ungültige Anzahl: zehn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // No reader for standard input is passed, so these arguments have to be rejected before
        // any text is read.
        const auto parsed = CommandLineClient::parse(c.arguments, {});
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        EXPECT_EQ(std::get<QString>(parsed), c.expected);
    }
}

TEST(CommandLineParseTest, usageNamesEveryForm) {
    const QString usage = CommandLineClient::usage();
    for (const char* form :
         {"tavrin --status", "tavrin latest", "tavrin search SUCHBEGRIFF [--limit N] [-0|--null]",
          "tavrin save-to-board BOARD [TEXT]", "tavrin --help | -h", "tavrin --version"}) {
        EXPECT_TRUE(usage.contains(QLatin1String(form))) << form;
    }
    EXPECT_TRUE(CommandLineClient::versionLine().startsWith(QLatin1String("Tavrin ")));
}

// Reuses the temporary socket path and adds the two output texts. They grow with each run, so a
// test clears them before it compares the next output.
class CommandLineRunTest : public InstanceChannelTest {
protected:
    QString out;
    QString err;

    int run(const QStringList& arguments) {
        const auto parsed = CommandLineClient::parse(arguments, {});
        // Throws when the arguments did not parse, so the tests may pass only valid ones. As no
        // input reader is given, a save needs its text among the arguments.
        const auto command = std::get<CommandLineClient::Command>(parsed);
        return whileServing([this, command] {
            QTextStream outStream(&out);
            QTextStream errStream(&err);
            return CommandLineClient::run(command, path(), outStream, errStream);
        });
    }
};

TEST_F(CommandLineRunTest, printsResultsAndErrors) {
    InstanceChannel server(path());
    QJsonObject lastRequest;
    server.setRequestHandler([&lastRequest](const QJsonObject& request) {
        lastRequest = request;
        const QString command = request.value("command").toString();
        QJsonObject answer = InstanceChannel::okAnswer();
        if (command == "latest") {
            answer.insert("text", "neu");
        } else if (command == "search") {
            // The second result contains a line feed, which makes plain line-by-line output
            // ambiguous and so tests both ways of separating results.
            answer.insert("texts", QJsonArray{"eins", "zwei\nzeilig"});
        } else if (command == "saveToBoard") {
            return InstanceChannel::errorAnswer("Der Text konnte nicht gespeichert werden.");
        }
        return answer;
    });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);

    EXPECT_EQ(run({"latest"}), CommandLineClient::kSuccess);
    EXPECT_EQ(out, QStringLiteral("neu\n"));

    out.clear();
    EXPECT_EQ(run({"search", "e", "--limit", "99"}), CommandLineClient::kSuccess);
    EXPECT_EQ(out, QStringLiteral("eins\n--\nzwei\nzeilig\n"))
        << "a line between results keeps a clip of two lines one result";
    EXPECT_EQ(lastRequest.value("limit").toInt(), 99) << "the program clamps, not the client";

    out.clear();
    EXPECT_EQ(run({"search", "e", "-0"}), CommandLineClient::kSuccess);
    // The length is given because the text contains NUL characters: 4 + 1 for the first result and
    // 11 + 1 for the second make 17. Each result ends with a NUL, the last one included.
    EXPECT_EQ(out, QString::fromUtf8(QByteArray("eins\0zwei\nzeilig\0", 17)));

    out.clear();
    EXPECT_EQ(run({"save-to-board", "B", "t"}), CommandLineClient::kFailure);
    EXPECT_EQ(out, QString());
    // The server's error text goes to the error output with the program's name in front, and the
    // normal output stays empty, so a script reading it never takes the message for a result.
    EXPECT_EQ(err, QStringLiteral("Tavrin: Der Text konnte nicht gespeichert werden.\n"));
}

TEST_F(CommandLineRunTest, saysWhenNoProgramRuns) {
    // No channel is created in this test, so the socket file does not exist and the client has to
    // report that in words of its own.
    EXPECT_EQ(run({"latest"}), CommandLineClient::kFailure);
    EXPECT_EQ(err, QStringLiteral("Tavrin: Tavrin läuft nicht.\n"));
}

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before the tests run and outlive them, because the servers
    // depend on its event handling. That is why the program has its own main function.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
