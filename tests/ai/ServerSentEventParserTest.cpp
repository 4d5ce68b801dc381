// The event-stream reader of streamed chat answers: the same pieces however the body is cut,
// which lines count, and when an answer is complete, cut off or ended by an error event.

#include <LineSplitter.h>
#include <ServerSentEventParser.h>

#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

// googletest finds `PrintTo` by argument-dependent lookup, so the overloads must stand in the
// namespace of the Qt types, which a Qt built with its own namespace changes. Without them a
// failed comparison would not show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
// The bar makes the borders between pieces visible: an empty piece followed by "Ça " prints as
// "|Ça ", while a single joined text would have no bar.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << list.join(QLatin1Char('|')).toStdString();
}
QT_END_NAMESPACE

namespace {

using Dialect = ServerSentEventParser::Dialect;

// Holds all a test can ask once a body has ended. `error` has three readings: none means no error
// event, an empty string means an error event without a message, and other text is the message
// itself.
struct Outcome {
    QStringList pieces;
    bool complete = false;
    std::optional<QString> error;
};

// Feeds `chunks` one after another, then ends the body.
Outcome read(Dialect dialect, const QList<QByteArray>& chunks) {
    // A new parser for each call, since completion, an error or half a line from one body would
    // otherwise carry over into the next.
    ServerSentEventParser parser(dialect);
    Outcome outcome;
    for (const QByteArray& chunk : chunks) {
        outcome.pieces += parser.feed(chunk);
    }
    // Ending the body hands out a last line that had no line feed. The state is read only
    // afterwards, because that very line may hold the end mark, as in a body that is just a
    // message_stop event without a line end.
    outcome.pieces += parser.finish();
    outcome.complete = parser.isComplete();
    outcome.error = parser.errorMessage();
    return outcome;
}

// The list type is spelled out to reach the overload above; passing `body` on as it is would call
// this function again without end.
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

// Unlike the stream above it uses bare line feeds, opens with an empty content and has two end
// signs: the finish reason "stop" and the [DONE] line.
const QByteArray kOpenAIStream =
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\","
    "\"content\":\"\"},\"finish_reason\":null}]}\n\n"
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Ça \"},"
    "\"finish_reason\":null}]}\n\n"
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"va 🇨🇭\"},"
    "\"finish_reason\":null}]}\n\n"
    "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"
    "data: [DONE]\n\n";

// The empty "text" of content_block_start gives no piece, because it sits under "content_block"
// and not under "delta".
const QStringList kAnthropicPieces{QStringLiteral("Grüezi "), QStringLiteral("mitenand 👋🏽")};
// Five data lines give three pieces: the role event carries an empty content, which counts, while
// the empty delta and [DONE] give nothing.
const QStringList kOpenAIPieces{QString(), QStringLiteral("Ça "), QStringLiteral("va 🇨🇭")};

// Network reads may break a body anywhere: inside "data:", between CR and LF, or inside a
// character. Each of these breaks comes up here, because the cut moves through the whole body.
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
        // Both ends are included on purpose: cut 0 feeds an empty chunk first and a cut at the
        // full size feeds one last, and neither may add a piece or end the reading.
        for (qsizetype cut = 0; cut <= stream.body.size(); ++cut) {
            SCOPED_TRACE(cut);
            const Outcome outcome =
                read(stream.dialect, {stream.body.left(cut), stream.body.mid(cut)});
            // An assertion that stops, so one broken offset is reported and not hundreds of later
            // ones.
            ASSERT_EQ(outcome.pieces, stream.pieces);
            EXPECT_TRUE(outcome.complete);
            EXPECT_FALSE(outcome.error);
        }
        QList<QByteArray> bytes;
        // The hardest cut: no multi-byte character ever arrives whole, so "ü" comes in two feeds
        // and each flag or hand emoji in eight. Decoding chunk by chunk would spoil them; bytes
        // must be gathered into a line first.
        for (const char byte : stream.body) {
            bytes.append(QByteArray(1, byte));
        }
        EXPECT_EQ(read(stream.dialect, bytes).pieces, stream.pieces) << "one byte at a time";
    }
}

TEST(ServerSentEventParserTest, DoneEndsTheAnswerWhateverItsSpacing) {
    // A valid event behind the end mark. If reading went on after [DONE], "zu spät" would turn up
    // as a second piece.
    const QByteArray after = "data: {\"choices\":[{\"delta\":{\"content\":\"zu spät\"}}]}\n";
    for (const QByteArray done :
         {"data:[DONE]", "data: [DONE]", "data: [DONE]   ", "data:\t[DONE]\t", "data:  [DONE]\r"}) {
        SCOPED_TRACE(done.toStdString());
        const QByteArray body =
            "data: {\"choices\":[{\"delta\":{\"content\":\"A\"}}]}\n" + done + "\n" + after;
        const Outcome outcome = read(Dialect::openAICompatible, body);
        EXPECT_EQ(outcome.pieces, QStringList{QStringLiteral("A")});
        EXPECT_TRUE(outcome.complete);
        // The same mark must end the Anthropic dialect too. The body has no message_stop, so
        // completion can come only from [DONE], and as no line feed follows, only from `finish()`.
        const Outcome anthropic =
            read(Dialect::anthropic, "data: {\"delta\":{\"text\":\"B\"}}\n" + done);
        EXPECT_EQ(anthropic.pieces, QStringList{QStringLiteral("B")}) << "last line unended";
        EXPECT_TRUE(anthropic.complete);
    }
}

TEST(ServerSentEventParserTest, OnlyLinesBeginningWithDataColonCount) {
    // On its own this payload gives exactly one piece, so the count of pieces tells whether the
    // line was read at all.
    const QByteArray event = "{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}";
    // The prefix must stand at the very start of the line, in lower case and with its colon.
    // Blanks or tabs after the colon and at the end of the line don't matter, but one before
    // "data:" rules the line out.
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
    // A piece needs a string at the place its dialect uses: "content" in the delta of a choice, or
    // "text" in a top-level delta. Null, a number, a wrong container or broken JSON gives nothing,
    // and so does the other dialect's form. The Anthropic "type" does not matter here: "whatever"
    // still gives its text.
    const struct {
        Dialect dialect;
        const char* payload;
        // Optional, so that an empty piece and no piece stay two different results.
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
        // Starts from a QByteArray because two plain C strings can't be joined with a plus sign.
        const Outcome outcome = read(row.dialect, QByteArray("data: ") + row.payload + "\n");
        if (row.piece) {
            EXPECT_EQ(outcome.pieces, QStringList{*row.piece});
        } else {
            EXPECT_TRUE(outcome.pieces.isEmpty()) << outcome.pieces.join('|').toStdString();
        }
        // An event that can't be used is passed over; only an error event may set the error.
        EXPECT_FALSE(outcome.error);
    }
}

TEST(ServerSentEventParserTest, ErrorEventsEndTheAnswerWithTheServersMessage) {
    const struct {
        Dialect dialect;
        const char* event;
        // Empty where the server sent no usable message. The answer must still end with an error
        // then, so the text alone can't serve as the sign of one.
        const char* message;
    } rows[] = {
        {Dialect::anthropic,
         R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
         "Overloaded"},
        {Dialect::anthropic, R"({"type":"error","error":{"type":"api_error"}})", ""},
        {Dialect::openAICompatible,
         R"({"error":{"message":"Rate limit reached","type":"requests","code":"rate_limit"}})",
         "Rate limit reached"},
        {Dialect::openAICompatible, R"({"error":"Modell nicht geladen"})", "Modell nicht geladen"},
        {Dialect::openAICompatible, R"({"error":{"code":500}})", ""},
    };
    // One line carries both forms at once. Each dialect picks its own field, so either gives
    // "Teil" exactly once and the rows can share it.
    const QByteArray before =
        "data: {\"choices\":[{\"delta\":{\"content\":\"Teil\"}}],"
        "\"delta\":{\"text\":\"Teil\"}}\n";
    // More text and an end mark after the error: neither may add a piece or turn the failed answer
    // into a complete one.
    const QByteArray after =
        "data: {\"choices\":[{\"delta\":{\"content\":\"mehr\"}}],"
        "\"delta\":{\"text\":\"mehr\"}}\ndata: [DONE]\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.event);
        const Outcome outcome =
            read(row.dialect, before + "event: error\ndata: " + row.event + "\n\n" + after);
        EXPECT_EQ(outcome.pieces, QStringList{QStringLiteral("Teil")});
        // Must stop the test when there is no error, since the next check reads the optional's
        // value.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(*outcome.error, QString::fromUtf8(row.message));
        EXPECT_FALSE(outcome.complete);
    }
    // Some services may send the field with null in every event, so its presence alone must not
    // end the answer.
    EXPECT_FALSE(read(Dialect::openAICompatible, "data: {\"error\":null,\"choices\":[]}\n").error)
        << "a null error field is no error";
}

TEST(ServerSentEventParserTest, AnAnswerWithoutItsEndMarkIsNotComplete) {
    // An Anthropic answer cut before message_stop stays incomplete although its stop reason
    // "end_turn" has come, whereas an OpenAI-style one is complete with its finish reason, even
    // without [DONE]. Searching for the quoted "stop" skips the earlier null reasons and cuts the
    // last event in the middle, which leaves broken JSON and no end.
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
        // The trace shows the tail, because bodies cut from the same stream differ only there.
        SCOPED_TRACE(row.body.right(40).toStdString());
        EXPECT_EQ(read(row.dialect, row.body).complete, row.complete);
    }
}

TEST(ServerSentEventParserTest, BytesThatAreNotUtf8BecomeReplacementCharactersAndTheTextStays) {
    // U+FFFD, the character Unicode sets aside for input that can't be decoded.
    const QString bad = QString(QChar(0xFFFD));
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x80ezi" would read the "e" as part of the number. In "f\xC3r \xC3" each broken
    // sequence costs one replacement character, and neither the "r" nor the closing quote may be
    // swallowed with it.
    const struct {
        const char* name;
        Dialect dialect;
        QByteArray event;
        QStringList pieces;
    } rows[] = {
        {"OpenAI-compatible, a lone continuation byte", Dialect::openAICompatible,
         "{\"choices\":[{\"delta\":{\"content\":\"Gr\x80" "ezi\"}}]}",
         {u"Gr"_qs + bad + u"ezi"_qs}},
        {"OpenAI-compatible, a sequence cut short", Dialect::openAICompatible,
         "{\"choices\":[{\"delta\":{\"content\":\"f\xC3r \xC3\"}}]}",
         {u"f"_qs + bad + u"r "_qs + bad}},
        {"Anthropic, a byte never used in UTF-8", Dialect::anthropic,
         "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\","
         "\"text\":\"Stra\xFF" "e\"}}",
         {u"Stra"_qs + bad + u"e"_qs}},
        {"Anthropic, Latin-1 instead of UTF-8", Dialect::anthropic,
         "{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"M\xFC" "hle\"}}",
         {u"M"_qs + bad + u"hle"_qs}},
        // A bad byte outside a text leaves no JSON: passed over as before.
        {"OpenAI-compatible, outside a text", Dialect::openAICompatible,
         "{\"choices\":[{\"delta\":{\"content\":\"x\"}}]\xFF}", {}},
        {"not JSON at all", Dialect::anthropic, "Stra\xFF" "e", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome =
            read(row.dialect, "data: " + row.event + "\n\ndata: [DONE]\n\n");
        EXPECT_EQ(outcome.pieces, row.pieces);
        EXPECT_FALSE(outcome.error);
    }
}

TEST(ServerSentEventParserTest, ALineLongerThanTheLimitEndsTheReading) {
    // A limit of 64 bytes lets the 48-byte event through but not the 106-byte line after it.
    ServerSentEventParser parser(Dialect::openAICompatible, 64);
    const QByteArray event = "data: {\"choices\":[{\"delta\":{\"content\":\"kurz\"}}]}\n";
    // Both lines come in one feed, so the piece of the first must be returned by the same call
    // that meets the overflow.
    QStringList pieces = parser.feed(event + "data: " + QByteArray(100, 'x'));
    EXPECT_TRUE(parser.isOverflowed());
    // This event would be valid by itself, yet it must give nothing: after an overflow the parser
    // does not pick up again at the next line.
    pieces += parser.feed(event);
    pieces += parser.finish();
    EXPECT_EQ(pieces, QStringList{u"kurz"_qs}) << "what came before the long line stays";
}

// The limit keeps a body without line feeds from filling memory. Eight bytes still pass and the
// ninth overflows, whether it comes in the same chunk or later: "12345" is held, then "6789" makes
// nine. Lines finished earlier stay, but later ones such as "cd" are dropped.
TEST(LineSplitterTest, ALineIsHeldOnlyUpToItsLimit) {
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
        bool overflowed;
    } rows[] = {
        {"at the limit", {"12345678\n"}, {"12345678"}, false},
        {"at the limit with CR LF", {"1234", "567\r", "\n"}, {"1234567"}, false},
        {"past it in one piece", {"ab\n123456789\ncd\n"}, {"ab"}, true},
        {"past it across pieces", {"ab\n12345", "6789"}, {"ab"}, true},
        {"past it without an end", {"1234", "56789"}, {}, true},
        {"nothing after the overflow", {"123456789", "\nab\n"}, {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LineSplitter splitter(8);
        QList<QByteArray> lines;
        for (const QByteArray& chunk : row.chunks) {
            lines += splitter.feed(chunk);
        }
        // After an overflow this must not hand out the held start of the long line as if it were a
        // whole one.
        lines += splitter.finish();
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(splitter.isOverflowed(), row.overflowed);
    }
}

TEST(LineSplitterTest, LinesEndAtLineFeedAndLoseTheCarriageReturnBeforeIt) {
    LineSplitter splitter;
    // Gives "eins" and holds "zw" until the next chunk completes it to "zwei".
    QList<QByteArray> lines = splitter.feed("eins\r\nzw");
    lines += splitter.feed("ei\n\ndrei\r");
    // The CR held from the last chunk meets its line feed only here and must still go. The one
    // inside "vier\rfünf" has no line feed after it, so it neither ends the line nor is removed.
    lines += splitter.feed("\nvier\rfünf");
    lines += splitter.finish();
    // The extra parentheses keep the macro from taking the commas in the braces as separate
    // arguments.
    EXPECT_EQ(lines, (QList<QByteArray>{"eins", "zwei", "", "drei", "vier\rfünf"}));
    // The unended last line is handed out once; a second finish finds nothing left.
    EXPECT_TRUE(splitter.finish().isEmpty());
}

}  // namespace
