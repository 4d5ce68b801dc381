// The event-stream reader of streamed chat answers: the same pieces however the body is cut,
// which lines count, and when an answer is complete, cut off or ended by an error event.

#include <LineSplitter.h>
#include <ServerSentEventParser.h>

#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << list.join(QLatin1Char('|')).toStdString();
}
QT_END_NAMESPACE

namespace {

using Dialect = ServerSentEventParser::Dialect;

struct Outcome {
    QStringList pieces;
    bool complete = false;
    std::optional<QString> error;
};

// Feeds `chunks` one after another, then ends the body.
Outcome read(Dialect dialect, const QList<QByteArray>& chunks) {
    ServerSentEventParser parser(dialect);
    Outcome outcome;
    for (const QByteArray& chunk : chunks) {
        outcome.pieces += parser.feed(chunk);
    }
    outcome.pieces += parser.finish();
    outcome.complete = parser.isComplete();
    outcome.error = parser.errorMessage();
    return outcome;
}

Outcome read(Dialect dialect, const QByteArray& body) {
    return read(dialect, QList<QByteArray>{body});
}

// What the Anthropic messages service sends, with a multi-byte text cut across events.
const QByteArray kAnthropicStream =
    "event: message_start\r\n"
    "data: {\"type\":\"message_start\",\"message\":{\"id\":\"msg_1\",\"content\":[]}}\r\n"
    "\r\n"
    "event: content_block_start\r\n"
    "data: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"text\","
    "\"text\":\"\"}}\r\n"
    "\r\n"
    ": ping\r\n"
    "event: content_block_delta\r\n"
    "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\","
    "\"text\":\"Grüezi \"}}\r\n"
    "\r\n"
    "event: content_block_delta\r\n"
    "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\","
    "\"text\":\"mitenand 👋🏽\"}}\r\n"
    "\r\n"
    "event: content_block_stop\r\n"
    "data: {\"type\":\"content_block_stop\",\"index\":0}\r\n"
    "\r\n"
    "event: message_delta\r\n"
    "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\r\n"
    "\r\n"
    "event: message_stop\r\n"
    "data: {\"type\":\"message_stop\"}\r\n"
    "\r\n";

const QByteArray kOpenAIStream =
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\","
    "\"content\":\"\"},\"finish_reason\":null}]}\n\n"
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Ça \"},"
    "\"finish_reason\":null}]}\n\n"
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"va 🇨🇭\"},"
    "\"finish_reason\":null}]}\n\n"
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
    "data: [DONE]\n\n";

const QStringList kAnthropicPieces{QStringLiteral("Grüezi "), QStringLiteral("mitenand 👋🏽")};
const QStringList kOpenAIPieces{QString(), QStringLiteral("Ça "), QStringLiteral("va 🇨🇭")};

TEST(ServerSentEventParserTest, SplitAtEveryByteOffsetGivesTheSamePieces) {
    const struct {
        Dialect dialect;
        QByteArray body;
        QStringList pieces;
    } streams[] = {
        {Dialect::anthropic, kAnthropicStream, kAnthropicPieces},
        {Dialect::openAICompatible, kOpenAIStream, kOpenAIPieces},
    };
    for (const auto& stream : streams) {
        for (qsizetype cut = 0; cut <= stream.body.size(); ++cut) {
            SCOPED_TRACE(cut);
            const Outcome outcome =
                read(stream.dialect, {stream.body.left(cut), stream.body.mid(cut)});
            ASSERT_EQ(outcome.pieces, stream.pieces);
            EXPECT_TRUE(outcome.complete);
            EXPECT_FALSE(outcome.error);
        }
        QList<QByteArray> bytes;
        for (const char byte : stream.body) {
            bytes.append(QByteArray(1, byte));
        }
        EXPECT_EQ(read(stream.dialect, bytes).pieces, stream.pieces) << "one byte at a time";
    }
}

TEST(ServerSentEventParserTest, DoneEndsTheAnswerWhateverItsSpacing) {
    const QByteArray after = "data: {\"choices\":[{\"delta\":{\"content\":\"zu spät\"}}]}\n";
    for (const QByteArray done :
         {"data:[DONE]", "data: [DONE]", "data: [DONE]   ", "data:\t[DONE]\t", "data:  [DONE]\r"}) {
        SCOPED_TRACE(done.toStdString());
        const QByteArray body =
            "data: {\"choices\":[{\"delta\":{\"content\":\"A\"}}]}\n" + done + "\n" + after;
        const Outcome outcome = read(Dialect::openAICompatible, body);
        EXPECT_EQ(outcome.pieces, QStringList{QStringLiteral("A")});
        EXPECT_TRUE(outcome.complete);
        const Outcome anthropic =
            read(Dialect::anthropic, "data: {\"delta\":{\"text\":\"B\"}}\n" + done);
        EXPECT_EQ(anthropic.pieces, QStringList{QStringLiteral("B")}) << "last line unended";
        EXPECT_TRUE(anthropic.complete);
    }
}

TEST(ServerSentEventParserTest, OnlyLinesBeginningWithDataColonCount) {
    const QByteArray event = "{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}";
    const struct {
        QByteArray line;
        bool counts;
    } rows[] = {
        {"data:" + event, true},
        {"data: " + event, true},
        {"data:\t " + event + " \t", true},
        {"Data: " + event, false},
        {"DATA: " + event, false},
        {" data: " + event, false},
        {"\tdata: " + event, false},
        {"event: " + event, false},
        {": " + event, false},
        {event, false},
        {"data " + event, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        EXPECT_EQ(read(Dialect::openAICompatible, row.line + "\n").pieces.size(),
                  row.counts ? 1 : 0);
    }
}

TEST(ServerSentEventParserTest, WhatEachEventGives) {
    const struct {
        Dialect dialect;
        const char* payload;
        std::optional<QString> piece;  // none: nothing
    } rows[] = {
        {Dialect::openAICompatible, R"({"choices":[{"delta":{"content":"Hallo"}}]})", u"Hallo"_qs},
        {Dialect::openAICompatible, R"({"choices":[{"delta":{"content":""}}]})", u""_qs},
        {Dialect::openAICompatible, R"({"choices":[{"delta":{"content":null}}]})", {}},
        {Dialect::openAICompatible, R"({"choices":[{"delta":{}}]})", {}},
        {Dialect::openAICompatible, R"({"choices":[]})", {}},
        {Dialect::openAICompatible, R"({"choices":["x"]})", {}},
        {Dialect::openAICompatible, R"({"choices":[{"delta":{"content":7}}]})", {}},
        {Dialect::openAICompatible, R"({"choices":{"delta":{"content":"x"}}})", {}},
        {Dialect::openAICompatible, R"({"delta":{"text":"x"}})", {}},
        {Dialect::openAICompatible, R"(["x"])", {}},
        {Dialect::openAICompatible, R"("x")", {}},
        {Dialect::openAICompatible, R"({"choices":[{"delta":{"content":"x"})", {}},
        {Dialect::openAICompatible, "kein JSON", {}},
        {Dialect::anthropic, R"({"type":"content_block_delta","delta":{"text":"Hi"}})", u"Hi"_qs},
        {Dialect::anthropic, R"({"type":"whatever","delta":{"text":""}})", u""_qs},
        {Dialect::anthropic, R"({"delta":{"text":null}})", {}},
        {Dialect::anthropic, R"({"delta":{"stop_reason":"end_turn"}})", {}},
        {Dialect::anthropic, R"({"delta":"text"})", {}},
        {Dialect::anthropic, R"({"choices":[{"delta":{"content":"x"}}]})", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.payload);
        const Outcome outcome = read(row.dialect, QByteArray("data: ") + row.payload + "\n");
        if (row.piece) {
            EXPECT_EQ(outcome.pieces, QStringList{*row.piece});
        } else {
            EXPECT_TRUE(outcome.pieces.isEmpty()) << outcome.pieces.join('|').toStdString();
        }
        EXPECT_FALSE(outcome.error);
    }
}

TEST(ServerSentEventParserTest, ErrorEventsEndTheAnswerWithTheServersMessage) {
    const struct {
        Dialect dialect;
        const char* event;
        const char* message;
    } rows[] = {
        {Dialect::anthropic,
         R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
         "Overloaded"},
        {Dialect::anthropic, R"({"type":"error","error":{"type":"api_error"}})", "api_error"},
        {Dialect::openAICompatible,
         R"({"error":{"message":"Rate limit reached","type":"requests","code":"rate_limit"}})",
         "Rate limit reached"},
        {Dialect::openAICompatible, R"({"error":"Modell nicht geladen"})", "Modell nicht geladen"},
        {Dialect::openAICompatible, R"({"error":{"code":500}})", R"({"code":500})"},
    };
    const QByteArray before =
        "data: {\"choices\":[{\"delta\":{\"content\":\"Teil\"}}],"
        "\"delta\":{\"text\":\"Teil\"}}\n";
    const QByteArray after =
        "data: {\"choices\":[{\"delta\":{\"content\":\"mehr\"}}],"
        "\"delta\":{\"text\":\"mehr\"}}\ndata: [DONE]\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.event);
        const Outcome outcome =
            read(row.dialect, before + "event: error\ndata: " + row.event + "\n\n" + after);
        EXPECT_EQ(outcome.pieces, QStringList{QStringLiteral("Teil")});
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(*outcome.error, QString::fromUtf8(row.message));
        EXPECT_FALSE(outcome.complete);
    }
    EXPECT_FALSE(read(Dialect::openAICompatible, "data: {\"error\":null,\"choices\":[]}\n").error)
        << "a null error field is no error";
}

TEST(ServerSentEventParserTest, AnAnswerWithoutItsEndMarkIsNotComplete) {
    const struct {
        Dialect dialect;
        QByteArray body;
        bool complete;
    } rows[] = {
        {Dialect::anthropic, kAnthropicStream, true},
        {Dialect::anthropic, kAnthropicStream.left(kAnthropicStream.indexOf("event: message_stop")),
         false},
        {Dialect::anthropic, "data: {\"type\":\"message_stop\"}", true},
        {Dialect::openAICompatible, kOpenAIStream, true},
        {Dialect::openAICompatible, kOpenAIStream.left(kOpenAIStream.indexOf("data: [DONE]")),
         true},  // the finish reason came
        {Dialect::openAICompatible,
         kOpenAIStream.left(kOpenAIStream.indexOf("\"finish_reason\":\"stop")), false},
        {Dialect::openAICompatible, "data: [DON", false},
        {Dialect::openAICompatible, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body.right(40).toStdString());
        EXPECT_EQ(read(row.dialect, row.body).complete, row.complete);
    }
}

TEST(LineSplitterTest, LinesEndAtLineFeedAndLoseTheCarriageReturnBeforeIt) {
    LineSplitter splitter;
    QList<QByteArray> lines = splitter.feed("eins\r\nzw");
    lines += splitter.feed("ei\n\ndrei\r");
    lines += splitter.feed("\nvier\rfünf");
    lines += splitter.finish();
    EXPECT_EQ(lines, (QList<QByteArray>{"eins", "zwei", "", "drei", "vier\rfünf"}));
    EXPECT_TRUE(splitter.finish().isEmpty());
}

}  // namespace
