// The voice presets of the "KI" tab over settings that record every write: the list order,
// "Hinzufügen" with its trimming, its disabled state and the replacing of a name, the remove
// button down to an empty table, showing the tab again, the texts in both languages, and the
// tab's controller reading the presets each time it loads.

#include <AIService.h>
#include <AISettingsController.h>
#include <FakeSettingsBackend.h>
#include <IconTable.h>
#include <VoicePresetTable.h>
#include <VoicePresetsSection.h>

#include <QSignalSpy>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "RecordingSettingsBackend.h"

namespace {

// Spelled out instead of taken from a constant, so the tests fail if the stored key ever changes.
const QString kKey = QStringLiteral("voicePresets");

// Collects the names as displayed, with their quotation marks and in row order, so one comparison
// checks both content and order.
QStringList shownNames(const VoicePresetsSection& section) {
    QStringList names;
    for (const QVariant& row : section.rows()) {
        names.append(row.toMap().value(QStringLiteral("quotedName")).toString());
    }
    return names;
}

class VoicePresetsSectionTest : public ::testing::Test {
protected:
    // Must stay declared before the section, which is constructed with it and reads and writes
    // through it.
    RecordingSettingsBackend settings;
    VoicePresetsSection section{settings};
};

TEST_F(VoicePresetsSectionTest, ShowingTheTabListsTheStoredPresetsAndWritesNothing) {
    settings.setValue(kKey, QVariantMap{{QStringLiteral("b"), QStringLiteral("klein")},
                                        {QStringLiteral("B"), QStringLiteral("groß")},
                                        {QStringLiteral("a"), QStringLiteral("Zeile 1\nZeile 2")}});
    // The test's own setValue is recorded like any other write, so the record is emptied before
    // the part under test begins.
    settings.writes.clear();
    EXPECT_TRUE(section.rows().isEmpty()) << "empty until the tab is shown";

    section.load();
    // The order is by character code, with capitals before small letters: "B" is 66, "a" is 97 and
    // "b" is 98. An order that ignores case would put "a" first.
    EXPECT_EQ(shownNames(section),
              (QStringList{QStringLiteral("„B“"), QStringLiteral("„a“"), QStringLiteral("„b“")}));
    const QVariantMap second = section.rows().at(1).toMap();
    // Each row carries the plain name beside the quoted one. The plain one is what remove() takes.
    EXPECT_EQ(second.value(QStringLiteral("name")), QStringLiteral("a"));
    EXPECT_EQ(second.value(QStringLiteral("instruction")), QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_EQ(settings.writes, QStringList());
}

TEST_F(VoicePresetsSectionTest, ABadStoredValueShowsNoPresetsAndStays) {
    // One entry that is not text spoils the whole table: the valid "Mail" is not shown either. The
    // stored value must survive loading unchanged, so nothing of the user's is lost.
    const QVariant stored = QVariantMap{{QStringLiteral("Mail"), QStringLiteral("Antworte")},
                                        {QStringLiteral("Zahl"), qint64(3)}};
    settings.setValue(kKey, stored);
    settings.writes.clear();
    section.load();
    EXPECT_TRUE(section.rows().isEmpty());
    EXPECT_EQ(settings.writes, QStringList());
    EXPECT_EQ(settings.value(kKey), stored);
}

TEST_F(VoicePresetsSectionTest, AddIsPossibleOnlyWithBothFieldsFilled) {
    struct Row {
        const char* name;
        QString presetName;
        QString instruction;
        bool canAdd;
    } const rows[] = {
        {"both empty", QString(), QString(), false},
        {"name only", QStringLiteral("Mail"), QString(), false},
        {"instruction only", QString(), QStringLiteral("Antworte"), false},
        {"name of spaces", QStringLiteral("   "), QStringLiteral("Antworte"), false},
        {"instruction of tabs and spaces", QStringLiteral("Mail"), QStringLiteral("\t \t"), false},
        {"both filled", QStringLiteral("Mail"), QStringLiteral("Antworte"), true},
        {"filled around spaces", QStringLiteral(" Mail "), QStringLiteral(" Antworte "), true},
    };
    // The section is shared by all rows, which works because each round sets both fields anew.
    // add() is called only in rows where it must refuse, so the record of writes has to stay empty
    // throughout.
    for (const Row& row : rows) {
        section.setNewPresetName(row.presetName);
        section.setNewPresetInstruction(row.instruction);
        EXPECT_EQ(section.canAdd(), row.canAdd) << row.name;
        if (!row.canAdd) {
            // Called directly, past any disabled button, to show that add() itself refuses
            // incomplete input.
            section.add();
            EXPECT_EQ(settings.writes, QStringList()) << row.name;
            EXPECT_EQ(section.newPresetName(), row.presetName) << "fields keep their text";
            EXPECT_EQ(section.newPresetInstruction(), row.instruction) << row.name;
        }
    }
}

TEST_F(VoicePresetsSectionTest, AddStoresTheTrimmedPairClearsTheFieldsAndReloads) {
    section.load();
    // Attached after load(), so the signals counted below come only from the two setters and
    // add().
    QSignalSpy changed(&section, &VoicePresetsSection::changed);
    section.setNewPresetName(QStringLiteral("  Support-Antwort\t"));
    section.setNewPresetInstruction(QStringLiteral(" Antworte freundlich, max. 120 Wörter "));
    section.add();

    // Only the outer blanks go, tabs included; those inside the instruction stay.
    EXPECT_EQ(settings.value(kKey),
              QVariant(QVariantMap{{QStringLiteral("Support-Antwort"),
                                    QStringLiteral("Antworte freundlich, max. 120 Wörter")}}));
    EXPECT_EQ(settings.writesOf(kKey), 1);
    EXPECT_EQ(section.newPresetName(), QString());
    EXPECT_EQ(section.newPresetInstruction(), QString());
    EXPECT_FALSE(section.canAdd());
    EXPECT_EQ(shownNames(section), QStringList{QStringLiteral("„Support-Antwort“")});
    // Two setters and one add() make at least three signals. The check leaves room for more, since
    // add() both clears the fields and reloads.
    EXPECT_GE(changed.count(), 3);
}

TEST_F(VoicePresetsSectionTest, AddingAnExistingNameReplacesItsInstruction) {
    section.load();
    // The second round replaces "eins" with "zwei" under the same name. Both fields are filled
    // each time because a successful add() empties them.
    for (const char* instruction : {"eins", "zwei"}) {
        section.setNewPresetName(QStringLiteral("Mail"));
        section.setNewPresetInstruction(QString::fromUtf8(instruction));
        section.add();
    }
    // Names are compared with their case, so "mail" becomes a second preset and leaves "Mail"
    // alone.
    section.setNewPresetName(QStringLiteral("mail"));
    section.setNewPresetInstruction(QStringLiteral("klein"));
    section.add();

    const QList<VoicePreset> expected = {{QStringLiteral("Mail"), QStringLiteral("zwei")},
                                         {QStringLiteral("mail"), QStringLiteral("klein")}};
    EXPECT_EQ(section.presets(), expected);
}

TEST_F(VoicePresetsSectionTest, RemovingTheLastPresetStoresAnEmptyTable) {
    settings.setValue(kKey, QVariantMap{{QStringLiteral("Mail"), QStringLiteral("eins")},
                                        {QStringLiteral("Kurz"), QStringLiteral("zwei")}});
    section.load();
    settings.writes.clear();

    section.remove(QStringLiteral("Mail"));
    EXPECT_EQ(shownNames(section), QStringList{QStringLiteral("„Kurz“")});
    section.remove(QStringLiteral("Kurz"));
    EXPECT_TRUE(section.rows().isEmpty());
    // Each removal writes the table exactly once.
    EXPECT_EQ(settings.writes, (QStringList{kKey, kKey}));
    // The last removal must leave an entry holding an empty table, not delete the key.
    EXPECT_TRUE(settings.hasStoredValue(kKey));
    EXPECT_EQ(settings.value(kKey), QVariant(QVariantMap{}));
}

TEST_F(VoicePresetsSectionTest, PresetsChangedElsewhereShowWhenTheTabIsShownAgain) {
    section.load();
    // Writes to the settings behind the section's back. The section does not follow such a change
    // by itself, so its rows stay empty until the next load().
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Mail"), QStringLiteral("eins")));
    EXPECT_TRUE(section.rows().isEmpty());
    section.load();
    EXPECT_EQ(shownNames(section), QStringList{QStringLiteral("„Mail“")});
}

TEST_F(VoicePresetsSectionTest, TextsInBothLanguagesAndTheRemoveSymbol) {
    section.setLanguage(AppLanguage::german);
    EXPECT_EQ(section.header(), QStringLiteral("Voice-Presets – nur wenn du den Namen SPRICHST"));
    EXPECT_EQ(section.intro(),
              QStringLiteral("Abkürzungen für Voice Paste: Sprich den Namen („Support-Antwort“), "
                             "Tavrin nutzt die hinterlegte Anweisung. Anders als Stil-Regeln nur "
                             "auf Abruf – nicht automatisch."));
    EXPECT_EQ(section.namePrompt(), QStringLiteral("Name (z. B. Support-Antwort)"));
    EXPECT_EQ(section.instructionPrompt(),
              QStringLiteral("Anweisung (z. B. Antworte freundlich, max. 120 Wörter)"));
    EXPECT_EQ(section.addText(), QStringLiteral("Hinzufügen"));

    section.setLanguage(AppLanguage::english);
    EXPECT_EQ(section.header(), QStringLiteral("Voice presets – only when you SAY the name"));
    EXPECT_TRUE(section.intro().startsWith(QStringLiteral("Shortcuts for Voice Paste")));
    EXPECT_EQ(section.namePrompt(), QStringLiteral("Name (e.g. Support reply)"));
    EXPECT_EQ(section.instructionPrompt(),
              QStringLiteral("Instruction (e.g. Reply kindly, max. 120 words)"));
    EXPECT_EQ(section.addText(), QStringLiteral("Add"));

    // The symbol is looked up by name in the icon table, so renaming it in only one of the two
    // places fails here.
    EXPECT_TRUE(IconTable::hasSymbol(VoicePresetsSection::removeSymbol()));
}

TEST(VoicePresetsOfTheTabTest, TheControllerReadsThePresetsEachTimeTheTabLoads) {
    FakeSettingsBackend settings;
    AIService ai(settings);
    AISettingsController tab(ai, nullptr, settings);
    VoicePresetsSection* section = tab.voicePresets();
    ASSERT_NE(section, nullptr);
    // The property and the C++ accessor must hand out the same object; otherwise a view bound to
    // the property would show a different section from the one loaded here.
    EXPECT_EQ(tab.property("voicePresets").value<QObject*>(), section);

    // Stored after the controller was built, so the preset can only appear if loadSettings() reads
    // the table again.
    ASSERT_TRUE(VoicePresetTable::add(settings, QStringLiteral("Mail"), QStringLiteral("eins")));
    tab.loadSettings();
    EXPECT_EQ(shownNames(*section), QStringList{QStringLiteral("„Mail“")});

    // The language is set on the controller alone, which has to pass it on to its section.
    tab.setLanguage(AppLanguage::english);
    EXPECT_EQ(section->addText(), QStringLiteral("Add"));
}

}  // namespace
