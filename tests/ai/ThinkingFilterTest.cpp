/*
 * Pins how ThinkingFilter removes think blocks from a model's answer, both from a complete text
 * with stripThinking() and from a stream of chunks with append() and finish(). The first table
 * gives literal inputs with their visible text. The second streams chunks through deltas(), joins
 * the pieces and takes stripThinking() of the joined chunks as the reference, so the two forms
 * have to agree. Three single tests also fix the exact point at which each piece is let out.
 */
#include <ThinkingFilter.h>

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The name becomes part of the generated test name, so it has to be unique in its table and use
// letters, digits or underscores only. Both texts are read as UTF-8.
struct StripCase {
    const char* name;
    const char* text;
    const char* visible;
};

class StripThinkingTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripThinkingTest, LeavesTheVisibleAnswer) {
    const StripCase& c = GetParam();
    EXPECT_EQ(ThinkingFilter::stripThinking(QString::fromUtf8(c.text)), QString::fromUtf8(c.visible));
}

// Leading feeds go only when there are at least two of them: four are all dropped, while a single
// one stays, as do leading spaces. With nested tags the first closing tag ends the block, so the
// later one is ordinary text and remains visible.
INSTANTIATE_TEST_SUITE_P(
    Table, StripThinkingTest,
    ::testing::Values(
        StripCase{"plain", "Hallo Welt", "Hallo Welt"},
        StripCase{"empty", "", ""},
        StripCase{"closedBlockThenTwoFeeds", "<think>abwägen</think>\n\nDie Antwort.",
                  "Die Antwort."},
        StripCase{"emptyBlockOfANonThinkingAnswer", "<think>\n\n</think>\n\nJa.", "Ja."},
        StripCase{"everyLeadingFeedAfterTwo", "<think>x</think>\n\n\n\nJa.", "Ja."},
        StripCase{"singleLeadingFeedKept", "<think>x</think>\nJa.", "\nJa."},
        StripCase{"leadingSpacesKept", "<think>x</think>  Ja.", "  Ja."},
        StripCase{"severalBlocksJoined", "A<think>1</think>B<think>2</think>C", "ABC"},
        StripCase{"openBlockHidesTheRest", "Antwort<think>noch am Denken", "Antwort"},
        StripCase{"openBlockAfterWhiteSpaceOnly", " \n\t<think>noch", ""},
        StripCase{"openBlockKeepsTrailingSpace", "A <think>noch", "A "},
        // The leading run goes whether or not a block is still open.
        StripCase{"openBlockLeadingFeeds", "\n\nA <think>noch", "A "},
        StripCase{"openBlockAfterClosedBlock", "<think>a</think>\n\nJa<think>b", "Ja"},
        StripCase{"otherCaseStays", "<THINK>x</THINK>Ja", "<THINK>x</THINK>Ja"},
        StripCase{"mixedCaseOpenStays", "<Think>x</think>Ja", "<Think>x</think>Ja"},
        StripCase{"closingTagAloneStays", "Ja</think> nein", "Ja</think> nein"},
        StripCase{"nestedOpenClosedByFirstClose", "<think>a<think>b</think>c</think>d",
                  "c</think>d"},
        StripCase{"feedsInsideAnswerKept", "Ja\n\nNein", "Ja\n\nNein"}),
    [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// The pieces a consumer sees for a raw answer that arrives in the given chunks; the last entry
// is what finish() hands out.
QStringList deltas(const QStringList& chunks) {
    // The filter carries state from one chunk to the next, so each answer needs a new one.
    ThinkingFilter filter;
    QStringList out;
    for (const QString& chunk : chunks)
        out.append(filter.append(chunk));
    // Empty results are kept as well, so entry i belongs to chunk i and the list is one longer
    // than the chunks.
    out.append(filter.finish());
    return out;
}

TEST(ThinkingFilterTest, NothingIsEmittedInsideAnOpenBlock) {
    // The last character is held back because a later chunk could still extend it: "Die" lets out
    // "Di", " Antwort" lets out "e Antwor", and finish() releases the "t".
    EXPECT_EQ(deltas({"<th", "ink>", "abwä", "gen", "</thi", "nk>", "\n\n", "Die", " Antwort"}),
              (QStringList{"", "", "", "", "", "", "", "Di", "e Antwor", "t"}));
}

TEST(ThinkingFilterTest, TheAnswerAfterABlockContinuesWhereTheEmittedTextEnded) {
    // The "a" of "Ja" is held back through the whole block and comes out in front of ", gern".
    EXPECT_EQ(deltas({"Ja", "<think>", "hm", "</think>", ", gern."}),
              (QStringList{"J", "", "", "", "a, gern", "."}));
}

struct ChunkCase {
    const char* name;
    QStringList chunks;
};

class ThinkingDeltasTest : public ::testing::TestWithParam<ChunkCase> {};

// However the raw answer is cut into pieces, the deltas join to the visible text of the whole
// answer: nothing is emitted that a later piece would take back.
TEST_P(ThinkingDeltasTest, JoinToTheVisibleTextOfTheWholeAnswer) {
    const QStringList out = deltas(GetParam().chunks);
    // The pieces include what finish() returns; without it the held back end would be missing from
    // the join.
    EXPECT_EQ(out.join(QString()), ThinkingFilter::stripThinking(GetParam().chunks.join(QString())));
}

// The cuts fall where a decision needs the next piece: inside a tag, between single feeds, after a
// lone "<", and inside characters built from several code points.
INSTANTIATE_TEST_SUITE_P(
    Table, ThinkingDeltasTest,
    ::testing::Values(
        ChunkCase{"closedBlocks", {"<think>", "x", "</think>\n\n", "A", "<think>y", "</think>", "B",
                                   "😀", "C"}},
        ChunkCase{"leadingFeedsOneByOne", {"<think></think>", "\n", "\n", "Hallo"}},
        ChunkCase{"leadingFeedsWithoutBlock", {"\n", "\n", "\n", "Hallo"}},
        ChunkCase{"singleLeadingFeed", {"\n", "Hallo"}},
        ChunkCase{"openingTagInPieces", {"Ja", "<", "th", "ink>", "hm", "</think>", ", gern"}},
        ChunkCase{"lessThanThatIsNoTag", {"a ", "<", " b"}},
        ChunkCase{"combiningMarkInItsOwnPiece", {"Cafe", "\u0301", "!"}},
        ChunkCase{"emojiSequenceInPieces", {"👩", "\u200D", "💻", " ok"}},
        ChunkCase{"answerEndsInsideABlock", {"Ja", "<think>", "noch"}},
        ChunkCase{"otherCaseTags", {"<THINK>", "x", "</THINK>", "ja"}},
        ChunkCase{"whiteSpaceThenBlock", {" ", "<think>", "x", "</think>", "Ja"}}),
    [](const ::testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.name); });

TEST(ThinkingFilterTest, DeltasAreWholeCharacters) {
    // The combining accent joins the held "e" into one character that may still grow, so its chunk
    // yields nothing. The "!" then releases it whole.
    EXPECT_EQ(deltas({"Cafe", "\u0301", "!"}), (QStringList{"Caf", "", "e\u0301", "!"}));
}

}  // namespace
