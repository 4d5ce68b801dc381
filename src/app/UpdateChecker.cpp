/*
 * Fetches a small JSON feed and turns each outcome into one Result. check() takes the address from
 * feedURL() and starts the request; onReadyRead() gathers the body up to the size limit, and
 * onFinished() passes it to evaluate(), or a failed transfer to transferFailure(). The outcomes
 * meet in finish(), which opens the release page if there is a newer version and emits finished().
 * m_reply is set exactly while a check runs, and m_tooLarge tells an abort for size from a
 * timeout.
 */
#include "UpdateChecker.h"

#include <AppLanguage.h>
#include <TavrinVersion.h>
#include <SettingsBackend.h>

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>


namespace {

// The longest text the version pattern accepts has 27 characters (four groups of six digits and
// three dots), so this limit only spares the pattern long input.
constexpr qsizetype kMaxVersionLength = 32;
constexpr qsizetype kMaxPageAddressLength = 2048;

QString describe(UpdateChecker::Error::Case errorCase, int httpStatus) {
    using Case = UpdateChecker::Error::Case;
    switch (errorCase) {
    case Case::invalidFeedAddress:
        return localized(QStringLiteral(
            "Die Adresse für die Update-Prüfung ist ungültig. Erlaubt sind nur HTTPS-Adressen."));
    case Case::unreachable:
        return localized(QStringLiteral(
            "Die Update-Prüfung ist fehlgeschlagen: Der Update-Server ist nicht erreichbar. "
            "Prüfe die Internetverbindung."));
    case Case::timedOut:
        return localized(QStringLiteral("Die Update-Prüfung ist fehlgeschlagen: Der "
                                        "Update-Server hat nicht rechtzeitig geantwortet."));
    case Case::secureConnectionFailed:
        return localized(QStringLiteral("Die Update-Prüfung ist fehlgeschlagen: Es kam keine "
                                        "sichere Verbindung zum Update-Server zustande."));
    case Case::httpStatus:
        // The status is filled in after localized(), so the text looked up is the same for every
        // status.
        return localized(QStringLiteral("Die Update-Prüfung ist fehlgeschlagen: Der "
                                        "Update-Server antwortete mit dem Status %1."))
            .arg(httpStatus);
    case Case::network:
        return localized(QStringLiteral("Die Update-Prüfung ist fehlgeschlagen: Bei der "
                                        "Verbindung zum Update-Server trat ein Fehler auf."));
    case Case::feedTooLarge:
        return localized(
            QStringLiteral("Die Antwort des Update-Servers ist zu groß und wurde verworfen."));
    case Case::malformedFeed:
        return localized(QStringLiteral("Die Antwort des Update-Servers ist ungültig."));
    }
    return {};
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

UpdateChecker::Result failure(UpdateChecker::Error error) {
    UpdateChecker::Result result;
    result.kind = UpdateChecker::Result::Kind::failed;
    result.error = std::move(error);
    return result;
}

UpdateChecker::Result failure(UpdateChecker::Error::Case errorCase) {
    return failure(UpdateChecker::Error(errorCase));
}

}  // namespace

UpdateChecker::Error::Error(Case errorCase, const QString& technicalDetail, int httpStatus)
    : TavrinError(describe(errorCase, httpStatus)), m_case(errorCase),
      m_technicalDetail(technicalDetail) {}

QVersionNumber UpdateChecker::currentVersion() {
    return QVersionNumber::fromString(QString::fromLatin1(TavrinVersion::kVersion));
}

UpdateChecker::UpdateChecker(SettingsBackend& settings, QVersionNumber current, Options options,
                             QObject* parent)
    : QObject(parent), m_settings(settings), m_current(std::move(current)),
      m_options(std::move(options)), m_network(new QNetworkAccessManager(this)) {}

UpdateChecker::~UpdateChecker() {
    if (m_reply) {
        // abort() makes the reply emit finished(); disconnected first, it cannot call onFinished()
        // on an object being destroyed. The reply belongs to m_network, which goes as this
        // object's child.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

std::optional<QUrl> UpdateChecker::feedURL(const SettingsBackend& settings,
                                           bool allowLoopbackHttp) {
    // Trimmed before the test, so a setting of blanks alone also falls back to the default
    // address.
    QString text = settings.stringValue(QString(kFeedURLKey)).trimmed();
    if (text.isEmpty()) {
        text = QString(kDefaultFeedURL);
    }
    // Strict mode rejects a malformed address where the tolerant mode would repair it. An address
    // without a host or with a user name or password is refused as well.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return url;
    }
    if (allowLoopbackHttp && scheme == QLatin1String("http") && isLoopbackHost(url.host())) {
        return url;
    }
    return std::nullopt;
}

UpdateChecker::Error UpdateChecker::transferFailure(QNetworkReply::NetworkError error,
                                                    int httpStatus, const QString& errorText) {
    // An answer with a status says more than the error Qt derives from it (404 is
    // ContentNotFoundError, worded in English).
    if (httpStatus != 0 && httpStatus != 200) {
        return Error(Error::Case::httpStatus, QStringLiteral("HTTP %1").arg(httpStatus),
                     httpStatus);
    }
    // Reached without a status, or with 200 when the transfer broke off after the answer had
    // begun.
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return Error(Error::Case::unreachable, errorText);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    // The transfer timeout is the only thing that cancels a running check (an oversized
    // answer is told apart before).
    case QNetworkReply::OperationCanceledError:
        return Error(Error::Case::timedOut, errorText);
    case QNetworkReply::SslHandshakeFailedError:
        return Error(Error::Case::secureConnectionFailed, errorText);
    default:
        return Error(Error::Case::network,
                     errorText.isEmpty() ? QStringLiteral("HTTP %1").arg(httpStatus) : errorText);
    }
}

UpdateChecker::Result UpdateChecker::evaluate(const QByteArray& body,
                                              const QVersionNumber& current) {
    // Exactly 65,536 bytes still pass; 65,537 do not.
    if (body.size() > kMaxFeedBytes) {
        return failure(Error::Case::feedTooLarge);
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return failure(Error::Case::malformedFeed);
    }
    const QJsonObject feed = document.object();
    const QJsonValue versionValue = feed.value(QLatin1String("version"));
    const QJsonValue pageValue = feed.value(QLatin1String("url"));
    // A missing key yields an undefined value, which is no string, so it fails here like a version
    // written as a JSON number. Other keys are ignored.
    if (!versionValue.isString() || !pageValue.isString()) {
        return failure(Error::Case::malformedFeed);
    }

    // One to four groups of digits: "1.2" and "1.2.0" pass, "1.2.0-beta" and "v1.2" do not. Six
    // digits at most keep each group within an int.
    static const QRegularExpression kVersionPattern(
        QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6}){0,3}$"));
    const QString versionText = versionValue.toString();
    if (versionText.size() > kMaxVersionLength || !kVersionPattern.match(versionText).hasMatch()) {
        return failure(Error::Case::malformedFeed);
    }
    const QString pageText = pageValue.toString();
    const QUrl page(pageText, QUrl::StrictMode);
    // This address may be handed to openReleasePage, so other schemes, such as file or http, must
    // stop here.
    if (pageText.size() > kMaxPageAddressLength || !page.isValid() ||
        page.scheme().toLower() != QLatin1String("https") || page.host().isEmpty() ||
        !page.userInfo().isEmpty()) {
        return failure(Error::Case::malformedFeed);
    }

    Result result;
    result.latestVersion = QVersionNumber::fromString(versionText);
    result.releasePage = page;
    // Compared number by number, so 1.10.0 is newer than 1.9.0. Qt ranks the longer of two
    // otherwise equal versions higher: 1.2.0 in the feed counts as newer than a running 1.2. An
    // older version in the feed counts as up to date.
    result.kind = QVersionNumber::compare(result.latestVersion, current) > 0
                      ? Result::Kind::newerVersion
                      : Result::Kind::upToDate;
    return result;
}

void UpdateChecker::check() {
    if (m_reply) {
        return;
    }
    const std::optional<QUrl> url = feedURL(m_settings, m_options.allowLoopbackHttp);
    if (!url) {
        // Here finished() is emitted before check() returns, so a receiver must be connected
        // before the call.
        finish(failure(Error::Case::invalidFeedAddress));
        return;
    }
    QNetworkRequest request(*url);
    // A redirect may move the feed but never from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    // This limits the time without any transferred bytes, not the whole transfer. Qt ends a
    // stalled one as a cancelled operation, which transferFailure() reports as timedOut.
    request.setTransferTimeout(static_cast<int>(m_options.timeout.count()));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Tavrin/") + m_current.toString());
    // Both are reset before the request starts: a flag left from the last check would keep
    // onReadyRead() from reading.
    m_body.clear();
    m_tooLarge = false;
    m_reply = m_network->get(request);
    // A declared length over the limit ends the check before the body is read; an answer that
    // declares none is caught in onReadyRead().
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxFeedBytes) {
            // Set before abort(), which can run onFinished() before it returns; that one reads the
            // flag and clears m_reply.
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateChecker::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
}

void UpdateChecker::onReadyRead() {
    if (!m_reply || m_tooLarge) {
        return;
    }
    // Reads at most one byte past the limit: enough to know the answer is too large.
    m_body.append(m_reply->read(kMaxFeedBytes + 1 - m_body.size()));
    // With 65,000 bytes held, the read above asks for at most 537 more, so m_body never grows past
    // 65,537 bytes.
    if (m_body.size() > kMaxFeedBytes) {
        m_tooLarge = true;
        m_reply->abort();
    }
}

void UpdateChecker::onFinished() {
    QNetworkReply* reply = m_reply;
    if (reply == nullptr) {
        return;
    }
    // Cleared before the result goes out, so isChecking() is already false for receivers of
    // finished() and they may start the next check.
    m_reply = nullptr;
    // Deleted later because this runs inside the reply's own signal.
    reply->deleteLater();
    // Tested before the reply's error: the abort for size also leaves a cancelled operation, which
    // would pass for a timeout.
    if (m_tooLarge) {
        finish(failure(Error::Case::feedTooLarge));
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer without a network error still fails unless its status is 200, for example 204.
    if (reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
        finish(failure(transferFailure(reply->error(), status.isValid() ? status.toInt() : 0,
                                       reply->errorString())));
        return;
    }
    onReadyRead();
    if (m_tooLarge) {
        finish(failure(Error::Case::feedTooLarge));
        return;
    }
    finish(evaluate(m_body, m_current));
}

void UpdateChecker::finish(Result result) {
    m_body.clear();
    // Without an openReleasePage function nothing is opened, but the result still carries the
    // page.
    if (result.kind == Result::Kind::newerVersion && m_options.openReleasePage) {
        m_options.openReleasePage(result.releasePage);
    }
    // Emitted last, after the body is cleared, so a check started by a receiver finds no work left
    // here that could disturb it.
    emit finished(result);
}
