#include "CloudHttpClient.h"

#include "CancellationToken.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

bool sameOrigin(const QUrl& from, const QUrl& to) {
    return from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0 &&
           from.host().compare(to.host(), Qt::CaseInsensitive) == 0 &&
           from.port(from.scheme() == QLatin1String("https") ? 443 : 80) ==
               to.port(to.scheme() == QLatin1String("https") ? 443 : 80);
}

// Ends an exchange the caller no longer wants, without any further callback, and drops its
// connection. The callbacks are connected with the reply as their context; Qt's own
// connections stay, since they carry the abort of a deleted reply to the connection. (abort()
// is not used: on an answer with an error status it reports a second error, which Qt warns of.)
void stop(QNetworkReply* reply) {
    QObject::disconnect(reply, nullptr, reply, nullptr);
    reply->deleteLater();
}

// Bounds what the network layer reads ahead of the callbacks to kReadBufferBytes. Without a
// bound it reads all the sender sends and queues it for the client's thread, which may be far
// slower (parsing, a busy machine): what waits then grows with the sender's speed. Qt hands the
// bound to the connection only when it is set after the request has gone to Qt's network
// thread; set before, only the hand-over between the threads is bounded and the connection
// reads on without limit. A request goes there in a later event (a followed redirect's in the
// second), so the bound is set `events` events later, before any byte of the answer is read.
void boundReadingAhead(QNetworkReply* reply, int events) {
    QMetaObject::invokeMethod(
        reply,
        [reply, events] {
            if (events > 1) {
                boundReadingAhead(reply, events - 1);
            } else {
                reply->setReadBufferSize(CloudHttpClient::kReadBufferBytes);
            }
        },
        Qt::QueuedConnection);
}

int statusOf(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// What one exchange knows on the client's thread.
struct Exchange {
    CloudHttpClient::Callbacks callbacks;
    std::shared_ptr<CancellationToken> token;
    QUrl origin;
    bool redirectRefused = false;
    int redirectStatus = 0;
};

}  // namespace

CloudHttpClient::CloudHttpClient() {
    m_thread.setObjectName(QStringLiteral("CloudHttpClient"));
    m_thread.start();
    m_context.moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_network = new QNetworkAccessManager(&m_context);
            m_network->setTransferTimeout(kTransferTimeoutMs);
        },
        Qt::BlockingQueuedConnection);
}

CloudHttpClient::~CloudHttpClient() {
    QThread* const owner = QThread::currentThread();
    QMetaObject::invokeMethod(
        &m_context,
        [this, owner] {
            for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
                stop(reply);
            }
            delete m_network;
            m_network = nullptr;
            m_context.moveToThread(owner);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void CloudHttpClient::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                           std::shared_ptr<CancellationToken> token, Callbacks callbacks) {
    QMetaObject::invokeMethod(
        &m_context,
        [this, request = std::move(request), verb = std::move(verb), body = std::move(body),
         token = std::move(token), callbacks = std::move(callbacks)]() mutable {
            start(std::move(request), verb, body, token, std::move(callbacks));
        },
        Qt::QueuedConnection);
}

void CloudHttpClient::start(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                            const std::shared_ptr<CancellationToken>& token, Callbacks callbacks) {
    if (token && token->isCancelled()) {
        callbacks.ended({Ending::Kind::cancelled, 0, QString()});
        return;
    }
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);

    auto exchange = std::make_shared<Exchange>();
    exchange->callbacks = std::move(callbacks);
    exchange->origin = request.url();
    exchange->token = token;
    QNetworkReply* reply = body.isEmpty() && verb == "GET"
                               ? m_network->get(request)
                               : m_network->sendCustomRequest(request, verb, body);
    boundReadingAhead(reply, 1);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, exchange](const QUrl& to) {
        if (sameOrigin(exchange->origin, to)) {
            emit reply->redirectAllowed();
            // Qt follows in one event and sends the new request in the next.
            boundReadingAhead(reply, 2);
            return;
        }
        exchange->redirectRefused = true;
        exchange->redirectStatus = statusOf(reply);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange] {
        if (exchange->redirectRefused) {
            return;
        }
        while (reply->bytesAvailable() > 0) {
            // Not a byte more once cancelled, though the queued stop may not have come yet.
            if (exchange->token && exchange->token->isCancelled()) {
                stop(reply);
                return;
            }
            const QByteArray bytes = reply->read(kReadBytes);
            if (!exchange->callbacks.received(statusOf(reply), bytes)) {
                stop(reply);
                return;
            }
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, exchange] {
        reply->deleteLater();
        if (exchange->token && exchange->token->isCancelled()) {
            return;
        }
        const int status = statusOf(reply);
        if (exchange->redirectRefused) {
            exchange->callbacks.ended(
                {Ending::Kind::redirectRefused, exchange->redirectStatus, QString()});
            return;
        }
        // Bytes that came with the end (a short body arrives with `finished` alone).
        while (reply->bytesAvailable() > 0) {
            const QByteArray bytes = reply->read(kReadBytes);
            if (!exchange->callbacks.received(status, bytes)) {
                return;
            }
        }
        const QNetworkReply::NetworkError error = reply->error();
        // An HTTP error status is an answer like any other: its body is read, its status judged
        // by the caller. Only failures below HTTP (no connection, a broken or malformed body)
        // are transport failures.
        const bool httpStatusError =
            status > 0 && ((error >= QNetworkReply::ContentAccessDenied &&
                            error <= QNetworkReply::UnknownContentError) ||
                           error == QNetworkReply::ProtocolInvalidOperationError ||
                           (error >= QNetworkReply::InternalServerError &&
                            error <= QNetworkReply::UnknownServerError));
        if (error == QNetworkReply::NoError || httpStatusError) {
            exchange->callbacks.ended({Ending::Kind::complete, status, QString()});
        } else if (error == QNetworkReply::OperationCanceledError ||
                   error == QNetworkReply::TimeoutError) {
            exchange->callbacks.ended({Ending::Kind::timedOut, status, QString()});
        } else {
            exchange->callbacks.ended(
                {Ending::Kind::transportFailure, status, reply->errorString()});
        }
    });

    if (token) {
        QPointer<QNetworkReply> guarded(reply);
        QObject* context = &m_context;
        // The handler runs on the cancelling thread; the abort happens on the client's.
        token->onCancelled([context, guarded] {
            QMetaObject::invokeMethod(
                context,
                [guarded] {
                    if (!guarded.isNull()) {
                        stop(guarded.data());
                    }
                },
                Qt::QueuedConnection);
        });
    }
}
