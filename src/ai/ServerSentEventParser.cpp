/*
 * Turns a streamed answer body into text pieces: the line splitter cuts the chunks into lines,
 * readLine() picks out the data payloads and readEvent() reads each as a JSON event of the chosen
 * dialect. Found texts go into the list that feed() or finish() passes down, while the end,
 * completeness and error message stay in members between calls. finish() belongs after the last
 * chunk, to read what the splitter still holds.
 */
#include "ServerSentEventParser.h"

#include "ServiceErrorMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// Narrower than QByteArray::trimmed(), which would also take line breaks and other white space.
QByteArray trimmingSpacesAndTabs(QByteArray bytes) {
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && (bytes[start] == ' ' || bytes[start] == '\t')) {
        ++start;
    }
    while (end > start && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) {
        --end;
    }
    return bytes.mid(start, end - start);
}

}  // namespace

QStringList ServerSentEventParser::feed(QByteArrayView bytes) {
    QStringList pieces;
    if (m_ended) {
        return pieces;
    }
    for (const QByteArray& line : m_lines.feed(bytes)) {
        readLine(line, pieces);
        // One chunk may carry lines beyond the end; they are dropped just as they would be in a
        // later chunk.
        if (m_ended) {
            break;
        }
    }
    return pieces;
}

QStringList ServerSentEventParser::finish() {
    QStringList pieces;
    if (m_ended) {
        return pieces;
    }
    for (const QByteArray& line : m_lines.finish()) {
        readLine(line, pieces);
    }
    return pieces;
}

void ServerSentEventParser::readLine(const QByteArray& line, QStringList& pieces) {
    if (!line.startsWith("data:")) {
        return;
    }
    // 5 is the length of "data:", so "data: [DONE]" and "data:[DONE]" both give "[DONE]".
    const QByteArray payload = trimmingSpacesAndTabs(line.mid(5));
    if (payload == "[DONE]") {
        m_ended = true;
        m_complete = true;
        return;
    }
    readEvent(payload, pieces);
}

void ServerSentEventParser::readEvent(const QByteArray& payload, QStringList& pieces) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error == QJsonParseError::IllegalUTF8String) {
        // Decoding replaces each bad sequence by U+FFFD; outside a JSON text such a byte stays
        // a syntax error, so only strings are mended.
        document = QJsonDocument::fromJson(QString::fromUtf8(payload).toUtf8());
    }
    // A failed parse leaves a null document, which is no object either, so broken JSON ends here
    // too.
    if (!document.isObject()) {
        return;
    }
    const QJsonObject event = document.object();
    if (m_dialect == Dialect::anthropic) {
        const QString type = event.value(QLatin1String("type")).toString();
        if (type == QLatin1String("error")) {
            m_errorMessage = ServiceErrorMessage::fromErrorValue(event.value(QLatin1String("error")));
            m_ended = true;
            return;
        }
        // Marks completeness without ending the reading, so an error event after it is still
        // noticed.
        if (type == QLatin1String("message_stop")) {
            m_complete = true;
        }
        const QJsonValue text =
            event.value(QLatin1String("delta")).toObject().value(QLatin1String("text"));
        if (event.value(QLatin1String("delta")).isObject() && text.isString()) {
            pieces.append(text.toString());
        }
        return;
    }
    // A null "error" counts as none, so an event with "error":null beside its choices still gives
    // its text.
    if (event.contains(QLatin1String("error")) && !event.value(QLatin1String("error")).isNull()) {
        m_errorMessage = ServiceErrorMessage::fromErrorValue(event.value(QLatin1String("error")));
        m_ended = true;
        return;
    }
    const QJsonValue choices = event.value(QLatin1String("choices"));
    // The emptiness test has to come before first(), which needs an entry.
    if (!choices.isArray() || choices.toArray().isEmpty() ||
        !choices.toArray().first().isObject()) {
        return;
    }
    const QJsonObject choice = choices.toArray().first().toObject();
    const QJsonValue delta = choice.value(QLatin1String("delta"));
    if (delta.isObject() && delta.toObject().value(QLatin1String("content")).isString()) {
        pieces.append(delta.toObject().value(QLatin1String("content")).toString());
    }
    // Looked at after the content, so an event with both gives its text and marks the answer
    // complete. A null reason is no string and leaves the flag alone.
    if (choice.value(QLatin1String("finish_reason")).isString()) {
        m_complete = true;
    }
}
