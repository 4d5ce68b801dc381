// `tavrin` (the standard-library client) and tavrin-app (the program, whose CommandLineClient
// is the reference) given the same arguments against the same running channel: the same
// request reaches the program, and output, errors and exit status are byte for byte alike.
// The client prints help, version and usage errors itself, without loading the program.
#include <InstanceChannel.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One run of a program as seen from outside, together with what the channel in this test received
// while it ran. exitCode stays -1 unless the process exited normally; a Unix exit status lies
// between 0 and 255, so a crash cannot pass for one.
struct Outcome {
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
    QList<QJsonObject> requests;
};

// The test process plays the running program: it owns the channel, and both executables are
// started as children that talk to it. A test that wants a running instance calls listen() first;
// without that call m_channel stays null and nothing answers at the socket path.
class ClientAgreementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid());
        // The socket path is worked out from the temporary folder, which run() also hands to the
        // children as XDG_RUNTIME_DIR. Both sides have to agree on it, or the children would look
        // in the runtime directory of the real session.
        InstanceChannel::Location location;
        location.runtimeDirectory = m_runtime.path();
        location.uid = ::getuid();
        location.bundleIdentifier = QStringLiteral(TAVRIN_BUNDLE_ID);
        m_socketPath = InstanceChannel::socketPath(location);
    }

    void listen() {
        m_channel = std::make_unique<InstanceChannel>(m_socketPath);
        ASSERT_EQ(m_channel->listen(), InstanceChannel::ListenResult::listening);
        m_channel->setRequestHandler([this](const QJsonObject& request) {
            // Recorded before an answer is chosen, so refused requests are compared as well.
            m_requests << request;
            const QString command = request.value(QStringLiteral("command")).toString();
            QJsonObject answer = InstanceChannel::okAnswer();
            if (command == QLatin1String("latest")) {
                // A line break and characters outside ASCII: the bytes printed differ if one side
                // encodes or splits the text in its own way.
                answer.insert(QStringLiteral("text"), QStringLiteral("zwei\nZeilen ä €"));
            } else if (command == QLatin1String("search")) {
                // The query comes back as the first text, so a query garbled on its way shows in
                // the output too. The line break inside the second text and the empty third one
                // bring out differences in how results are separated and ended.
                answer.insert(QStringLiteral("texts"),
                              QJsonArray{request.value(QStringLiteral("query")),
                                         QStringLiteral("a\nb"), QString()});
            } else if (request.value(QStringLiteral("board")).toString() ==
                       QLatin1String("voll")) {
                // Reached by the argument list that saves to the board "voll"; saving to "Ideen"
                // gets the plain ok answer instead.
                return InstanceChannel::errorAnswer(QStringLiteral("Das Board ist voll."));
            }
            return answer;
        });
    }

    // Runs one executable to its end while this thread keeps serving the channel. The wait has to
    // be an event loop: QProcess::waitForFinished() would block the thread that answers, and a
    // child waiting for its answer would never finish.
    Outcome run(const QString& program, const QStringList& arguments) {
        m_requests.clear();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        process.setProcessEnvironment(environment);
        // Reading from standard input meets the end at once, so a child cannot wait for the
        // terminal the tests were started from.
        process.setStandardInputFile(QProcess::nullDevice());
        QEventLoop loop;
        // A program that cannot be started emits errorOccurred but no finished, so both signals
        // have to end the loop.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // Upper limit for a child that hangs: the loop ends after 30 seconds and the state check
        // below reports the process as still running. The loop is the timer's context object, so a
        // run that ends earlier takes its pending timer with it.
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        process.start(program, arguments);
        loop.exec();
        EXPECT_EQ(process.state(), QProcess::NotRunning) << program.toStdString();
        Outcome outcome;
        outcome.out = process.readAllStandardOutput();
        outcome.err = process.readAllStandardError();
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.requests = m_requests;
        return outcome;
    }

    // Neither run sees traces of the other in m_requests, because run() clears the list first. The
    // request lists are compared whole, so a request sent twice by one side fails too. The checks
    // are non-fatal, and the remaining argument lists are still tried after a mismatch.
    void expectAlike(const QStringList& arguments) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Outcome client = run(QStringLiteral(TAVRIN_PROGRAM), arguments);
        const Outcome program = run(QStringLiteral(TAVRIN_APP_PROGRAM), arguments);
        EXPECT_EQ(client.out, program.out);
        EXPECT_EQ(client.err, program.err);
        EXPECT_EQ(client.exitCode, program.exitCode);
        EXPECT_EQ(client.requests, program.requests);
    }

    // Declared before m_channel and therefore destroyed after it: the folder of the socket is
    // still there when the channel goes.
    QTemporaryDir m_runtime;
    QString m_socketPath;
    std::unique_ptr<InstanceChannel> m_channel;
    QList<QJsonObject> m_requests;
};

// Arguments only, with no expected results: tavrin-app supplies those at run time. A new entry is
// therefore covered twice, with a channel listening and without one. Beside valid commands the
// list holds limits such as -4, 99, abc, +5 and a missing one, surplus and missing operands, and
// options in unusual places.
const QList<QStringList> kArgumentLists = {
    {QStringLiteral("latest")},
    {QStringLiteral("search"), QStringLiteral("ä ö")},
    {QStringLiteral("search"), QStringLiteral("x"), QStringLiteral("--limit"), QStringLiteral("3"),
     QStringLiteral("-0")},
    {QStringLiteral("search"), QStringLiteral("--null"), QStringLiteral("--limit"),
     QStringLiteral("-4"), QStringLiteral("x")},
    {QStringLiteral("search"), QStringLiteral("--"), QStringLiteral("--limit")},
    {QStringLiteral("search"), QStringLiteral("x"), QStringLiteral("--limit"), QStringLiteral("99")},
    {QStringLiteral("search"), QStringLiteral("x"), QStringLiteral("--limit"),
     QStringLiteral("abc")},
    {QStringLiteral("search"), QStringLiteral("x"), QStringLiteral("--limit")},
    {QStringLiteral("search")},
    {QStringLiteral("search"), QStringLiteral("a"), QStringLiteral("b")},
    {QStringLiteral("save-to-board"), QStringLiteral("Ideen"), QStringLiteral("ein Text")},
    {QStringLiteral("save-to-board"), QStringLiteral("voll"), QStringLiteral("ein Text")},
    {QStringLiteral("save-to-board"), QStringLiteral("Ideen")},
    {QStringLiteral("save-to-board")},
    {QStringLiteral("search"), QStringLiteral("x"), QStringLiteral("--limit"), QStringLiteral("+5")},
    {QStringLiteral("search"), QStringLiteral("-0")},
    {QStringLiteral("save-to-board"), QStringLiteral("B"), QStringLiteral("t"), QStringLiteral("u")},
    {QStringLiteral("latest"), QStringLiteral("zu viel")},
    {QStringLiteral("unbekannt")},
    {QStringLiteral("-x"), QStringLiteral("latest")},
    {QStringLiteral("Ärger")},
    {QStringLiteral("--help"), QStringLiteral("search")},
    {QStringLiteral("--version"), QStringLiteral("x")},
    {QStringLiteral("--status"), QStringLiteral("--verbose")},
    {QStringLiteral("--version")},
    {QStringLiteral("--help")},
    {QStringLiteral("-h")},
};

TEST_F(ClientAgreementTest, AnswersAsTheProgramDoesWhileItRuns) {
    listen();
    for (const QStringList& arguments : kArgumentLists) expectAlike(arguments);
}

TEST_F(ClientAgreementTest, FailsAsTheProgramDoesWhenNoneRuns) {
    // No listen() here, so the commands find nobody at the socket, and the two programs must agree
    // on how they report that.
    for (const QStringList& arguments : kArgumentLists) expectAlike(arguments);
}

TEST_F(ClientAgreementTest, ClientAnswersTheCommandsItselfWithoutTheProgram) {
    listen();
    // A client that could not start the program still answers the commands.
    QTemporaryDir alone;
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_PROGRAM), alone.filePath(QStringLiteral("tavrin"))));
    const Outcome latest = run(alone.filePath(QStringLiteral("tavrin")), {QStringLiteral("latest")});
    EXPECT_EQ(latest.exitCode, 0);
    EXPECT_EQ(latest.out, QByteArray("zwei\nZeilen ä €\n"));
    // Without arguments the lone client cannot do the job, even though the channel is listening:
    // it exits with 1 and explains itself on the error output. The check covers just the start of
    // the message, not its wording.
    const Outcome show = run(alone.filePath(QStringLiteral("tavrin")), {});
    EXPECT_EQ(show.exitCode, 1);
    EXPECT_TRUE(show.err.startsWith("Tavrin: ")) << show.err.constData();
}

TEST_F(ClientAgreementTest, ClientPrintsHelpVersionAndUsageErrorsWithoutTheProgram) {
    // Beside a client alone, the program cannot be loaded: whatever it would print, the client
    // prints itself, as the program does.
    QTemporaryDir alone;
    const QString client = alone.filePath(QStringLiteral("tavrin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_PROGRAM), client));
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("--version")},
          QStringList{QStringLiteral("search")}, QStringList{QStringLiteral("--bogus")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // The expected output comes from tavrin-app in its usual place and the other from the lone
        // copy. No channel listens for either of them.
        const Outcome alike = run(QStringLiteral(TAVRIN_APP_PROGRAM), arguments);
        const Outcome printed = run(client, arguments);
        EXPECT_EQ(printed.exitCode, alike.exitCode) << printed.err.constData();
        EXPECT_EQ(printed.out, alike.out);
        EXPECT_EQ(printed.err, alike.err);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // QProcess, QTimer and QEventLoop need an application object, so it is created here before the
    // first test runs and lives until the last has ended.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
