/*
 * Turns a JSON object into one request line, sends it through the shared socket code and parses
 * the line that comes back. The socket path is made in a similar way: the identifier is checked,
 * the location is converted to standard strings, and InstanceSocketPath builds the folder.
 * Failures thrown by either standard-library piece are caught here and thrown again as
 * InstanceChannel::Error, whose message joins a localized text with an optional detail. Nothing is
 * kept between calls.
 */
#include "InstanceChannel.h"

#include <AppLanguage.h>
#include <BundleInfo.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include "InstanceLineExchange.h"
#include "InstanceSocketPath.h"

#include <cerrno>
#include <cstring>

// The client side of the channel over the shared standard-library pieces (InstanceSocketPath,
// InstanceLineExchange): no network library.

namespace {

QString errorText(InstanceChannel::Error::Case errorCase) {
    using Case = InstanceChannel::Error::Case;
    switch (errorCase) {
    case Case::noSafeFolder:
        return localized(
            QStringLiteral("Für die Verbindung zu Tavrin gibt es keinen sicheren Ordner."));
    case Case::cannotListen:
        return localized(QStringLiteral("Tavrin kann keine Verbindung für Aufrufe öffnen."));
    case Case::notRunning:
        return localized(QStringLiteral("Tavrin läuft nicht."));
    case Case::noAnswer:
        return localized(QStringLiteral("Tavrin antwortet nicht."));
    case Case::requestTooLarge:
        return localized(QStringLiteral("Die Anfrage ist zu groß."));
    case Case::badAnswer:
        return localized(QStringLiteral("Tavrin hat ungültig geantwortet."));
    case Case::busy:
        return localized(
            QStringLiteral("Tavrin ist gerade ausgelastet. Bitte gleich noch einmal versuchen."));
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn about a case added without a text.
    return {};
}

QString describe(InstanceChannel::Error::Case errorCase, const QString& detail) {
    const QString text = errorText(errorCase);
    return detail.isEmpty() ? text : text + QLatin1Char(' ') + detail;
}

}  // namespace

QString InstanceChannel::Error::text(Case errorCase) {
    return errorText(errorCase);
}

QByteArray InstanceChannel::lineOf(const QJsonObject& object) {
    // Compact JSON holds no raw line feed, so the one appended here is the only one in the line
    // and marks its end for the reader.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

InstanceChannel::Error::Error(Case errorCase, const QString& detail)
    : TavrinError(describe(errorCase, detail)), m_case(errorCase) {}

QString InstanceChannel::socketPath() {
    Location location;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // qgetenv() gives an empty array for an unset variable and for an empty one, so both leave
    // runtimeDirectory without a value and lead to the temporary folder.
    if (!runtime.isEmpty()) {
        location.runtimeDirectory = QFile::decodeName(runtime);
    }
    location.uid = ::getuid();
    location.bundleIdentifier = BundleInfo::bundleIdentifier();
    return socketPath(location);
}

QString InstanceChannel::socketPath(const Location& location) {
    // The identifier becomes part of a folder name, so it is checked before a path is built from
    // it.
    if (!BundleInfo::isValidBundleIdentifier(location.bundleIdentifier)) {
        throw Error(Error::Case::noSafeFolder, location.bundleIdentifier);
    }
    InstanceSocketPath::Location native;
    if (location.runtimeDirectory) {
        native.runtimeDirectory = QFile::encodeName(*location.runtimeDirectory).toStdString();
    }
    native.temporaryDirectory = QFile::encodeName(location.temporaryDirectory).toStdString();
    native.uid = location.uid;
    native.bundleIdentifier = location.bundleIdentifier.toStdString();
    try {
        return QFile::decodeName(QByteArray::fromStdString(InstanceSocketPath::socketPath(native)));
    } catch (const InstanceSocketPath::NoSafeFolder& failure) {
        throw Error(Error::Case::noSafeFolder, QString::fromLocal8Bit(failure.what()));
    }
}

QJsonObject InstanceChannel::request(const QString& path, const QJsonObject& request,
                                     std::chrono::milliseconds timeout) {
    const QByteArray line = lineOf(request);
    // The limit leaves out the line feed: a line of 33554433 bytes including it still passes, and
    // one byte more throws before a connection is made.
    if (line.size() - 1 > kMaxRequestBytes) {
        throw Error(Error::Case::requestTooLarge);
    }
    QByteArray answer;
    try {
        answer = QByteArray::fromStdString(InstanceLineExchange::exchange(
            QFile::encodeName(path).toStdString(), line.toStdString(), timeout,
            static_cast<std::size_t>(kMaxAnswerBytes)));
    } catch (const InstanceLineExchange::Failure& failure) {
        using Case = InstanceLineExchange::Failure::Case;
        switch (failure.failureCase) {
        case Case::notRunning:
            throw Error(Error::Case::notRunning);
        case Case::noAnswer:
            throw Error(Error::Case::noAnswer);
        case Case::badAnswer:
            throw Error(Error::Case::badAnswer);
        }
        throw Error(Error::Case::badAnswer);
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    // A valid JSON array is refused as well. An object with "ok": false is returned like any
    // other, so the caller has to look at that field.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw Error(Error::Case::badAnswer);
    }
    return document.object();
}

QJsonObject InstanceChannel::okAnswer() {
    // The keys here and in errorAnswer() are written out and must stay equal to kOk and kError in
    // InstanceProtocol.h.
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject InstanceChannel::errorAnswer(const QString& description) {
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), description}};
}
