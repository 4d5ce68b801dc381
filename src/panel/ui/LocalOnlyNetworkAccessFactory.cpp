/*
 * Makes network managers that check a URL's scheme before Qt's own request handling sees it. A
 * local URL goes on to the base class; any other gets a reply that is finished and failed from its
 * constructor on.
 */
#include "LocalOnlyNetworkAccessFactory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// A reply that has already failed with ContentAccessDenied; its signals come at the next turn
// of the event loop, as a network reply's would.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                 QObject* parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ContentAccessDenied, QStringLiteral("Tavrin: no network access here"));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
        // The caller can connect to the signals only once it holds the reply, so emitting them in
        // the constructor would reach nobody. The reply is the timer's context: if it is deleted
        // first, the call is dropped.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(ContentAccessDenied);
            emit finished();
        });
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // For QIODevice, -1 means that no data will follow, while 0 would only mean none at the
    // moment.
    qint64 readData(char*, qint64) override { return -1; }
};

class LocalOnlyNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        if (!LocalOnlyNetworkAccessFactory::isLocal(request.url())) {
            return new RefusedReply(operation, request, this);
        }
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    }
};

}  // namespace

QNetworkAccessManager* LocalOnlyNetworkAccessFactory::create(QObject* parent) {
    return new LocalOnlyNetworkAccessManager(parent);
}

bool LocalOnlyNetworkAccessFactory::isLocal(const QUrl& url) {
    // A URL without a scheme, such as a relative one, matches none of the three and is refused.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc") ||
           scheme == QLatin1String("data");
}
