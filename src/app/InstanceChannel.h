#pragma once

#include "InstanceProtocol.h"
#include "InstanceSocketPath.h"

#include <TavrinError.h>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

// The channel between a running program and later starts of `tavrin` by the same user: a
// local (Unix-domain) socket, never a network port. Requests and answers are single lines of
// compact JSON objects (a line feed ends each; JSON strings escape their own line breaks). A
// request longer than kMaxRequestBytes is refused and its connection closed.
//
// The socket lives in a folder only its user may enter: $XDG_RUNTIME_DIR/<bundle id>/ (0700;
// the socket itself 0600). When $XDG_RUNTIME_DIR is unset, not absolute, not a folder or not
// owned by the user, the folder is /tmp/<bundle id>-<uid>/ instead. A folder that exists but
// belongs to someone else, or is a symbolic link, is refused. Connections whose peer runs
// under another user id (SO_PEERCRED) are closed unanswered.
//
// The client side (socketPath(), request(), the answers; InstanceChannelClient.cpp) rests on
// InstanceSocketPath and InstanceLineExchange, which the command-line client (ClientMain.cpp,
// no Qt) shares.
//
// The server side runs on the thread it lives on; the program moves it to a thread of its own
// (InstanceChannelThread), where its handler uses the stores, which are safe from any thread.
// request() blocks its caller and is meant for the command-line client.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    class Error : public TavrinError {
    public:
        enum class Case {
            noSafeFolder,      // no folder for the socket that only this user can reach
            cannotListen,      // the socket could not be made
            notRunning,        // no program answers on the socket
            noAnswer,          // the program did not answer in time or closed the line
            requestTooLarge,   // the request is longer than kMaxRequestBytes
            badAnswer,         // the answer is not a JSON object on one line
            busy,              // the program has no room for this connection now
        };
        Error(Case errorCase, const QString& detail = {});
        // The one-line description of `errorCase`, in the interface language.
        static QString text(Case errorCase);
        Case errorCase() const noexcept { return m_case; }

    private:
        Case m_case;
    };

    // Longest request line, line feed excluded. Leaves room for the longest clip text
    // (10 MiB) with JSON escaping.
    static constexpr qsizetype kMaxRequestBytes = 32 * 1024 * 1024;
    // Longest answer line the client reads (50 search results of long texts fit).
    static constexpr qsizetype kMaxAnswerBytes = qsizetype(InstanceProtocol::kMaxAnswerBytes);
    static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};
    // Open connections at once; one more is answered "busy" and closed.
    static constexpr int kMaxConnections = 64;
    // Unfinished request bytes held over all connections: room for two of the longest
    // requests at once.
    static constexpr qsizetype kMaxBufferedBytes = 2 * kMaxRequestBytes;
    static inline const QString kSocketFileName = QString::fromLatin1(InstanceSocketPath::kSocketFileName);

    // Where the socket folder is looked for.
    struct Location {
        std::optional<QString> runtimeDirectory;  // $XDG_RUNTIME_DIR; none when unset
        QString temporaryDirectory = QStringLiteral("/tmp");
        uid_t uid = 0;
        QString bundleIdentifier;
    };

    // The socket path for this process's user and bundle identifier; makes the folder when it
    // is missing. Throws Error(noSafeFolder).
    static QString socketPath();
    static QString socketPath(const Location& location);

    // Answers one request object. Runs on the server's thread.
    using RequestHandler = std::function<QJsonObject(const QJsonObject& request)>;

    // A server for `path`, not yet listening. Peers must run under `peerUid` (the process's
    // own user id unless a test says otherwise).
    explicit InstanceChannel(QString path, QObject* parent = nullptr);
    InstanceChannel(QString path, uid_t peerUid, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Until a handler is set, every request is answered with an error object.
    void setRequestHandler(RequestHandler handler);

    enum class ListenResult { listening, otherInstanceRunning };
    // Takes the socket. A socket file no program answers on (left by a crash) is replaced.
    // Throws Error(cannotListen).
    ListenResult listen();
    bool isListening() const;
    const QString& path() const { return m_path; }

    // Client side: sends one request and waits for its answer. Throws Error (notRunning,
    // noAnswer, requestTooLarge, badAnswer).
    static QJsonObject request(const QString& path, const QJsonObject& request,
                               std::chrono::milliseconds timeout = kDefaultTimeout);

    // The answer objects: {"ok": true, ...} and {"ok": false, "error": "<description>"}.
    static QJsonObject okAnswer();
    static QJsonObject errorAnswer(const QString& description);
    // `object` as one line of compact JSON, line feed included.
    static QByteArray lineOf(const QJsonObject& object);

private:
    struct Connection {
        QByteArray buffer;     // the unfinished request line
        bool reading = false;  // readFrom() runs for it (the handler may run the event loop)
        bool closing = false;  // refused; waits for its answer to go out
    };

    void acceptConnections();
    // Closes one waiting connection with a "busy" answer using the spare descriptor; false
    // when that was not possible.
    bool refuseWithSpareDescriptor();
    void pauseAccepting();
    void admit(int fd);
    void readFrom(QLocalSocket* socket);
    void refuse(QLocalSocket* socket, Error::Case reason);
    void forget(QLocalSocket* socket);
    QJsonObject answer(const QByteArray& line) const;

    QString m_path;
    uid_t m_peerUid;
    int m_listenFd = -1;
    // An open /dev/null given up for a moment when accept() finds no free descriptor.
    int m_spareFd = -1;
    // The socket file this server made.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    QSocketNotifier* m_notifier = nullptr;
    RequestHandler m_handler;
    QHash<QLocalSocket*, Connection> m_connections;
    // Sum of the connections' buffer sizes.
    qsizetype m_bufferedBytes = 0;
};
