// The stored voice presets: reading with the fallbacks, the list order, adding with trimming
// and replacing, removing down to an empty table, and stored values this program never writes.

#include <VoicePresetTable.h>

#include <FakeSettingsBackend.h>
#include <linux/JsonFileSettingsBackend.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// The raw settings key. The tests use it to plant values and to look at what was stored without
// going through the table's own reading.
const QString kKey = QStringLiteral("voicePresets");

// Settings that count the writes of the preset key.
class CountingSettings : public FakeSettingsBackend {
public:
    // Counts the attempt, then passes it on to the fake store, so a write of an unchanged value
    // counts as well. Other keys are passed on uncounted.
    void setValue(const QString& key, const QVariant& value) override {
        if (key == kKey) ++presetWrites;
        FakeSettingsBackend::setValue(key, value);
    }
    // Removing the key changes the stored value too, so it counts as a write.
    void remove(const QString& key) override {
        if (key == kKey) ++presetWrites;
        FakeSettingsBackend::remove(key);
    }
    // Writes made while setting up a test count as well; a test that plants a value sets this back
    // to 0 before the call it checks.
    int presetWrites = 0;
};

// Keeps the order of the list, so comparing the result checks the sorting as well as the names.
QStringList names(const QList<VoicePreset>& presets) {
    QStringList out;
    for (const VoicePreset& preset : presets) out.append(preset.name);
    return out;
}

// One entry that is not a text spoils the whole table: with "Mail" a text and "Zahl" a number, not
// even "Mail" is listed. The value is still left as stored, so reading never destroys data it
// cannot understand.
TEST(VoicePresetTableTest, StoredValuesThatAreNoTableReadAsNoPresetsAndStay) {
    struct Row {
        const char* name;
        QVariant stored;
    } const rows[] = {
        {"a text", QStringLiteral("Mail")},
        {"a number", qint64(3)},
        {"a switch", true},
        {"data", QByteArray("Mail")},
        {"a list of texts", QVariantList{QStringLiteral("Mail"), QStringLiteral("Antworte")}},
        {"a number among texts",
         QVariantMap{{QStringLiteral("Mail"), QStringLiteral("Antworte")},
                     {QStringLiteral("Zahl"), qint64(7)}}},
        {"a nested table",
         QVariantMap{{QStringLiteral("Mail"),
                      QVariantMap{{QStringLiteral("a"), QStringLiteral("b")}}}}},
        {"a list as instruction",
         QVariantMap{{QStringLiteral("Mail"), QVariantList{QStringLiteral("Antworte")}}}},
        {"data as instruction", QVariantMap{{QStringLiteral("Mail"), QByteArray("Antworte")}}},
        {"a switch as instruction", QVariantMap{{QStringLiteral("Mail"), false}}},
    };
    for (const Row& row : rows) {
        CountingSettings settings;
        settings.setValue(kKey, row.stored);
        // Planting the value above counted as one write; from here on only the reading is counted.
        settings.presetWrites = 0;
        EXPECT_TRUE(VoicePresetTable::load(settings).isEmpty()) << row.name;
        // load gives an empty list both for a broken value and for an empty table. parse tells
        // them apart: no value here, an empty list for an empty table.
        EXPECT_FALSE(VoicePresetTable::parse(row.stored).has_value()) << row.name;
        EXPECT_EQ(settings.presetWrites, 0) << row.name;
        EXPECT_EQ(settings.value(kKey), row.stored) << row.name;
    }
}

TEST(VoicePresetTableTest, AbsentAndEmptyTablesHoldNoPresets) {
    FakeSettingsBackend settings;
    EXPECT_TRUE(VoicePresetTable::load(settings).isEmpty());
    // Reading must not create the entry: an absent table stays absent.
    EXPECT_FALSE(settings.hasStoredValue(kKey));
    settings.setValue(kKey, QVariantMap{});
    EXPECT_TRUE(VoicePresetTable::load(settings).isEmpty());
    const auto parsed = VoicePresetTable::parse(QVariantMap{});
    // An empty map is a valid table, so parse must return a value. This stops the test before the
    // result is dereferenced below.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->isEmpty());
}

TEST(VoicePresetTableTest, ListedByCodePointsOfTheComposedNames) {
    const QString decomposedE = QStringLiteral("e\u0301");  // é as e + combining acute
    // The stored column is only a set of names. QVariantMap sorts its keys by UTF-16 units, so the
    // order written here is lost on inserting. The rows for the composed form and for scalars are
    // the ones where that map order differs from the expected list, so they fail if load merely
    // walks the map.
    struct Row {
        const char* name;
        QStringList stored;
        QStringList listed;
    } const rows[] = {
        {"upper case before lower case", {"b", "B", "a"}, {"B", "a", "b"}},
        {"no locale rules", {"Äpfel", "Zebra", "apfel"}, {"Zebra", "apfel", "Äpfel"}},
        // Decomposed, é would sort as e; composed (U+00E9) it comes after every ASCII letter.
        {"composed form", {"f", decomposedE}, {"f", QStringLiteral("\u00e9")}},
        // In UTF-16 units the surrogate pair of U+1D400 would come before U+FF21.
        {"scalars, not UTF-16 units",
         {QStringLiteral("\U0001D400"), QStringLiteral("\uFF21")},
         {QStringLiteral("\uFF21"), QStringLiteral("\U0001D400")}},
        {"a prefix first", {"Mail lang", "Mail"}, {"Mail", "Mail lang"}},
    };
    for (const Row& row : rows) {
        QVariantMap table;
        // The instruction is built from the name so that each entry is a text and the table is
        // accepted.
        for (const QString& name : row.stored) table.insert(name, QStringLiteral("x ") + name);
        FakeSettingsBackend settings;
        settings.setValue(kKey, table);
        const QList<VoicePreset> presets = VoicePresetTable::load(settings);
        EXPECT_EQ(names(presets), row.listed) << row.name;
        // Each pair of neighbours is compared both ways, because a comparison that held in both
        // directions would not be a valid order for sorting. The loop starts at 1 since the first
        // name has none before it.
        for (int i = 1; i < row.listed.size(); ++i) {
            EXPECT_TRUE(VoicePresetTable::lessByName(row.listed[i - 1], row.listed[i]))
                << row.name;
            EXPECT_FALSE(VoicePresetTable::lessByName(row.listed[i], row.listed[i - 1]))
                << row.name;
        }
    }
}

TEST(VoicePresetTableTest, InstructionsReadAsStored) {
    FakeSettingsBackend settings;
    // The line break and the ü must come back unchanged. "Kurz" is expected first because of its
    // name, not because of its place in this map.
    settings.setValue(kKey, QVariantMap{{QStringLiteral("Mail"), QStringLiteral("Zeile 1\nZeile 2")},
                                        {QStringLiteral("Kurz"), QStringLiteral("Kürze")}});
    const QList<VoicePreset> expected = {{QStringLiteral("Kurz"), QStringLiteral("Kürze")},
                                         {QStringLiteral("Mail"), QStringLiteral("Zeile 1\nZeile 2")}};
    EXPECT_EQ(VoicePresetTable::load(settings), expected);
}

TEST(VoicePresetTableTest, TrimsSpacesAndTabsOnly) {
    // Wider than ASCII blanks but narrower than QString::trimmed: the no-break space U+00A0 and
    // the thin space U+2009 go, while line breaks stay. Trimming stops at the first character it
    // keeps, so "Zeile\n  " loses its two last spaces and ends in the line break.
    struct Row {
        const char* name;
        QString typed;
        QString kept;
    } const rows[] = {
        {"spaces", QStringLiteral("  Mail  "), QStringLiteral("Mail")},
        {"tabs", QStringLiteral("\tMail\t"), QStringLiteral("Mail")},
        {"no-break and thin spaces", QStringLiteral("\u00a0Mail\u2009"), QStringLiteral("Mail")},
        {"inner spaces stay", QStringLiteral(" Support Antwort "), QStringLiteral("Support Antwort")},
        {"line breaks stay", QStringLiteral("\nMail\n"), QStringLiteral("\nMail\n")},
        {"spaces after a line break go", QStringLiteral("Zeile\n  "), QStringLiteral("Zeile\n")},
        {"only spaces", QStringLiteral(" \t "), QString()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VoicePresetTable::trimmed(row.typed), row.kept) << row.name;
    }
}

TEST(VoicePresetTableTest, AddStoresTrimmedTexts) {
    FakeSettingsBackend settings;
    // Name and instruction are both trimmed at the ends, while the line break inside the
    // instruction is kept.
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("  Support-Antwort\t"),
                                      QStringLiteral("\t Antworte freundlich,\nmax. 120 Wörter  ")));
    const QVariantMap expected{
        {QStringLiteral("Support-Antwort"), QStringLiteral("Antworte freundlich,\nmax. 120 Wörter")}};
    // Compares the raw stored value, so texts that are stored untrimmed and only trimmed on
    // reading would fail.
    EXPECT_EQ(settings.value(kKey), QVariant(expected));
}

// Emptiness is judged after trimming, so a name of three spaces or an instruction of two tabs is
// refused like an empty one.
TEST(VoicePresetTableTest, EmptyNameOrInstructionIsRefusedWithoutWriting) {
    struct Row {
        const char* name;
        QString presetName;
        QString instruction;
    } const rows[] = {
        {"empty name", QString(), QStringLiteral("Antworte")},
        {"name of spaces", QStringLiteral("   "), QStringLiteral("Antworte")},
        {"empty instruction", QStringLiteral("Mail"), QString()},
        {"instruction of tabs", QStringLiteral("Mail"), QStringLiteral("\t\t")},
    };
    for (const Row& row : rows) {
        CountingSettings settings;
        EXPECT_FALSE(VoicePresetTable::add(settings, row.presetName, row.instruction)) << row.name;
        EXPECT_EQ(settings.presetWrites, 0) << row.name;
        // Not even an empty table may be left behind by a refused preset.
        EXPECT_FALSE(settings.hasStoredValue(kKey)) << row.name;
    }
}

TEST(VoicePresetTableTest, NamesAreUniqueByTheirExactComposedForm) {
    FakeSettingsBackend settings;
    // Case makes a different name, so "mail" and "Mail" live side by side. " mail " is trimmed to
    // "mail" before the lookup and so replaces "eins" with "drei" instead of adding a third
    // preset.
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("mail"), QStringLiteral("eins")));
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Mail"), QStringLiteral("zwei")));
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral(" mail "), QStringLiteral("drei")));
    // Precomposed and decomposed é name one preset; it is kept under its composed form.
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Caf\u00e9"), QStringLiteral("vier")));
    // This spelling is composed to the name just stored, so "fünf" takes the place of "vier".
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Cafe\u0301"), QStringLiteral("fünf")));

    const QList<VoicePreset> expected = {
        {QStringLiteral("Caf\u00e9"), QStringLiteral("fünf")},
        {QStringLiteral("Mail"), QStringLiteral("zwei")},
        {QStringLiteral("mail"), QStringLiteral("drei")},
    };
    EXPECT_EQ(VoicePresetTable::load(settings), expected);
    // Looks at the stored keys themselves: a decomposed key would be hidden by load, which
    // composes names on reading. QMap lists keys in ascending order, hence C, M, m.
    EXPECT_EQ(settings.value(kKey).toMap().keys(),
              (QStringList{QStringLiteral("Caf\u00e9"), QStringLiteral("Mail"),
                           QStringLiteral("mail")}));
}

TEST(VoicePresetTableTest, StoredNamesOfOneComposedFormListOnce) {
    FakeSettingsBackend settings;
    // Two different map keys that compose to one name, which add would not produce. The decomposed
    // key comes first in the map, because e (U+0065) sorts before é (U+00E9).
    settings.setValue(kKey, QVariantMap{{QStringLiteral("Cafe\u0301"), QStringLiteral("zerlegt")},
                                        {QStringLiteral("Caf\u00e9"), QStringLiteral("fertig")}});
    const QList<VoicePreset> presets = VoicePresetTable::load(settings);
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].name, QStringLiteral("Caf\u00e9"));
    // The instruction stored under the already composed key wins over the one under the decomposed
    // key.
    EXPECT_EQ(presets[0].instruction, QStringLiteral("fertig"));

    // Replacing it leaves one entry in the stored table.
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Caf\u00e9"), QStringLiteral("neu")));
    // The whole map is compared, so a leftover entry under the decomposed key would fail here even
    // though load would not show it.
    EXPECT_EQ(settings.value(kKey), QVariant(QVariantMap{{QStringLiteral("Caf\u00e9"),
                                                          QStringLiteral("neu")}}));
}

// Names given to remove follow the same rule as in add: case counts, and the composed form
// decides. Taking out the last preset leaves an empty map under the key and does not delete the
// key.
TEST(VoicePresetTableTest, RemovingTheLastStoresAnEmptyTable) {
    FakeSettingsBackend settings;
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Mail"), QStringLiteral("eins")));
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Caf\u00e9"), QStringLiteral("zwei")));

    VoicePresetTable::remove(settings, QStringLiteral("mail"));  // another name: nothing goes
    EXPECT_EQ(names(VoicePresetTable::load(settings)),
              (QStringList{QStringLiteral("Caf\u00e9"), QStringLiteral("Mail")}));

    VoicePresetTable::remove(settings, QStringLiteral("Cafe\u0301"));  // same composed form
    EXPECT_EQ(names(VoicePresetTable::load(settings)), QStringList{QStringLiteral("Mail")});

    VoicePresetTable::remove(settings, QStringLiteral("Mail"));
    // Checked apart from the value, since load gives the same empty list for an absent key and for
    // an empty table.
    EXPECT_TRUE(settings.hasStoredValue(kKey));
    EXPECT_EQ(settings.value(kKey), QVariant(QVariantMap{}));
    EXPECT_TRUE(VoicePresetTable::load(settings).isEmpty());
}

TEST(VoicePresetTableTest, ChangesOverAValueThatIsNoTable) {
    // "Kurz" on its own would be a fine preset, but the number under "Mail" makes the whole value
    // unreadable as a table.
    const QVariant stored = QVariantMap{{QStringLiteral("Mail"), qint64(1)},
                                        {QStringLiteral("Kurz"), QStringLiteral("Kürze")}};
    {
        // Nothing could be listed, so nothing can be removed: the value stays as it is.
        CountingSettings settings;
        settings.setValue(kKey, stored);
        settings.presetWrites = 0;
        // The name is in the stored map, yet nothing may be written: rewriting the value would
        // also drop the entry that could not be read.
        VoicePresetTable::remove(settings, QStringLiteral("Kurz"));
        EXPECT_EQ(settings.presetWrites, 0);
        EXPECT_EQ(settings.value(kKey), stored);
    }
    {
        // A preset the user adds is kept: the table starts afresh with it.
        FakeSettingsBackend settings;
        // A plain text where the table belongs. Unlike remove, add may write over it, and
        // afterwards the new preset is the only entry.
        settings.setValue(kKey, QStringLiteral("kaputt"));
        ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Mail"), QStringLiteral("Antworte")));
        EXPECT_EQ(settings.value(kKey),
                  QVariant(QVariantMap{{QStringLiteral("Mail"), QStringLiteral("Antworte")}}));
    }
}

TEST(VoicePresetTableTest, TheSettingsFileKeepsTheTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.json"));
    {
        // Each block has its own backend object on the same path. The first is gone before the
        // second is created, so the presets can reach the second only through the file.
        JsonFileSettingsBackend settings(file);
        ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("b"), QStringLiteral("klein\nb")));
        ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("B"), QStringLiteral("groß")));
        ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("a"), QStringLiteral("a")));
    }
    {
        // Reads back what the first block stored: the line break and the ß must survive the JSON
        // file, and "B" is listed before "a" although it was added after "b".
        JsonFileSettingsBackend settings(file);
        const QList<VoicePreset> expected = {{QStringLiteral("B"), QStringLiteral("groß")},
                                             {QStringLiteral("a"), QStringLiteral("a")},
                                             {QStringLiteral("b"), QStringLiteral("klein\nb")}};
        EXPECT_EQ(VoicePresetTable::load(settings), expected);
        VoicePresetTable::remove(settings, QStringLiteral("a"));
        VoicePresetTable::remove(settings, QStringLiteral("b"));
        VoicePresetTable::remove(settings, QStringLiteral("B"));
    }
    // A third backend shows that the removals reached the file as well. The empty table must come
    // back as a stored empty map, not as a missing key.
    JsonFileSettingsBackend settings(file);
    EXPECT_TRUE(settings.hasStoredValue(kKey));
    EXPECT_EQ(settings.value(kKey), QVariant(QVariantMap{}));
}

}  // namespace
