#pragma once

#include "LineSplitter.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the server-sent events of a streamed chat answer (status 2xx) and turns them into text
// pieces. Pure: fed the body in arbitrary byte chunks, as they arrive, it gives the same pieces
// however the body was cut.
//
// Only lines that begin with exactly "data:" count; the payload after it, trimmed of spaces and
// tabs, is "[DONE]" (the answer is complete, nothing after it is read) or a JSON object. In the
// Anthropic dialect `delta.text` is a piece; in the OpenAI-compatible dialect
// `choices[0].delta.content`. Every such text is a piece, an empty one included; payloads that
// are not JSON objects or lack the field are passed over. Bytes that are not UTF-8 inside a JSON
// text are read as U+FFFD each, as a browser reads them, so the piece keeps the rest of its
// text. An error event inside the answer
// (Anthropic {"type":"error","error":{…}}, OpenAI-compatible {"error":{…}}) ends it: nothing
// after it is read and errorMessage() holds the server's message, empty when the event has
// none.
//
// An answer counts as complete only when the service said so: "[DONE]", a message_stop event
// (Anthropic) or a finish reason (OpenAI-compatible). A body that ends before that was cut off.
//
// A line longer than `maxLineBytes` ends the reading: isOverflowed() tells it, nothing after it
// is read and the line is not kept.
class ServerSentEventParser {
public:
    enum class Dialect { anthropic, openAICompatible };

    explicit ServerSentEventParser(Dialect dialect,
                                   qsizetype maxLineBytes = LineSplitter::kDefaultMaxLineBytes)
        : m_dialect(dialect), m_lines(maxLineBytes) {}

    // The pieces found in `bytes`, in order. Nothing once ended.
    QStringList feed(QByteArrayView bytes);
    // The body ended: the pieces of its last line when it had no line break.
    QStringList finish();

    // "[DONE]" or an error event came: the rest of the body is not wanted.
    bool isEnded() const { return m_ended; }
    // A line grew past the limit; the answer is not read further.
    bool isOverflowed() const { return m_lines.isOverflowed(); }
    // The service marked the answer complete.
    bool isComplete() const { return m_complete; }
    // The message of the error event that ended the answer.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

private:
    void readLine(const QByteArray& line, QStringList& pieces);
    void readEvent(const QByteArray& payload, QStringList& pieces);

    Dialect m_dialect;
    LineSplitter m_lines;
    bool m_ended = false;
    bool m_complete = false;
    std::optional<QString> m_errorMessage;
};
