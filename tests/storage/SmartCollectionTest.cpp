/*
 * Checks the name proposed for a saved search and the JSON in which a list of such searches is
 * stored. The proposed name depends on the language setting, which is not passed in but read from
 * the standard settings backend, so the fixture installs a fake one around each test. Encoding is
 * compared byte for byte, and decoding is all or nothing: one bad record gives no list at all.
 */
#include "FakeSettingsBackend.h"
#include "SmartCollection.h"

#include <gtest/gtest.h>

namespace {

class SmartCollectionTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsBackend::setStandard(&settings); }
    // The standard backend is a pointer to a member of this fixture. TearDown runs before the
    // members are destroyed, so the pointer is reset while its target still exists and no later
    // test finds it dangling.
    void TearDown() override { SettingsBackend::setStandard(nullptr); }
    FakeSettingsBackend settings;
};

// A fixed id, so that the encoded bytes can be written out in full. QUuid accepts the braces; the
// stored form has none.
const QUuid kId("{6f1c2b9e-0a4d-4c3e-9b1a-2f3e4d5c6b7a}");

}  // namespace

TEST_F(SmartCollectionTest, SuggestedName) {
    const QString dot = QStringLiteral(" \u00B7 ");
    struct Case {
        const char* name;
        QString query;
        std::optional<ClipItemKind> kind;
        std::optional<QString> app;
        std::optional<DateFilter> date;
        QString expected;
    };
    // The parts are joined in the order text, kind, app, date, and absent ones are skipped. An
    // empty query counts as absent, but an app name that is set and empty is a part: the result is
    // then "" and not the fallback "Neue Sammlung".
    const std::vector<Case> cases = {
        {"nothing", QString(), {}, {}, {}, "Neue Sammlung"},
        {"text, image, today", "Rechnung", ClipItemKind::image, {}, DateFilter::today,
         "Rechnung" + dot + "Bild" + dot + "Heute"},
        {"empty app name still counts", QString(), {}, QString(), {}, ""},
        {"app and week", QString(), {}, QStringLiteral("Mail"), DateFilter::week, "Mail" + dot + "Letzte 7 Tage"},
        {"query unchanged", " a ", {}, {}, {}, " a "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmartCollection::suggestedName(c.query, c.kind, c.app, c.date), c.expected) << c.name;
    }
    // The language is looked up at each call, so the change takes effect at once; the cases above
    // ran with none stored and gave German names.
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    EXPECT_EQ(SmartCollection::suggestedName(QString(), {}, {}, {}), QStringLiteral("New Collection"));
    EXPECT_EQ(SmartCollection::suggestedName("x", ClipItemKind::image, {}, DateFilter::month),
              "x" + dot + "Image" + dot + "Last 30 Days");
}

TEST_F(SmartCollectionTest, EncodesTheStoredForm) {
    const SmartCollection full{kId, "Rechnungen", "rechnung", "image", "Mail", "week", true};
    const SmartCollection bare{kId, "Alle", "", std::nullopt, std::nullopt, std::nullopt, false};
    const auto data = SmartCollection::encodeList({full, bare});
    ASSERT_TRUE(data.has_value());
    // The exact bytes fix the order of the members, the id in upper case without braces, and that
    // unset optionals are left out instead of written as null.
    EXPECT_EQ(*data,
              QByteArray(R"([{"id":"6F1C2B9E-0A4D-4C3E-9B1A-2F3E4D5C6B7A","name":"Rechnungen","query":"rechnung",)"
                         R"("kindRaw":"image","appName":"Mail","dateRaw":"week","historyOnly":true},)"
                         R"({"id":"6F1C2B9E-0A4D-4C3E-9B1A-2F3E4D5C6B7A","name":"Alle","query":"","historyOnly":false}])"));
    // Both records have the same id, and both come back in their order: decoding does not merge
    // duplicates.
    EXPECT_EQ(SmartCollection::decodeList(*data), QList<SmartCollection>({full, bare}));
    EXPECT_EQ(SmartCollection::decodeList("[]"), QList<SmartCollection>());
}

TEST_F(SmartCollectionTest, DecodingRules) {
    // The id ends with a comma and this text does not, so further members can be appended with a
    // leading comma, and leaving one piece out still gives valid JSON.
    const QByteArray base = R"("name":"n","query":"q","historyOnly":false)";
    auto one = [&](const QByteArray& members) { return "[{" + members + "}]"; };
    const QByteArray id = R"("id":"6f1c2b9e-0a4d-4c3e-9b1a-2f3e4d5c6b7a",)";

    // The encoder writes ids in upper case, but lower case is read as the same id.
    const auto lower = SmartCollection::decodeList(one(id + base));
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->first().id, kId);

    const auto nulls = SmartCollection::decodeList(one(id + base + R"(,"kindRaw":null,"appName":null,"dateRaw":null)"));
    ASSERT_TRUE(nulls.has_value());
    EXPECT_FALSE(nulls->first().kindRaw || nulls->first().appName || nulls->first().dateRaw);

    // Unknown text is kept as it stands, here "Week" with a capital. It becomes none only when it
    // is looked up as a date filter, so decoding does not lose it.
    const auto oddDate = SmartCollection::decodeList(one(id + base + R"(,"dateRaw":"Week")"));
    ASSERT_TRUE(oddDate.has_value());
    EXPECT_EQ(oddDate->first().dateRaw, QStringLiteral("Week"));
    EXPECT_EQ(DateFilters::fromRawValue(*oddDate->first().dateRaw), std::nullopt);

    struct Bad {
        const char* name;
        QByteArray data;
    };
    // Most cases spoil a valid record in one point. The number 0 is not accepted for false, and an
    // id in braces is refused although QUuid itself can parse it.
    const std::vector<Bad> bad = {
        {"missing historyOnly", one(id + R"("name":"n","query":"q")")},
        {"missing id", one(base)},
        {"missing name", one(id + R"("query":"q","historyOnly":false)")},
        {"historyOnly as number", one(id + R"("name":"n","query":"q","historyOnly":0)")},
        {"optional of wrong type", one(id + base + R"(,"appName":5)")},
        {"id in braces", one(R"("id":"{6f1c2b9e-0a4d-4c3e-9b1a-2f3e4d5c6b7a}",)" + base)},
        {"id not a uuid", one(R"("id":"abc",)" + base)},
        {"one bad among good", "[{" + id + base + "}," + "{" + id + R"("name":"n","query":"q"})" + "]"},
        {"not an array", "{" + id + base + "}"},
        {"not json", "nonsense"},
    };
    // No list is a different answer from the empty list that "[]" gives, so a caller can tell
    // unreadable data from having no collections.
    for (const auto& b : bad) EXPECT_EQ(SmartCollection::decodeList(b.data), std::nullopt) << b.name;
}

TEST_F(SmartCollectionTest, NewCollectionsGetDistinctIds) {
    SmartCollection a, b;
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
    b.id = a.id;
    EXPECT_EQ(a, b);
    // Flipped relative to the other object, so the two differ whatever the default is.
    b.historyOnly = !a.historyOnly;
    EXPECT_NE(a, b);
}
