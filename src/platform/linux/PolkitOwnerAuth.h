#pragma once

#include "OwnerAuth.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Owner authentication through polkit. `pkcheck --allow-user-interaction` asks polkit whether
// this process may perform the program's own action "<bundle id>.unlock-board", whose default
// is "auth_self": the desktop's authentication agent asks for the user's own password, every
// time (nothing is kept). polkit reads actions only from /usr/share/polkit-1/actions, where
// `make install-policy` puts the program's policy file. The agent shows the action's fixed
// message, not `reason`.
//
// Asynchronous: pkcheck runs as a child process and its exit answers through the event loop,
// never before authenticate() returns; the main thread never waits for it. Every failure
// answers false: no pkcheck, polkit not running, the action not installed, no agent, a wrong
// password, the dialog dismissed. A missing pkcheck, a polkit that cannot check and a missing
// agent are each told once per object as a "Tavrin: " line (the diagnostics sink; stderr when
// none is given).
//
// unavailability() looks for pkcheck on PATH and for the action in the policy files of
// `actionFolders` every time it is asked; that polkit does not answer or that no agent runs is
// known only from the last check's answer.
//
// Main thread only. A check still running when the object goes is stopped and answers
// nothing.
class PolkitOwnerAuth : public OwnerAuth {
public:
    using Diagnostics = std::function<void(const QString& line)>;

    // pkcheck's exit codes.
    static constexpr int kAuthorized = 0;
    static constexpr int kNotAuthorized = 1;
    static constexpr int kNoAgent = 2;
    static constexpr int kDismissed = 3;
    static constexpr int kMalformedOptions = 126;
    static constexpr int kCheckFailed = 127;

    explicit PolkitOwnerAuth(QString actionID = unlockBoardActionID(),
                             Diagnostics writeDiagnostic = {},
                             QStringList actionFolders = {systemActionFolder()});
    ~PolkitOwnerAuth() override;
    PolkitOwnerAuth(const PolkitOwnerAuth&) = delete;
    PolkitOwnerAuth& operator=(const PolkitOwnerAuth&) = delete;

    void authenticate(const QString& reason, std::function<void(bool)> reply) override;
    std::optional<Unavailable> unavailability() const override;

    // "<bundle id>.unlock-board".
    static QString unlockBoardActionID();
    // The only folder polkit reads actions from: /usr/share/polkit-1/actions.
    static QString systemActionFolder();
    // The checked subject: this process as "pid,start time,uid" (the race-free form); only
    // the pid when the start time cannot be read.
    static QString processSubject();

private:
    enum class Problem { noPkcheck, checkFailed, noAgent };

    void finish(int exitCode, bool normalExit, const QString& errorOutput,
                const std::function<void(bool)>& reply);
    void report(Problem problem, const QString& line);
    bool isActionInstalled() const;

    QString m_actionID;
    Diagnostics m_writeDiagnostic;
    // Parent of the running checks and context of their answers.
    QObject m_checks;
    QSet<int> m_reported;
    QStringList m_actionFolders;
    // What the last answer showed missing; none after an answer from polkit about the user.
    std::optional<Unavailable> m_answered;
};
