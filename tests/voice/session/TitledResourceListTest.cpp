// The named texts a voice command can refer to, over readers that stand in for the stores:
// their order, protected boards, the work context, failed reads, and the titles looked for in
// an instruction.
#include <TitledResourceList.h>

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Resource = TitledResourceList::TitledResource;

// By default a board is unprotected and in no group, so each test names only the property it is
// about.
Board board(qint64 id, bool isProtected = false, std::optional<qint64> groupId = std::nullopt) {
    Board b;
    b.id = id;
    b.name = QStringLiteral("Board %1").arg(id);
    b.isProtected = isProtected;
    b.groupId = groupId;
    return b;
}

// Both arguments are optional so that a missing value (nullopt) and a present but empty one
// (QString()) can be told apart; the first test needs both kinds.
BoardItem item(std::optional<QString> title, std::optional<QString> text) {
    BoardItem i;
    i.title = std::move(title);
    i.content.plainText = std::move(text);
    return i;
}

QStringList titles(const QList<Resource>& resources) {
    QStringList list;
    for (const Resource& r : resources) list.append(r.title);
    return list;
}

TEST(TitledResourceListTest, BoardItemsInBoardOrderThenTitledClips) {
    TitledResourceList::Sources sources;
    // The boards come as 2, 1, 3. The expected titles start with board 2's item, so the order is
    // the reader's and not that of the IDs.
    sources.boards = [] { return QList<Board>{board(2, false, 7), board(1), board(3, false, 8)}; };
    sources.items = [](qint64 id) -> QList<BoardItem> {
        switch (id) {
        // Only the first of these five items may come through. The others lack a title, have an
        // empty one, have empty text or have no text at all, and a resource needs both a title and
        // a text.
        case 1: return {item(QStringLiteral("Adresse"), QStringLiteral("Bahnhofstrasse 1")),
                        item(std::nullopt, QStringLiteral("ohne Titel")),
                        item(QString(), QStringLiteral("leerer Titel")),
                        item(QStringLiteral("Leer"), QString()),
                        item(QStringLiteral("Bild"), std::nullopt)};
        case 2: return {item(QStringLiteral("Signatur"), QStringLiteral("Anna"))};
        default: return {item(QStringLiteral("Preisliste"), QStringLiteral("120 CHF"))};
        }
    };
    // Records the limit that collect() hands to the clip reader, which is expected to be 100.
    int limitAsked = 0;
    sources.namedClips = [&](int limit) {
        limitAsked = limit;
        return QList<std::pair<QString, QString>>{{QStringLiteral("Neuester"), QStringLiteral("n")},
                                                  {QStringLiteral("Älterer"), QStringLiteral("a")}};
    };
    sources.activeContextGroupID = 7;

    const QList<Resource> resources = TitledResourceList::collect(sources);
    EXPECT_EQ(titles(resources), (QStringList{"Signatur", "Adresse", "Preisliste", "Neuester",
                                              "Älterer"}));
    EXPECT_EQ(limitAsked, 100);
    // Group 7 is the context, an ungrouped board belongs to every context, group 8 does not.
    EXPECT_EQ(resources[0], (Resource{"Signatur", "Anna", true, true}));
    EXPECT_EQ(resources[1], (Resource{"Adresse", "Bahnhofstrasse 1", true, true}));
    EXPECT_EQ(resources[2], (Resource{"Preisliste", "120 CHF", true, false}));
    EXPECT_EQ(resources[3], (Resource{"Neuester", "n", false, true}));

    // Without an active context nothing is outside it, so even the item of the board in group 8
    // now has inContext set.
    sources.activeContextGroupID.reset();
    for (const Resource& r : TitledResourceList::collect(sources)) {
        EXPECT_TRUE(r.inContext) << r.title.toStdString();
    }
}

TEST(TitledResourceListTest, ProtectedBoardsOnlyWhileUnlocked) {
    TitledResourceList::Sources sources;
    QList<qint64> read;
    // The board without an ID is unprotected and still yields nothing: the item reader is called
    // with an ID, and this board has none to give.
    sources.boards = [] {
        Board withoutId = board(0);
        withoutId.id.reset();
        return QList<Board>{board(1, true), board(2), board(3, true), withoutId};
    };
    sources.items = [&](qint64 id) {
        // The list grows over both calls of collect(), so it is compared after the first one,
        // before board 3 is unlocked.
        read.append(id);
        return QList<BoardItem>{item(QStringLiteral("Item %1").arg(id), QStringLiteral("x"))};
    };

    EXPECT_EQ(titles(TitledResourceList::collect(sources)), QStringList{"Item 2"});
    // A locked board is not even read.
    EXPECT_EQ(read, QList<qint64>{2});

    // Unlocking works per board: 3 joins at its place in board order, while 1, equally protected,
    // stays out.
    sources.unlockedBoardIDs = {3};
    EXPECT_EQ(titles(TitledResourceList::collect(sources)), (QStringList{"Item 2", "Item 3"}));
}

TEST(TitledResourceListTest, FailedReadsLeaveOutOnlyWhatFailed) {
    // One flag for each reader that can throw, and the titles that must survive it.
    struct Case {
        const char* name;
        bool boardsFail;
        bool secondBoardFails;
        bool clipsFail;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"nothing fails", false, false, false, {"Eins", "Zwei", "Clip"}},
        {"boards fail", true, false, false, {"Clip"}},
        {"one board fails", false, true, false, {"Eins", "Clip"}},
        {"clips fail", false, false, true, {"Eins", "Zwei"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitledResourceList::Sources sources;
        sources.boards = [&] {
            // When the boards can't be read there are no IDs to ask items for, so only the clip is
            // left. The exception must not leave collect(), or the test would fail with it.
            if (c.boardsFail) throw std::runtime_error("boards");
            return QList<Board>{board(1), board(2)};
        };
        sources.items = [&](qint64 id) {
            // Only the second board throws. The first board's item and the clip, read before and
            // after it, have to stay in the result.
            if (id == 2 && c.secondBoardFails) throw std::runtime_error("items");
            return QList<BoardItem>{
                item(id == 1 ? QStringLiteral("Eins") : QStringLiteral("Zwei"), QStringLiteral("x"))};
        };
        sources.namedClips = [&](int) {
            if (c.clipsFail) throw std::runtime_error("clips");
            return QList<std::pair<QString, QString>>{{QStringLiteral("Clip"), QStringLiteral("c")}};
        };
        // The lambdas hold c by reference, which is sound because sources lives and is used within
        // this one round of the loop.
        EXPECT_EQ(titles(TitledResourceList::collect(sources)), c.expected);
    }
}

TEST(TitledResourceListTest, MentionedTitlesAreFoundFuzzilyAboveTwoCharacters) {
    // "AB" stands in one of the instructions below letter for letter and is still not expected:
    // with two characters it is too short to be looked for.
    const QList<Resource> resources = {
        {QStringLiteral("Bankverbindung"), QStringLiteral("CH93 0076 2011 6238 5295 7"), true, true},
        {QStringLiteral("AB"), QStringLiteral("zwei Zeichen"), true, true},
        {QStringLiteral("Adresse"), QStringLiteral("Bahnhofstrasse 1"), false, true},
        {QStringLiteral("Preisliste"), QStringLiteral("120 CHF"), false, true},
        {QStringLiteral("Büro"), QStringLiteral("3. Stock"), false, true},
    };
    // found lists the expected titles in the order they are returned; an instruction that names
    // none gives an empty list.
    struct Case {
        QString instruction;
        QStringList found;
    };
    const std::vector<Case> cases = {
        // Spoken with one letter off, in another case, with the diacritics left away.
        {QStringLiteral("Antworte mit der Bankverbinding und der ADRESSE"),
         {"Bankverbindung", "Adresse"}},
        {QStringLiteral("AB morgen bitte die preisliste"), {"Preisliste"}},
        {QStringLiteral("Wo ist das Buro?"), {"Büro"}},
        {QStringLiteral("Fasse zusammen"), {}},
    };
    for (const Case& c : cases) {
        QStringList found;
        // Each match is a pair of title and content, not a whole resource, so the origin and the
        // context flag are no longer available to the caller.
        for (const auto& [title, content] : TitledResourceList::mentionedIn(resources, c.instruction)) {
            found.append(title);
        }
        EXPECT_EQ(found, c.found) << c.instruction.toStdString();
    }
    // The loop above compares titles only; here the second half of the pair is checked to carry
    // the text stored under the title.
    const auto mentioned = TitledResourceList::mentionedIn(resources, QStringLiteral("die Adresse"));
    ASSERT_EQ(mentioned.size(), 1);
    EXPECT_EQ(mentioned[0].second, QStringLiteral("Bahnhofstrasse 1"));
}

}  // namespace
