// The same-user socket between a running program and later starts of `tavrin`: where it
// lives, who may talk to it, the request/answer round trip, its size limit, and the
// command-line client on top.
#include <AppIntents.h>
#include <CommandLineClient.h>
#include <InstanceChannel.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kBundle = QStringLiteral("app.tavrin.Test");

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

// Runs `work` on another thread while this (the server's) thread keeps its event loop
// turning; gives its result.
template <typename Work>
auto whileServing(Work work) {
    auto future = std::async(std::launch::async, std::move(work));
    const QDeadlineTimer deadline(30'000);
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.get();
}

class SocketPathTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QTemporaryDir temp;

    InstanceChannel::Location location(std::optional<QString> runtimeDirectory) const {
        InstanceChannel::Location l;
        l.runtimeDirectory = std::move(runtimeDirectory);
        l.temporaryDirectory = temp.path();
        l.uid = ::getuid();
        l.bundleIdentifier = kBundle;
        return l;
    }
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
    ASSERT_TRUE(QDir().mkpath(fallbackFolder()));
    ::chmod(QFile::encodeName(fallbackFolder()).constData(), 0777);
    InstanceChannel::socketPath(location(std::nullopt));
    EXPECT_EQ(modeOf(fallbackFolder()), 0700u);
}

TEST_F(SocketPathTest, refusesAFolderThatIsALinkOrSomeoneElses) {
    const QString elsewhere = temp.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, fallbackFolder()));
    try {
        InstanceChannel::socketPath(location(std::nullopt));
        FAIL() << "a symbolic link was accepted";
    } catch (const InstanceChannel::Error& error) {
        EXPECT_EQ(error.errorCase(), InstanceChannel::Error::Case::noSafeFolder);
    }

    // Seen as another user: neither the runtime folder nor the fallback is theirs.
    InstanceChannel::Location other = location(runtime.path());
    other.uid = ::getuid() + 1;
    QFile::remove(fallbackFolder());
    ASSERT_TRUE(QDir().mkpath(temp.path() + QStringLiteral("/%1-%2").arg(kBundle).arg(other.uid)));
    EXPECT_THROW(InstanceChannel::socketPath(other), InstanceChannel::Error);
}

class InstanceChannelTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path() const { return folder.path() + "/tavrin.sock"; }
};

TEST_F(InstanceChannelTest, requestAndAnswerRoundTrip) {
    InstanceChannel server(path());
    QList<QJsonObject> received;
    server.setRequestHandler([&received](const QJsonObject& request) {
        received.append(request);
        QJsonObject answer = InstanceChannel::okAnswer();
        answer.insert("text", QStringLiteral("zurück: ") + request.value("text").toString());
        return answer;
    });
    ASSERT_EQ(server.listen(), InstanceChannel::ListenResult::listening);
    EXPECT_EQ(modeOf(path()), 0600u);

    const QString text = QStringLiteral("Zeile 1\nZeile 2 – ü\n");
    const QJsonObject answer = whileServing([this, text] {
        return InstanceChannel::request(path(), {{"command", "echo"}, {"text", text}});
    });
    EXPECT_EQ(answer.value("text").toString(), QStringLiteral("zurück: ") + text);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().value("command").toString(), QStringLiteral("echo"));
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
        QLocalSocket socket;
        socket.connectToServer(path());
        if (!socket.waitForConnected(5000)) {
            return QByteArray("not connected");
        }
        // One byte over the limit and no line end yet.
        socket.write(QByteArray(InstanceChannel::kMaxRequestBytes + 1, 'x'));
        QByteArray received;
        while (socket.waitForReadyRead(10'000)) {
            received += socket.readAll();
        }
        received += socket.readAll();
        return received;
    });
    EXPECT_EQ(answer, QByteArray("{\"error\":\"Die Anfrage ist zu groß.\",\"ok\":false}\n"));
    EXPECT_EQ(handled, 0);

    // The client refuses to send such a request in the first place.
    try {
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
        socket.write("not json\n{\"command\":\"x\"}\n");
        QByteArray received;
        while (received.count('\n') < 2 && socket.waitForReadyRead(10'000)) {
            received += socket.readAll();
        }
        return received;
    });
    EXPECT_EQ(answer, QByteArray("{\"error\":\"Ungültige Anfrage.\",\"ok\":false}\n{\"ok\":true}\n"));
}

TEST_F(InstanceChannelTest, aPeerOfAnotherUserIsDroppedUnanswered) {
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

    InstanceChannel second(path());
    EXPECT_EQ(second.listen(), InstanceChannel::ListenResult::otherInstanceRunning);
    EXPECT_FALSE(second.isListening());

    const int status = whileServing([this] {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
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

// The command line.
TEST(CommandLineParseTest, commands) {
    using Kind = CommandLineClient::Kind;
    int stdinReads = 0;
    const auto readStdin = [&stdinReads] {
        ++stdinReads;
        return QStringLiteral("from stdin\n");
    };
    struct Case {
        const char* name;
        QStringList arguments;
        CommandLineClient::Command expected;
    };
    auto command = [](Kind kind, QString query = {}, int limit = 5, QString board = {},
                      QString text = {}) {
        CommandLineClient::Command c;
        c.kind = kind;
        c.query = std::move(query);
        c.limit = limit;
        c.boardName = std::move(board);
        c.text = std::move(text);
        return c;
    };
    const Case cases[] = {
        {"no command shows", {}, command(Kind::show)},
        {"latest", {"latest"}, command(Kind::latest)},
        {"search", {"search", "rechnung"}, command(Kind::search, "rechnung")},
        {"search with limit", {"search", "a b", "--limit", "12"}, command(Kind::search, "a b", 12)},
        {"limit first", {"search", "--limit", "-4", "x"}, command(Kind::search, "x", -4)},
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
        ASSERT_TRUE(std::holds_alternative<CommandLineClient::Command>(parsed))
            << std::get<QString>(parsed).toStdString();
        EXPECT_EQ(std::get<CommandLineClient::Command>(parsed), c.expected);
    }
    EXPECT_EQ(stdinReads, 2);
}

TEST(CommandLineParseTest, usageErrors) {
    for (const QStringList& arguments :
         {QStringList{"latest", "extra"}, QStringList{"search"}, QStringList{"search", "a", "b"},
          QStringList{"search", "a", "--limit"}, QStringList{"save-to-board"},
          QStringList{"save-to-board", "B", "t", "u"}, QStringList{"delete-all"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto parsed = CommandLineClient::parse(arguments, {});
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        EXPECT_EQ(std::get<QString>(parsed), CommandLineClient::usage());
    }
    const auto badNumber = CommandLineClient::parse({"search", "a", "--limit", "zehn"}, {});
    EXPECT_EQ(std::get<QString>(badNumber), QStringLiteral("Ungültige Anzahl: zehn"));
    EXPECT_TRUE(CommandLineClient::isCommand({"search", "x"}));
    EXPECT_FALSE(CommandLineClient::isCommand({}));
    EXPECT_FALSE(CommandLineClient::isCommand({"--status"}));
}

class CommandLineRunTest : public InstanceChannelTest {
protected:
    QString out;
    QString err;

    int run(const QStringList& arguments) {
        const auto parsed = CommandLineClient::parse(arguments, {});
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
    EXPECT_EQ(out, QStringLiteral("eins\nzwei\nzeilig\n"));
    EXPECT_EQ(lastRequest.value("limit").toInt(), 99) << "the program clamps, not the client";

    out.clear();
    EXPECT_EQ(run({"save-to-board", "B", "t"}), CommandLineClient::kFailure);
    EXPECT_EQ(out, QString());
    EXPECT_EQ(err, QStringLiteral("Tavrin: Der Text konnte nicht gespeichert werden.\n"));
}

TEST_F(CommandLineRunTest, saysWhenNoProgramRuns) {
    EXPECT_EQ(run({"latest"}), CommandLineClient::kFailure);
    EXPECT_EQ(err, QStringLiteral("Tavrin: Tavrin läuft nicht.\n"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
