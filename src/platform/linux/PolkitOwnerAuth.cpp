/*
 * Runs one pkcheck child process per request and turns its exit code into a yes or no for the
 * caller. authenticate() starts the child and shares the reply between two signal handlers;
 * whichever uses it first empties it, so a request is answered at most once. finish() also records
 * in m_answered what the exit showed to be missing, and unavailability() returns that after its
 * own look at PATH and the policy files. Diagnostics pass through report(), which lets each kind
 * of problem out once.
 */
#include "PolkitOwnerAuth.h"

#include <BundleInfo.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QString kUnready = QStringLiteral("; geschützte Boards bleiben gesperrt.");

void writeToStandardError(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Field 22 of /proc/self/stat: the start time in clock ticks since boot. The command name
// (field 2, in parentheses) may itself hold spaces and parentheses, so fields are counted
// from the last ')'.
QString processStartTime() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) {
        return {};
    }
    // After ')': field 3 (state) is the first.
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // Field 3 lands at index 0, so field 22 is at index 19, and at least 20 fields must follow the
    // name.
    constexpr qsizetype kStartTimeAfterName = 22 - 3;
    if (fields.size() <= kStartTimeAfterName) {
        return {};
    }
    bool ok = false;
    const qulonglong ticks = fields[kStartTimeAfterName].toULongLong(&ok);
    return ok ? QString::number(ticks) : QString();
}

}  // namespace

PolkitOwnerAuth::PolkitOwnerAuth(QString actionID, Diagnostics writeDiagnostic,
                                 QStringList actionFolders)
    : m_actionID(std::move(actionID)),
      m_writeDiagnostic(std::move(writeDiagnostic)),
      m_actionFolders(std::move(actionFolders)) {}

PolkitOwnerAuth::~PolkitOwnerAuth() {
    // The signals are cut before kill(), so that the end it causes reaches neither handler and no
    // reply is called from a half-destroyed object. The processes themselves are deleted with
    // m_checks, their parent.
    for (QProcess* check : m_checks.findChildren<QProcess*>()) {
        check->disconnect();
        check->kill();
    }
}

QString PolkitOwnerAuth::unlockBoardActionID() {
    return BundleInfo::bundleIdentifier() + QStringLiteral(".unlock-board");
}

QString PolkitOwnerAuth::systemActionFolder() {
    return QStringLiteral("/usr/share/polkit-1/actions");
}

QString PolkitOwnerAuth::processSubject() {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString startTime = processStartTime();
    if (startTime.isEmpty()) {
        return pid;
    }
    // Process 4711 of user 1000, started at tick 98765, gives "4711,98765,1000". The start time
    // tells this process from a later one that was given the same pid.
    return pid + u',' + startTime + u',' + QString::number(getuid());
}

std::optional<OwnerAuth::Unavailable> PolkitOwnerAuth::unavailability() const {
    if (QStandardPaths::findExecutable(QStringLiteral("pkcheck")).isEmpty()) {
        return Unavailable::noPolkit;
    }
    if (!isActionInstalled()) {
        return Unavailable::actionNotInstalled;
    }
    // Set by finish() alone: it is empty until a check has ended, and a pkcheck that could not be
    // started leaves it as it was.
    return m_answered;
}

bool PolkitOwnerAuth::isActionInstalled() const {
    // A policy file is a few kilobytes; anything far larger is no policy of ours.
    constexpr qint64 kMaxPolicySize = 1 << 20;
    // The files are searched as raw bytes, not parsed as XML: for the action "a.b" a file must
    // contain id="a.b" in just this spelling. The closing quote keeps a longer ID such as "a.b.c"
    // from matching.
    const QByteArray declaration = "id=\"" + m_actionID.toUtf8() + '"';
    for (const QString& folder : m_actionFolders) {
        QDirIterator files(folder, {QStringLiteral("*.policy")}, QDir::Files | QDir::Readable);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.size() <= kMaxPolicySize && file.open(QIODevice::ReadOnly) &&
                file.readAll().contains(declaration)) {
                return true;
            }
        }
    }
    return false;
}

void PolkitOwnerAuth::authenticate(const QString&, std::function<void(bool)> reply) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pkcheck"));
    if (program.isEmpty()) {
        report(Problem::noPkcheck,
               QStringLiteral("Tavrin: polkit fehlt (kein pkcheck gefunden, Paket polkitd)") + kUnready);
        // Queued, so that the caller sees the same order as with a real check: authenticate()
        // returns first, the reply follows. With m_checks as the context the call is dropped when
        // this object goes before it runs.
        QMetaObject::invokeMethod(&m_checks, [reply = std::move(reply)] { reply(false); },
                                  Qt::QueuedConnection);
        return;
    }

    // As a child of m_checks the process is found by the destructor while it still runs.
    auto* check = new QProcess(&m_checks);
    // Without a terminal on its input pkcheck never prints its manual page on a usage error.
    check->setStandardInputFile(QProcess::nullDevice());
    // Standard error stays piped, because finish() takes its diagnosis from it.
    check->setStandardOutputFile(QProcess::nullDevice());
    // Both handlers below hold this one function, so emptying it in one is seen by the other.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(reply));
    QObject::connect(check, &QProcess::finished, &m_checks,
                     [this, check, pending](int exitCode, QProcess::ExitStatus status) {
                         // The reply is moved out before finish() is entered, so a later signal of
                         // the same process finds the shared function empty.
                         if (*pending) {
                             finish(exitCode, status == QProcess::NormalExit,
                                    QString::fromLocal8Bit(check->readAllStandardError()),
                                    std::exchange(*pending, {}));
                         }
                         // Deferred, since this runs inside a signal of the process being deleted.
                         check->deleteLater();
                     });
    QObject::connect(check, &QProcess::errorOccurred, &m_checks,
                     [this, check, pending](QProcess::ProcessError error) {
                         // A crash is followed by finished(); only a failed start is not.
                         if (error != QProcess::FailedToStart || !*pending) {
                             return;
                         }
                         report(Problem::noPkcheck,
                                QStringLiteral("Tavrin: pkcheck lässt sich nicht starten (") +
                                    check->errorString() + u')' + kUnready);
                         std::exchange(*pending, {})(false);
                         check->deleteLater();
                     });
    check->start(program, {QStringLiteral("--action-id"), m_actionID, QStringLiteral("--process"),
                           processSubject(), QStringLiteral("--allow-user-interaction")});
}

// Exit code 0 after a normal end is the one way to true. Codes 1 and 3 are polkit's own no: they
// clear m_answered and write no diagnostic. Code 2 records noAgent, while 126, 127 and a crash
// record polkitNotAnswering, unless the error output says that the action is not registered.
void PolkitOwnerAuth::finish(int exitCode, bool normalExit, const QString& errorOutput,
                             const std::function<void(bool)>& reply) {
    const bool authorized = normalExit && exitCode == kAuthorized;
    const bool failedToCheck =
        !normalExit || exitCode == kCheckFailed || exitCode == kMalformedOptions;
    if (normalExit && exitCode == kNoAgent) {
        m_answered = Unavailable::noAgent;
    } else if (failedToCheck && !errorOutput.contains(QLatin1String("is not registered"))) {
        m_answered = Unavailable::polkitNotAnswering;
    } else {
        // polkit answered about the user (or named the missing action, which the policy
        // files tell as well).
        m_answered.reset();
    }
    if (!authorized) {
        // Only the first line is quoted: "Error: x\nmore" becomes "Error: x". With no output the
        // message names the exit code instead.
        const QString said = errorOutput.trimmed().section(u'\n', 0, 0);
        if (normalExit && exitCode == kNoAgent) {
            report(Problem::noAgent,
                   QStringLiteral("Tavrin: Kein polkit-Authentifizierungsagent läuft") + kUnready);
        } else if (failedToCheck) {
            report(Problem::checkFailed,
                   QStringLiteral("Tavrin: polkit kann die Aktion „") + m_actionID +
                       QStringLiteral("“ nicht prüfen (") +
                       (said.isEmpty() ? QStringLiteral("pkcheck endete mit ") +
                                             QString::number(exitCode)
                                       : said) +
                       QStringLiteral("); läuft polkitd, und ist die Aktion mit „make "
                                      "install-policy“ eingerichtet? Geschützte Boards bleiben "
                                      "gesperrt."));
        }
    }
    // Called last, so that a reply which asks unavailability() already sees the outcome of this
    // check.
    reply(authorized);
}

void PolkitOwnerAuth::report(Problem problem, const QString& line) {
    // The kind of problem is the key, not the text: a second failed check stays silent even when
    // pkcheck gave another reason.
    if (m_reported.contains(int(problem))) {
        return;
    }
    m_reported.insert(int(problem));
    if (m_writeDiagnostic) {
        m_writeDiagnostic(line);
    } else {
        writeToStandardError(line);
    }
}
