// The library's drag payloads as text, and the board order a drop of boards gives.
#include <LibraryDragPayload.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One payload with the answer expected from each of the three readers. A reader that has to reject
// the string is marked by nullopt or an empty list, so every row also checks that one form is not
// taken for another: "libboard:7" must give no clip index and no item IDs.
struct ReadCase {
    const char* name;
    QString payload;
    // A read value of -1 is different from nullopt: "libboard:-1" is a well-formed payload and
    // yields -1, while "libboard:" yields nothing.
    std::optional<qint64> boardID;
    std::optional<qint64> titledClipIndex;
    QList<qint64> itemIDs;  // the string read as board items
};

class PayloadReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PayloadReading, ReadsWhatTheStringSays) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(LibraryDragPayload::boardID(c.payload), c.boardID);
    EXPECT_EQ(LibraryDragPayload::titledClipIndex(c.payload), c.titledClipIndex);
    EXPECT_EQ(LibraryDragPayload::boardItemIDs(c.payload), c.itemIDs);
}

// The two ends of the 64-bit range are still valid IDs. One more than kMax, 9223372036854775808,
// has to give nullopt instead of wrapping round to a negative ID.
const qint64 kMax = std::numeric_limits<qint64>::max();
const qint64 kMin = std::numeric_limits<qint64>::min();

// The rows fix the number syntax: one sign and leading zeros pass, while spaces, a second sign,
// hex and digits outside ASCII make the whole number unreadable. Item lists are judged line by
// line, so "4\r\n8" splits into "4\r" and "8" and keeps just the 8. The name function feeds
// GoogleTest's test names, which must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, PayloadReading,
    ::testing::Values(
        ReadCase{"board", "libboard:7", 7, std::nullopt, {}},
        ReadCase{"boardWithoutId", "libboard:-1", -1, std::nullopt, {}},
        ReadCase{"boardPlusSign", "libboard:+12", 12, std::nullopt, {}},
        ReadCase{"boardLeadingZeros", "libboard:007", 7, std::nullopt, {}},
        ReadCase{"boardLargest", "libboard:9223372036854775807", kMax, std::nullopt, {}},
        ReadCase{"boardSmallest", "libboard:-9223372036854775808", kMin, std::nullopt, {}},
        ReadCase{"boardBeyond64Bits", "libboard:9223372036854775808", std::nullopt,
                 std::nullopt, {}},
        ReadCase{"boardEmptyNumber", "libboard:", std::nullopt, std::nullopt, {}},
        ReadCase{"boardSignOnly", "libboard:-", std::nullopt, std::nullopt, {}},
        ReadCase{"boardSpaceBefore", "libboard: 7", std::nullopt, std::nullopt, {}},
        ReadCase{"boardSpaceAfter", "libboard:7 ", std::nullopt, std::nullopt, {}},
        ReadCase{"boardTwoSigns", "libboard:+-7", std::nullopt, std::nullopt, {}},
        ReadCase{"boardHex", "libboard:0x1F", std::nullopt, std::nullopt, {}},
        ReadCase{"boardArabicIndicDigits", QStringLiteral("libboard:\u0667"), std::nullopt,
                 std::nullopt, {}},
        ReadCase{"prefixUpperCase", "LIBBOARD:7", std::nullopt, std::nullopt, {}},
        ReadCase{"prefixWithSpaceBefore", " libboard:7", std::nullopt, std::nullopt, {}},
        ReadCase{"titledClip", "titledclip:2", std::nullopt, 2, {}},
        ReadCase{"titledClipNegative", "titledclip:-3", std::nullopt, -3, {}},
        ReadCase{"titledClipJunk", "titledclip:two", std::nullopt, std::nullopt, {}},
        ReadCase{"titledClipUpperCase", "TitledClip:2", std::nullopt, std::nullopt, {}},
        ReadCase{"oneItem", "12", std::nullopt, std::nullopt, {12}},
        ReadCase{"itemsJoinedByLineFeeds", "4\n8\n9", std::nullopt, std::nullopt, {4, 8, 9}},
        ReadCase{"emptyLinesDropped", "\n4\n\n9\n", std::nullopt, std::nullopt, {4, 9}},
        ReadCase{"wordsSkipped", "hello\n5\nworld", std::nullopt, std::nullopt, {5}},
        ReadCase{"signedItems", "-4\n+8", std::nullopt, std::nullopt, {-4, 8}},
        ReadCase{"carriageReturnIsNoNumber", "4\r\n8", std::nullopt, std::nullopt, {8}},
        ReadCase{"foreignWord", "hello", std::nullopt, std::nullopt, {}},
        ReadCase{"empty", "", std::nullopt, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryDragPayload, WritesTheFormsItReads) {
    EXPECT_EQ(LibraryDragPayload::forBoard(42), "libboard:42");
    // A missing ID is written as -1, and boardID() reads that back as the value -1, not as
    // nullopt. Callers that read a payload have to expect both.
    EXPECT_EQ(LibraryDragPayload::forBoard(std::nullopt), "libboard:-1");
    EXPECT_EQ(LibraryDragPayload::forTitledClip(0), "titledclip:0");
    EXPECT_EQ(LibraryDragPayload::forBoardItems({4, 8, 9}), "4\n8\n9");
    EXPECT_EQ(LibraryDragPayload::boardItemIDs(LibraryDragPayload::forBoardItems({4, 8, 9})),
              (QList<qint64>{4, 8, 9}));
}

TEST(LibraryDragPayload, CollectsTheBoardsAmongMixedStrings) {
    // "libboard:x" has the right prefix but no number, so it is dropped like the clip and the
    // plain item. The IDs come out in the order of the list.
    const QStringList payloads = {"libboard:3", "titledclip:1", "12", "libboard:x",
                                  "libboard:5"};
    EXPECT_EQ(LibraryDragPayload::boardIDs(payloads), (QList<qint64>{3, 5}));
}

struct ReorderCase {
    const char* name;
    QList<qint64> current;
    QList<qint64> dropped;
    qint64 target;
    // nullopt means the drop is refused. A drop that changes nothing still returns a list, as
    // "alreadyInFront" shows.
    std::optional<QList<qint64>> order;
};

class BoardReordering : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(BoardReordering, PutsTheDroppedBoardsInFrontOfTheTarget) {
    const ReorderCase& c = GetParam();
    EXPECT_EQ(LibraryDragPayload::reorderedBoardIDs(c.current, c.dropped, c.target), c.order);
}

// The target is found by its ID after the dropped boards are taken out. Moving 1 before 7 in 1, 3,
// 5, 7 leaves 3, 5, 7 and gives 3, 5, 1, 7; the target's old position 3 would have put it behind
// the 7. A drop is refused when the target is among the dropped boards or missing from the current
// ones.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardReordering,
    ::testing::Values(
        ReorderCase{"laterBoardForward", {1, 3, 5, 7}, {7}, 3, QList<qint64>{1, 7, 3, 5}},
        ReorderCase{"earlierBoardBack", {1, 3, 5, 7}, {1}, 7, QList<qint64>{3, 5, 1, 7}},
        ReorderCase{"beforeTheFirst", {1, 3, 5, 7}, {5}, 1, QList<qint64>{5, 1, 3, 7}},
        ReorderCase{"severalInDroppedOrder", {1, 3, 5, 7}, {7, 1}, 5,
                    QList<qint64>{3, 7, 1, 5}},
        ReorderCase{"sameBoardTwiceLandsOnce", {1, 3, 5}, {5, 5}, 1, QList<qint64>{5, 1, 3}},
        ReorderCase{"alreadyInFront", {1, 3, 5}, {1}, 3, QList<qint64>{1, 3, 5}},
        ReorderCase{"ownRowRefused", {1, 3, 5, 7}, {3}, 3, std::nullopt},
        ReorderCase{"setHoldingTheTargetRefused", {1, 3, 5, 7}, {5, 3}, 3, std::nullopt},
        ReorderCase{"unknownTargetRefused", {1, 3, 5}, {1}, 9, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
