// The join-paste card's separator in use, what it remembers and what it pastes.
#include <JoinPasteModel.h>

#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Drives JoinPasteModel directly, without its card, and checks what it emits. Where signals
// matter, a Recorder is connected before the first call, because it misses whatever was emitted
// earlier. It keeps choices and pastes in separate lists, so a test can tell a remembered
// separator from one that was used. The lambdas capture this, so the recorder has to stay alive
// and in place while the model emits.
struct Recorder {
    explicit Recorder(JoinPasteModel& join) {
        QObject::connect(&join, &JoinPasteModel::choose,
                         [this](const QString& raw) { chosen.append(raw); });
        QObject::connect(&join, &JoinPasteModel::paste,
                         [this](const QString& raw) { pasted.append(raw); });
    }
    QStringList chosen;
    QStringList pasted;
};

TEST(JoinPasteModelTest, TheStoredValueSelectsItsSeparatorAndAnUnknownOneReadsAsNewline) {
    struct Case { const char* stored; const char* current; };
    // Raw values match exactly: "Komma" is a label rather than a raw value and "COMMA" differs
    // only in case, so both read as newline.
    const Case cases[] = {{"newline", "newline"}, {"comma", "comma"}, {"tabs", "tabs"},
                          {"Komma", "newline"}, {"", "newline"}, {"COMMA", "newline"}};
    for (const Case& c : cases) {
        JoinPasteModel join;
        Recorder recorder(join);
        join.setStoredSeparator(QString::fromUtf8(c.stored));
        EXPECT_EQ(join.current(), QString::fromUtf8(c.current)) << c.stored;
        join.submit();
        // What is pasted is the separator in effect, not the stored text: a stored "Komma" pastes
        // "newline" while storedSeparator() still returns "Komma".
        EXPECT_EQ(recorder.pasted, QStringList({QString::fromUtf8(c.current)})) << c.stored;
        // Showing the card rewrites nothing.
        EXPECT_TRUE(recorder.chosen.isEmpty()) << c.stored;
        EXPECT_EQ(join.storedSeparator(), QString::fromUtf8(c.stored));
    }
}

TEST(JoinPasteModelTest, ChoosingReportsAtOnceEvenWhenThenCancelled) {
    JoinPasteModel join;
    Recorder recorder(join);
    join.setStoredSeparator(QStringLiteral("unbekannt"));
    join.setCurrent(QStringLiteral("semicolon"));
    EXPECT_EQ(recorder.chosen, QStringList({"semicolon"}));
    EXPECT_EQ(join.current(), QStringLiteral("semicolon"));
    // A name that is no separator is not reported, so chosen still holds just "semicolon".
    join.setCurrent(QStringLiteral("nichts"));
    EXPECT_EQ(recorder.chosen.size(), 1);
    EXPECT_TRUE(recorder.pasted.isEmpty());
}

TEST(JoinPasteModelTest, ArrowKeysStepThroughTheSeparatorsAndStopAtTheEnds) {
    JoinPasteModel join;
    Recorder recorder(join);
    // The model starts on the first separator, so this step changes nothing and reports nothing;
    // the list checked at the end therefore starts with "comma".
    join.step(-1);
    EXPECT_EQ(join.current(), QStringLiteral("newline"));
    join.step(1);
    join.step(1);
    EXPECT_EQ(join.current(), QStringLiteral("space"));
    join.setCurrent(QStringLiteral("tabs"));
    join.step(1);
    EXPECT_EQ(join.current(), QStringLiteral("tabs"));
    EXPECT_EQ(recorder.chosen, QStringList({"comma", "space", "tabs"}));
}

TEST(JoinPasteModelTest, HeadlineAndOptions) {
    JoinPasteModel join;
    join.setCount(2);
    EXPECT_EQ(join.headline(), QStringLiteral("2 Items zusammen einfügen"));
    join.setCount(12345);
    // The number is written without a thousands separator.
    EXPECT_EQ(join.headline(), QStringLiteral("12345 Items zusammen einfügen"));
    QStringList rows;
    for (const QVariant& option : join.options()) {
        const QVariantMap map = option.toMap();
        // Joining the three fields lets one comparison check order, count and content together.
        rows.append(map.value("raw").toString() + "|" + map.value("label").toString() + "|" +
                    map.value("preview").toString());
    }
    EXPECT_EQ(rows, QStringList({"newline|Neue Zeile|Eins ⏎ Zwei", "comma|Komma|Eins, Zwei",
                                 "space|Leerzeichen|Eins Zwei",
                                 "bullets|Bullet-Liste|• Eins ⏎ • Zwei",
                                 "numbered|Nummerierte Liste|1. Eins ⏎ 2. Zwei",
                                 "semicolon|Semikolon|Eins; Zwei",
                                 "tabs|Tab (Tabellen-Spalten)|Eins ⇥ Zwei"}));
}

}  // namespace
