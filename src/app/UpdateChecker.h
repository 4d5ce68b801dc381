#pragma once

#include <TavrinError.h>

#include <QByteArray>
#include <QLatin1StringView>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVersionNumber>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class SettingsBackend;

// "Nach Updates suchen …": asks a version feed whether a newer version exists and, when one
// does, opens its release page in the browser. Nothing is downloaded besides the feed, and
// nothing downloaded is ever run: installing stays with the user and the package manager.
//
// The feed is a small JSON object over HTTPS, {"version": "1.2.0", "url": "https://…"}, whose
// address is the setting "updateFeedURL" (kDefaultFeedURL when absent or empty). The answer is
// untrusted: at most kMaxFeedBytes are read, the version must be dotted numbers and the release
// page an https address; anything else is a malformed feed. Redirects may not leave HTTPS.
//
// One check at a time. Main thread only. The settings backend must outlive the checker.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView kFeedURLKey{"updateFeedURL"};
    static constexpr QLatin1StringView kDefaultFeedURL{"https://tavrin.app/version.json"};
    static constexpr qint64 kMaxFeedBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds kTimeout{20'000};

    class Error : public TavrinError {
    public:
        enum class Case {
            invalidFeedAddress,      // the setting holds no https address
            unreachable,             // host not found, connection refused, no network
            timedOut,                // no answer within the timeout
            secureConnectionFailed,  // the TLS handshake failed
            httpStatus,              // an answer other than 200 OK
            network,                 // any other failed transfer
            feedTooLarge,            // more than kMaxFeedBytes
            malformedFeed,           // not the expected JSON object
        };
        // `technicalDetail` is what the network layer said (in English, as Qt words it), or
        // the HTTP status; it is kept apart from the description, which is in the user's
        // language.
        explicit Error(Case errorCase, const QString& technicalDetail = QString(),
                       int httpStatus = 0);
        Case errorCase() const noexcept { return m_case; }
        const QString& technicalDetail() const noexcept { return m_technicalDetail; }

    private:
        Case m_case;
        QString m_technicalDetail;
    };

    struct Result {
        enum class Kind { newerVersion, upToDate, failed };
        Kind kind = Kind::failed;
        // The feed's version and release page; empty when the check failed.
        QVersionNumber latestVersion;
        QUrl releasePage;
        std::optional<Error> error;
    };

    struct Options {
        // Opens the release page of a newer version (the desktop's browser in the program).
        std::function<void(const QUrl&)> openReleasePage;
        // Tests only: lets a plain-HTTP feed on a loopback address through.
        bool allowLoopbackHttp = false;
        // How long the transfer may stall before the check gives up.
        std::chrono::milliseconds timeout = kTimeout;
    };

    // The running program's version ("0.1.0").
    static QVersionNumber currentVersion();

    UpdateChecker(SettingsBackend& settings, QVersionNumber current, Options options,
                  QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Starts a check and returns; finished() tells the result. Does nothing while a check
    // runs. An unusable feed address fails at once (still through finished()).
    void check();
    bool isChecking() const { return m_reply != nullptr; }

    // The feed address from the settings; none when it is not an https address (or, with
    // `allowLoopbackHttp`, an http address on a loopback host).
    static std::optional<QUrl> feedURL(const SettingsBackend& settings, bool allowLoopbackHttp);
    // The error of a transfer that ended with `error` and, when an answer came, its
    // `httpStatus` (0 when none came); `errorText` is Qt's wording of the error.
    static Error transferFailure(QNetworkReply::NetworkError error, int httpStatus,
                                 const QString& errorText);
    // Reads a feed body and compares its version with `current`; never throws.
    static Result evaluate(const QByteArray& body, const QVersionNumber& current);

signals:
    void finished(const UpdateChecker::Result& result);

private:
    void onReadyRead();
    void onFinished();
    void finish(Result result);

    SettingsBackend& m_settings;
    QVersionNumber m_current;
    Options m_options;
    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    bool m_tooLarge = false;
};

Q_DECLARE_METATYPE(UpdateChecker::Result)
