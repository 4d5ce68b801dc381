#pragma once

#include <TavrinError.h>

#include <QString>
#include <QtGlobal>

// The error of every language-model request. Its description is the user-facing text, looked up
// in the interface language when the error is made.
class AIError : public TavrinError {
public:
    enum class Kind {
        providerUnavailable,
        httpError,
        noModelSelected,
        missingAPIKey,
        cancelled,
        // A failure the platform reported (no connection, time-out, a framework's error); the
        // description is the text the producer hands in, already in the user's words.
        platformFailure,
    };

    // The text itself, unchanged.
    static AIError providerUnavailable(const QString& text);
    // "API-Fehler <status>: <message>", the number formatted for the interface language. The
    // message is the service's own, already fit to be shown (one line, bounded, no key); without
    // one, what the status means takes its place. An error event inside an accepted (2xx) answer
    // reads "Fehler des Dienstes: <message>", without the status.
    static AIError httpError(qint64 statusCode, const QString& message);
    static AIError noModelSelected();
    static AIError missingAPIKey();
    static AIError cancelled();
    static AIError platformFailure(const QString& text);

    Kind kind() const noexcept { return m_kind; }
    // httpError only; 0 otherwise.
    qint64 statusCode() const noexcept { return m_statusCode; }
    // The payload text: the reason of providerUnavailable and platformFailure, the server's
    // message of httpError (empty when the answer held none); empty for the other kinds.
    const QString& message() const noexcept { return m_message; }

private:
    AIError(Kind kind, QString description, qint64 statusCode, QString message);

    Kind m_kind;
    qint64 m_statusCode = 0;
    QString m_message;
};
