#pragma once

#include <QQmlNetworkAccessManagerFactory>

// The network access of a QML engine that shows copied content: every request for a resource
// that is not local (anything but file:, qrc: and data:) is answered at once with an access
// refusal, without a connection. So nothing a clip names (an image in copied HTML, a style
// sheet) is fetched from the network while it is previewed.
//
// Made managers belong to the engine's threads as Qt decides; the factory itself keeps no
// state and may be shared by several engines.
class LocalOnlyNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;

    // Whether a request for `url` may go out.
    static bool isLocal(const QUrl& url);
};
