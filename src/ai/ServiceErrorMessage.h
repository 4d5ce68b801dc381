#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

// What of a cloud service's error answer may be put in front of the user: the message of a
// JSON error in the shapes services use ({"error":{"message":…}}, {"error":"…"},
// {"message":"…"}, {"detail":"…"}, each also as the first entry of a top-level array).
// Anything else — the HTML page of a proxy, plain text, an empty body, a body cut at its read
// limit — gives the empty text: such a body is never shown, the caller says what the status
// means instead.
class ServiceErrorMessage {
public:
    // Grapheme clusters of a shown message at most, "…" included.
    static constexpr qsizetype kMaxCharacters = 200;

    // The message of an error answer's body, as the service wrote it (not yet one line).
    // Invalid UTF-8 is decoded with replacement characters, so one bad byte keeps the rest.
    static QString fromBody(QByteArrayView body);

    // The message of an "error" value: the value itself when it is a text, else its "message".
    static QString fromErrorValue(const QJsonValue& error);

    // `text` as one line for a status line: every run of white space and control characters
    // becomes one space, format characters (such as direction overrides, which would turn the
    // rest of the line around) go, the ends are trimmed, and a longer text is cut to
    // kMaxCharacters characters ending in "…".
    static QString oneLine(const QString& text);
};
