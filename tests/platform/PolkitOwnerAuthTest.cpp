// Owner authentication through polkit's pkcheck: the command it runs, how each of pkcheck's
// answers is read, that it never answers before returning, and that it fails closed where
// polkit is missing. A stand-in pkcheck on PATH plays polkit's answers; the real one (when
// installed) is asked against a system bus that is not there.
#include <linux/PolkitOwnerAuth.h>

#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Runs PolkitOwnerAuth against a shell script named pkcheck in a temporary folder at the head of
// PATH, so the script's exit code and error output decide what polkit seems to have said. A test
// writes the script with installStandIn(), sets PATH for its own scope, and calls ask(), which
// turns the event loop until the callback has run or time is up. The script leaves its arguments
// in a file for recordedArguments(), while diagnostics gather in the fixture's lines. The
// application registered here exists before the first test, as that event loop needs it.
[[maybe_unused]] const ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QCoreApplication>("tavrin-polkit-test"));

// The scripts' error texts and the expected diagnostics spell this id out again, so a change here
// must be made there too.
const QString kAction = QStringLiteral("app.tavrin.Test.unlock-board");

// Sets an environment variable for the lifetime of the object.
class ScopedVariable {
public:
    // The old state is read in the initialiser list, before the body overwrites it. The flag is
    // kept beside the value because qgetenv() returns an empty array both for an unset variable
    // and for one set to nothing.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class PolkitOwnerAuthTest : public ::testing::Test {
protected:
    QTemporaryDir bin;
    // Shared by every object a test creates with sink(), so a test that loops over cases has to
    // clear it to count per case.
    QStringList lines;

    PolkitOwnerAuth::Diagnostics sink() {
        return [this](const QString& line) { lines.append(line); };
    }

    // A pkcheck on PATH that writes its arguments, one per line, to "arguments" beside it and
    // runs `body` (shell).
    void installStandIn(const QByteArray& body) {
        QFile script(bin.filePath(QStringLiteral("pkcheck")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // printf repeats its format for each argument, and the quoted "$@" keeps an argument with
        // spaces on one line. The file is overwritten at each run, so it holds the arguments of
        // the latest one.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n" + body +
                     "\n");
        // Closing writes the text out and gives up the write handle; Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Gives an empty list when the script has not run. Skipping empty parts drops the piece after
    // the last newline: "a\nb\n" gives two entries, not three.
    QStringList recordedArguments() {
        QFile file(bin.filePath(QStringLiteral("arguments")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Asks and waits (at most 20 s) for the answer; whether one came before authenticate()
    // returned is recorded too.
    std::optional<bool> ask(PolkitOwnerAuth& auth, bool* answeredBeforeReturn = nullptr) {
        std::optional<bool> answer;
        auth.authenticate(QStringLiteral("Board „Tresor“ entsperren"),
                          [&](bool ok) { answer = ok; });
        // Read before any event is processed, so true means that authenticate() called back
        // directly.
        if (answeredBeforeReturn) *answeredBeforeReturn = answer.has_value();
        QDeadlineTimer deadline(20000);
        while (!answer && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // Still empty after a timeout. An empty optional equals neither true nor false, so the
        // callers' comparisons fail in that case too.
        return answer;
    }
};

TEST_F(PolkitOwnerAuthTest, ChecksThisProcessForTheActionAndLetsTheAgentAsk) {
    installStandIn("exit 0");
    ScopedVariable path("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
    PolkitOwnerAuth auth(kAction, sink());
    // Starts as true, so the check below also fails if ask() never writes it.
    bool early = true;
    EXPECT_EQ(ask(auth, &early), true);
    EXPECT_FALSE(early) << "the answer comes through the event loop";
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QStringList arguments = recordedArguments();
    ASSERT_EQ(arguments.size(), 5) << arguments.join(u' ').toStdString();
    EXPECT_EQ(arguments[0], QStringLiteral("--action-id"));
    EXPECT_EQ(arguments[1], kAction);
    EXPECT_EQ(arguments[2], QStringLiteral("--process"));
    // pid, start time, uid: the form without a race.
    const QStringList subject = arguments[3].split(u',');
    ASSERT_EQ(subject.size(), 3);
    EXPECT_EQ(subject[0], pid);
    // toULongLong() gives 0 for text that is no number, so this rejects a malformed start time as
    // well as a zero one.
    EXPECT_GT(subject[1].toULongLong(), 0u);
    EXPECT_EQ(subject[2], QString::number(getuid()));
    EXPECT_EQ(arguments[4], QStringLiteral("--allow-user-interaction"));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(PolkitOwnerAuthTest, EveryAnswerButAuthorizedIsARefusal) {
    struct Case {
        const char* name;
        QByteArray body;
        bool authorized;
        // The start of the one diagnostic line, or empty for none.
        QString line;
    };
    // Exit 0 alone authorizes. Exits 1 and 3 refuse without a diagnostic; 2, 126, 127 and death by
    // a signal refuse with one. The reason in brackets is pkcheck's error output where there is
    // some, as with 127, and otherwise the exit code, as with the silent 126.
    const std::vector<Case> cases = {
        {"authorized", "exit 0", true, {}},
        {"wrong password", "echo 'Not authorized.' >&2; exit 1", false, {}},
        {"no agent", "echo 'Authorization requires authentication but no agent is available.' >&2; exit 2",
         false, QStringLiteral("Tavrin: Kein polkit-Authentifizierungsagent läuft")},
        {"dialog dismissed", "exit 3", false, {}},
        {"action not installed",
         "echo 'Error checking for authorization app.tavrin.Test.unlock-board: Action "
         "app.tavrin.Test.unlock-board is not registered' >&2; exit 127",
         false, QStringLiteral("Tavrin: polkit kann die Aktion „app.tavrin.Test.unlock-board“ "
                               "nicht prüfen (Error checking for authorization")},
        {"options refused", "exit 126", false,
         QStringLiteral("Tavrin: polkit kann die Aktion „app.tavrin.Test.unlock-board“ nicht "
                        "prüfen (pkcheck endete mit 126)")},
        {"pkcheck dies", "kill -9 $$", false,
         QStringLiteral("Tavrin: polkit kann die Aktion")},
    };
    ScopedVariable path("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        installStandIn(c.body);
        // A new object for each case, so that a line already reported in an earlier case cannot
        // suppress this one's. Both asks go to the same object, which is what tests the reporting
        // once.
        PolkitOwnerAuth auth(kAction, sink());
        EXPECT_EQ(ask(auth), c.authorized);
        EXPECT_EQ(ask(auth), c.authorized) << "the second time";
        if (c.line.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(lines.size(), 1) << "once, not per check";
            EXPECT_TRUE(lines[0].startsWith(c.line)) << lines[0].toStdString();
        }
    }
}

TEST_F(PolkitOwnerAuthTest, WithoutPkcheckItRefusesAndSaysSoOnce) {
    // An empty folder as the only place to look.
    ScopedVariable path("PATH", bin.path().toUtf8());
    PolkitOwnerAuth auth(kAction, sink());
    bool early = true;
    EXPECT_EQ(ask(auth, &early), false);
    // Even a refusal that needs no process to run has to arrive through the event loop.
    EXPECT_FALSE(early);
    EXPECT_EQ(ask(auth), false);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Tavrin: polkit fehlt")));
}

// What stands in the way is told before anyone is asked where the system shows it (pkcheck
// on PATH, the action in a policy file of any name), and after an answer that showed it.
TEST_F(PolkitOwnerAuthTest, UnavailabilityNamesWhatIsMissing) {
    using U = OwnerAuth::Unavailable;
    struct Case {
        const char* name;
        bool pkcheck;
        bool policy;
        // pkcheck's answers to the checks made before asking, in order.
        std::vector<QByteArray> answers;
        // Empty means that nothing is known to stand in the way, not that the owner would be
        // authorized.
        std::optional<U> expected;
    };
    const QByteArray noAgent =
        "echo 'Authorization requires authentication but no agent is available.' >&2; exit 2";
    const QByteArray noBus =
        "echo 'Error getting authority: Error initializing authority: Could not connect' >&2; "
        "exit 126";
    // A missing pkcheck outranks a missing action. Otherwise the latest answer counts: noAgent
    // followed by exit 3 ends empty, since a dismissed dialog shows that an agent is there, and
    // noBus followed by noAgent ends as noAgent.
    const std::vector<Case> cases = {
        {"no pkcheck", false, true, {}, U::noPolkit},
        {"no pkcheck and no action", false, false, {}, U::noPolkit},
        {"action not installed", true, false, {}, U::actionNotInstalled},
        {"action not installed, polkit said so", true, false,
         {"echo 'Action app.tavrin.Test.unlock-board is not registered' >&2; exit 127"},
         U::actionNotInstalled},
        {"all there, nothing asked yet", true, true, {}, std::nullopt},
        {"no agent answered", true, true, {noAgent}, U::noAgent},
        {"polkit did not answer", true, true, {noBus}, U::polkitNotAnswering},
        {"pkcheck died", true, true, {"kill -9 $$"}, U::polkitNotAnswering},
        {"authorized", true, true, {"exit 0"}, std::nullopt},
        {"wrong password", true, true, {"exit 1"}, std::nullopt},
        {"dialog dismissed", true, true, {"exit 3"}, std::nullopt},
        {"an agent came later", true, true, {noAgent, "exit 3"}, std::nullopt},
        {"polkit came later", true, true, {noBus, noAgent}, U::noAgent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir policies;
        if (c.policy) {
            // The file name has nothing to do with the action, so only a search of the contents
            // can find it. Leaving this block closes the file, which puts the text on disk before
            // it is looked for.
            QFile file(policies.filePath(QStringLiteral("tavrin-own-name.policy")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<policyconfig><action id=\"" + kAction.toUtf8() +
                       "\"><defaults><allow_active>auth_self</allow_active></defaults>"
                       "</action></policyconfig>\n");
        }
        // Present in every case, so that finding some policy file is not enough; the action id has
        // to match.
        QFile other(policies.filePath(QStringLiteral("org.example.other.policy")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("<policyconfig><action id=\"org.example.other\"/></policyconfig>\n");
        other.close();

        // The folder is shared by all cases, and a script left from the previous one would make
        // pkcheck seem installed.
        QFile::remove(bin.filePath(QStringLiteral("pkcheck")));
        // Without the system folders a pkcheck installed on the machine is not found either.
        ScopedVariable path("PATH", bin.path().toUtf8() + (c.pkcheck ? ":/usr/bin:/bin" : ""));
        PolkitOwnerAuth auth(kAction, sink(), {policies.path()});
        // The same object receives all the answers, with the script rewritten in between. The
        // results are ignored; what matters is what the object remembers of them.
        for (const QByteArray& answer : c.answers) {
            installStandIn(answer);
            ask(auth);
        }
        // Cases with answers still have their last script in place; the others need one for
        // pkcheck to be found at all.
        if (c.pkcheck && c.answers.empty()) installStandIn("exit 0");
        EXPECT_EQ(auth.unavailability(), c.expected);
    }
}

TEST_F(PolkitOwnerAuthTest, RealPkcheckWithoutPolkitFailsClosed) {
    const QString real = QStandardPaths::findExecutable(QStringLiteral("pkcheck"));
    if (real.isEmpty()) {
        GTEST_SKIP() << "pkcheck is not installed";
    }
    QTemporaryDir nowhere;
    // The socket path lies in an empty folder, so pkcheck cannot reach the machine's own polkit,
    // which might open a dialog.
    ScopedVariable bus("DBUS_SYSTEM_BUS_ADDRESS",
                       "unix:path=" + nowhere.filePath(QStringLiteral("no-bus")).toUtf8());
    PolkitOwnerAuth auth(kAction, sink());
    EXPECT_EQ(ask(auth), false);
    ASSERT_EQ(lines.size(), 1);
    // Compared only up to the action, as the reason after it comes from the installed pkcheck.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Tavrin: polkit kann die Aktion")))
        << lines[0].toStdString();
}

TEST_F(PolkitOwnerAuthTest, ACheckStillRunningWhenTheObjectGoesAnswersNothing) {
    // The marker file shows that the script is running. Its sleep is longer than the 10 s wait
    // below, so exit 0 is not reached while the object lives.
    installStandIn("touch \"$(dirname \"$0\")/started\"; sleep 30; exit 0");
    ScopedVariable path("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
    // Declared outside the inner block, so a callback that came after the object's end would still
    // be seen here.
    std::optional<bool> answer;
    {
        PolkitOwnerAuth auth(kAction, sink());
        auth.authenticate(QString(), [&](bool ok) { answer = ok; });
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(bin.filePath(QStringLiteral("started"))) &&
               !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_TRUE(QFile::exists(bin.filePath(QStringLiteral("started"))));
    }
    // Gives an answer left in the event queue the chance to arrive before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value());
}

}  // namespace
