#pragma once

// An HTTP/1.1 server on 127.0.0.1 for tests of network clients. It runs on a thread of its
// own, so a test may block its main thread (or keep it busy delivering results) without
// stalling the server, and the server's writes keep their timing.
//
// Every request is answered by a `Handler` (called on the server's thread, so it must not touch
// the test's objects without a lock) or by one fixed `Response`. A response is a list of writes,
// each after its own delay, so answers can come in pieces and at a pace; by default the server
// closes the connection after the last write. The server records each request (method, target,
// headers in order, body), and it counts the connections that the client closed before their
// response was written out.
//
// `Response::file` answers like a file server: byte ranges for resumed downloads, pieces at a
// pace, and connections cut in the middle of a body.
//
// `Response::generated` sends a body made as it goes: each piece is asked for only once the
// connection has taken the ones before, so a huge or endless answer costs the test no memory.
//
// Request bodies are read by "Content-Length" only. Header-only, Qt Core and Qt Network.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        // As sent on the request line: path and query.
        QByteArray target;
        // In the order sent, names as sent.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The request exactly as it came: request line, header lines, blank line, body.
        QByteArray raw;

        QByteArray path() const {
            const qsizetype query = target.indexOf('?');
            return query < 0 ? target : target.left(query);
        }
        // The value of the first header named `name` (any letter case), or a null array.
        QByteArray header(const QByteArray& name) const {
            for (const auto& [key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    return value;
                }
            }
            return {};
        }
        bool hasHeader(const QByteArray& name) const { return !header(name).isNull(); }
    };

    struct Write {
        // Waits this long after the previous write (or after the request) before writing.
        int delayMs = 0;
        QByteArray bytes;
        // When set, called at the moment of writing instead of sending `bytes`; lets a test put
        // the write time into what it sends.
        std::function<QByteArray()> make;
    };

    struct Response {
        QList<Write> writes;
        // Close the connection after the last write; false keeps it open until the client goes.
        bool close = true;
        // After the writes: pieces from `source` until it gives an empty one, each asked for
        // when less than kSourceBacklog bytes wait to go out. The source must end by itself
        // (a byte budget, a deadline); it runs on the server's thread.
        std::function<QByteArray()> source;

        // `head` (status line and headers, blank line included), then the pieces of `source`;
        // the body ends when the server closes the connection.
        static Response generated(QByteArray head, std::function<QByteArray()> source) {
            Response response = raw(std::move(head));
            response.source = std::move(source);
            return response;
        }

        // The bytes as they stand, status line and headers included.
        static Response raw(QByteArray bytes) {
            Response response;
            response.writes.append(Write{0, std::move(bytes), {}});
            return response;
        }
        // A complete answer with "Content-Length" (unless `withLength` is false) and
        // "Connection: close". `headers` are extra header lines, each ending in "\r\n".
        static Response status(int code, const QByteArray& body,
                               const QByteArray& headers = "Content-Type: application/json\r\n",
                               bool withLength = true) {
            QByteArray bytes = statusLine(code) + headers;
            if (withLength) {
                bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            }
            return raw(bytes + "Connection: close\r\n\r\n" + body);
        }
        static Response ok(const QByteArray& body, bool withLength = true) {
            return status(200, body, "Content-Type: application/json\r\n", withLength);
        }
        // A redirect (301, 302, 303, 307, 308) to `location`.
        static Response redirect(int code, const QByteArray& location) {
            return status(code, {}, "Location: " + location + "\r\n");
        }
        // Status line and headers first, then each piece as an HTTP chunk of its own after its
        // delay, then the closing chunk (unless `finish` is false: the answer stops short).
        static Response chunked(int code, const QByteArray& headers, QList<Write> pieces,
                                bool finish = true) {
            Response response = raw(statusLine(code) + headers +
                                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            for (Write& piece : pieces) {
                if (piece.make) {
                    auto make = std::move(piece.make);
                    piece.make = [make] { return chunk(make()); };
                } else {
                    piece.bytes = chunk(piece.bytes);
                }
                response.writes.append(std::move(piece));
            }
            if (finish) {
                response.writes.append(Write{0, "0\r\n\r\n", {}});
            }
            return response;
        }
        // `content` served as a file server serves a download: "Range: bytes=N-" in `request`
        // gives 206 with "Content-Range" (416 when N lies at or beyond the end), anything else
        // 200 with the whole body. The body goes out in `pieces` writes, `delayMs` apart. With
        // `cutAfter` >= 0 only that many body bytes go out, then the connection closes in the
        // middle of the answer (a cut connection: the announced length never arrives).
        static Response file(const Request& request, const QByteArray& content,
                             qsizetype cutAfter = -1, int pieces = 1, int delayMs = 0) {
            qsizetype start = 0;
            const QByteArray range = request.header("Range");
            if (range.startsWith("bytes=") && range.endsWith('-')) {
                start = range.mid(6, range.size() - 7).toLongLong();
                if (start >= content.size()) {
                    return status(416, {},
                                  "Content-Range: bytes */" +
                                      QByteArray::number(content.size()) + "\r\n");
                }
            }
            const QByteArray body = content.mid(start);
            QByteArray head = statusLine(start > 0 ? 206 : 200) +
                              "Content-Type: application/octet-stream\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n";
            if (start > 0) {
                head += "Content-Range: bytes " + QByteArray::number(start) + "-" +
                        QByteArray::number(content.size() - 1) + "/" +
                        QByteArray::number(content.size()) + "\r\n";
            }
            Response response = raw(head + "Connection: close\r\n\r\n");
            const QByteArray sent = cutAfter >= 0 ? body.left(cutAfter) : body;
            const qsizetype step = std::max<qsizetype>(1, (sent.size() + pieces - 1) /
                                                              std::max(1, pieces));
            for (qsizetype at = 0; at < sent.size(); at += step) {
                response.writes.append(Write{delayMs, sent.mid(at, step), {}});
            }
            return response;
        }
        // A server-sent event stream: "text/event-stream", chunked, one piece per write.
        static Response eventStream(QList<Write> pieces, bool finish = true) {
            return chunked(200, "Content-Type: text/event-stream\r\n", std::move(pieces),
                           finish);
        }
    };

    using Handler = std::function<Response(const Request&)>;

    // Bytes a generated body keeps waiting in the socket at most.
    static constexpr qint64 kSourceBacklog = 256 * 1024;

    static QByteArray statusLine(int code) {
        return "HTTP/1.1 " + QByteArray::number(code) + " " + reason(code) + "\r\n";
    }
    static QByteArray chunk(const QByteArray& data) {
        if (data.isEmpty()) {
            return {};  // an empty chunk would end the body
        }
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }

    explicit LoopbackHttpServer(Response fixed)
        : LoopbackHttpServer([fixed](const Request&) { return fixed; }) {}

    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = new QTcpServer(&m_context);
                if (m_server->listen(QHostAddress::LocalHost, 0)) {
                    m_port = m_server->serverPort();
                }
                QObject::connect(m_server, &QTcpServer::newConnection, m_server,
                                 [this] { acceptAll(); });
            },
            Qt::BlockingQueuedConnection);
    }

    ~LoopbackHttpServer() {
        QThread* const owner = QThread::currentThread();
        QMetaObject::invokeMethod(
            &m_context,
            [this, owner] {
                // The sockets are children of the server; deleting it closes every connection.
                delete m_server;
                m_server = nullptr;
                m_context.moveToThread(owner);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString& path = QString()) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
    }
    QString url(const char* path) const { return url(QString::fromUtf8(path)); }

    QList<Request> requests() const {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    int requestCount() const {
        QMutexLocker lock(&m_mutex);
        return int(m_requests.size());
    }
    // Connections the client closed before the server had written out (and closed) its response.
    int clientDisconnects() const {
        QMutexLocker lock(&m_mutex);
        return m_clientDisconnects;
    }
    // Responses written out in full.
    int responsesFinished() const {
        QMutexLocker lock(&m_mutex);
        return m_responsesFinished;
    }

    // Runs the calling thread's events until `done` holds or `timeoutMs` passes; true when it held.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10'000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        return true;
    }
    bool waitForRequests(int count, int timeoutMs = 10'000) const {
        return waitUntil([&] { return requestCount() >= count; }, timeoutMs);
    }
    bool waitForClientDisconnects(int count, int timeoutMs = 10'000) const {
        return waitUntil([&] { return clientDisconnects() >= count; }, timeoutMs);
    }

    static QByteArray reason(int code) {
        switch (code) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

private:
    // One connection on the server's thread.
    struct Connection {
        QByteArray buffer;
        bool responding = false;
        bool finished = false;
        bool pumping = false;
        QMetaObject::Connection pumpConnection;
    };

    void acceptAll() {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(m_server);
            auto connection = std::make_shared<Connection>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket, connection] { readFrom(socket, connection); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, connection] {
                if (connection->responding && !connection->finished) {
                    QMutexLocker lock(&m_mutex);
                    ++m_clientDisconnects;
                }
                socket->deleteLater();
            });
        }
    }

    void readFrom(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
        connection->buffer += socket->readAll();
        if (connection->responding) {
            return;  // one request per connection at a time; later bytes wait
        }
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        Request request;
        const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            QByteArray name = line.left(colon);
            QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                length = value.toLongLong();
            }
            request.headers.append({std::move(name), std::move(value)});
        }
        if (connection->buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = connection->buffer.mid(headerEnd + 4, length);
        request.raw = connection->buffer.left(headerEnd + 4 + length);
        connection->buffer.remove(0, headerEnd + 4 + length);
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
        }
        connection->responding = true;
        connection->finished = false;
        auto response = std::make_shared<Response>(m_handler(request));
        writeNext(QPointer<QTcpSocket>(socket), connection, response, 0);
    }

    void writeNext(QPointer<QTcpSocket> socket, std::shared_ptr<Connection> connection,
                   std::shared_ptr<Response> response, qsizetype index) {
        if (socket.isNull() || socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        if (index >= response->writes.size() && response->source) {
            pump(socket, connection, response);
            return;
        }
        if (index >= response->writes.size()) {
            connection->finished = true;
            {
                QMutexLocker lock(&m_mutex);
                ++m_responsesFinished;
            }
            if (response->close) {
                socket->disconnectFromHost();
            } else {
                connection->responding = false;
                if (connection->buffer.contains("\r\n\r\n")) {
                    readFrom(socket, connection);
                }
            }
            return;
        }
        const Write& write = response->writes[index];
        auto send = [this, socket, connection, response, index] {
            if (socket.isNull() || socket->state() != QAbstractSocket::ConnectedState) {
                return;
            }
            const Write& current = response->writes[index];
            socket->write(current.make ? current.make() : current.bytes);
            socket->flush();
            writeNext(socket, connection, response, index + 1);
        };
        if (write.delayMs <= 0) {
            send();
        } else {
            QTimer::singleShot(write.delayMs, Qt::PreciseTimer, socket.data(), send);
        }
    }

    // Writes pieces of the response's source while the socket takes them, then finishes the
    // response; called again each time the socket wrote something.
    void pump(QPointer<QTcpSocket> socket, std::shared_ptr<Connection> connection,
              std::shared_ptr<Response> response) {
        if (!connection->pumping) {
            connection->pumping = true;
            connection->pumpConnection = QObject::connect(
                socket.data(), &QTcpSocket::bytesWritten, socket.data(),
                [this, socket, connection, response] { pump(socket, connection, response); });
        }
        while (!socket.isNull() && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < kSourceBacklog) {
            const QByteArray bytes = response->source();
            if (bytes.isEmpty()) {
                QObject::disconnect(connection->pumpConnection);
                connection->pumping = false;
                auto rest = std::make_shared<Response>(*response);
                rest->source = nullptr;
                writeNext(socket, connection, rest, rest->writes.size());
                return;
            }
            socket->write(bytes);
        }
    }

    Handler m_handler;
    QThread m_thread;
    QObject m_context;
    QTcpServer* m_server = nullptr;  // lives on m_thread
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    QList<Request> m_requests;
    int m_clientDisconnects = 0;
    int m_responsesFinished = 0;
};
