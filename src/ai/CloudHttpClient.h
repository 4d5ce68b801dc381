#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class CancellationToken;
class QNetworkAccessManager;

// The one HTTP client of the cloud provider: a QNetworkAccessManager on a thread of its own, so
// answers are read and parsed as they arrive without touching the main thread. Nothing is
// cached, no cookie is sent or kept, and a transfer that stalls for 60 seconds ends with a
// time-out.
//
// Redirects are followed only within the request's origin (same scheme, host and port), so a
// key in a header never travels elsewhere and HTTPS never falls back to HTTP; any other redirect
// ends the exchange with `Ending::redirectRefused` and the redirect's status.
//
// The callbacks run on the client's thread. Cancelling an exchange's token, or destroying the
// client, drops the connection at once and calls nothing more: no byte that arrives after the
// cancel is handed on. Bytes are handed on in parts of at most kReadBytes. A sender faster than
// the callbacks is held back: the network layer takes no more than kReadBufferBytes ahead of
// them and leaves the rest with the sender, however slow this thread is.
class CloudHttpClient {
public:
    static constexpr int kTransferTimeoutMs = 60'000;
    // Bytes handed to `received` at a time.
    static constexpr qint64 kReadBytes = 256 * 1024;
    // Bytes the network layer reads ahead of the callbacks at most.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    struct Ending {
        enum class Kind {
            // The whole body came.
            complete,
            // No connection or a broken one; `errorText` is the platform's description.
            transportFailure,
            // Nothing came for kTransferTimeoutMs.
            timedOut,
            // A redirect to another origin, not followed; `status` is its status.
            redirectRefused,
            // The token was cancelled before the request went out.
            cancelled,
        };
        Kind kind = Kind::complete;
        // The answer's HTTP status; 0 when none came.
        int status = 0;
        QString errorText;
    };

    struct Callbacks {
        // Each part of the body as it arrives, with the answer's status. Returning false stops
        // reading and closes the connection; no callback follows then.
        std::function<bool(int status, QByteArrayView bytes)> received;
        // The end of the exchange; called once unless `received` returned false.
        std::function<void(const Ending& ending)> ended;
    };

    CloudHttpClient();
    ~CloudHttpClient();

    CloudHttpClient(const CloudHttpClient&) = delete;
    CloudHttpClient& operator=(const CloudHttpClient&) = delete;

    // Starts `verb` on `request` with `body` and returns at once; safe from any thread. The
    // client sets the time-out, the cache and cookie controls and the redirect policy on the
    // request. Cancelling `token` (optional) ends the exchange without a further callback.
    void send(QNetworkRequest request, QByteArray verb, QByteArray body,
              std::shared_ptr<CancellationToken> token, Callbacks callbacks);

private:
    void start(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
               const std::shared_ptr<CancellationToken>& token, Callbacks callbacks);

    QThread m_thread;
    QObject m_context;                           // lives on m_thread
    QNetworkAccessManager* m_network = nullptr;  // lives on m_thread
};
