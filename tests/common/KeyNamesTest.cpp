// Key names in texts come from one table: German "Strg", "Alt", "Umschalt", "Super", English
// "Ctrl", "Alt", "Shift", "Super", joined by "+". The translation file is held to it: no German
// source text names a key the English or the glyph way, no English text the German way, and a
// shortcut in a German text reads as the same shortcut in its English text.
#include "KeyNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr Qt::KeyboardModifier ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier alt = Qt::AltModifier;
constexpr Qt::KeyboardModifier shift = Qt::ShiftModifier;
// Qt's Meta modifier is the key these texts call "Super" in both languages.
constexpr Qt::KeyboardModifier super = Qt::MetaModifier;

// The table holds all 16 subsets of the four modifiers. Flags carry no order, so the order of the
// names is fixed by KeyNames: Ctrl, Alt, Shift, Super.
TEST(KeyNamesTest, EveryModifierSetInBothLanguages) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* german;
        const char* english;
    };
    const Case cases[] = {
        {{}, "", ""},
        {ctrl, "Strg", "Ctrl"},
        {alt, "Alt", "Alt"},
        {shift, "Umschalt", "Shift"},
        {super, "Super", "Super"},
        {ctrl | alt, "Strg+Alt", "Ctrl+Alt"},
        {ctrl | shift, "Strg+Umschalt", "Ctrl+Shift"},
        {ctrl | super, "Strg+Super", "Ctrl+Super"},
        {alt | shift, "Alt+Umschalt", "Alt+Shift"},
        {alt | super, "Alt+Super", "Alt+Super"},
        {shift | super, "Umschalt+Super", "Shift+Super"},
        {ctrl | alt | shift, "Strg+Alt+Umschalt", "Ctrl+Alt+Shift"},
        {ctrl | alt | super, "Strg+Alt+Super", "Ctrl+Alt+Super"},
        {ctrl | shift | super, "Strg+Umschalt+Super", "Ctrl+Shift+Super"},
        {alt | shift | super, "Alt+Umschalt+Super", "Alt+Shift+Super"},
        {ctrl | alt | shift | super, "Strg+Alt+Umschalt+Super", "Ctrl+Alt+Shift+Super"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.german);
        EXPECT_EQ(KeyNames::modifiers(c.modifiers, AppLanguage::german), QString::fromUtf8(c.german));
        EXPECT_EQ(KeyNames::modifiers(c.modifiers, AppLanguage::english),
                  QString::fromUtf8(c.english));
        // With a key: the modifiers, then the key, all joined by "+".
        const QString plus = *c.german == '\0' ? QString() : QStringLiteral("+");
        // For the empty set plus is empty too, so the expected shortcut is "B" and not "+B".
        EXPECT_EQ(KeyNames::shortcut(c.modifiers, QStringLiteral("B"), AppLanguage::german),
                  QString::fromUtf8(c.german) + plus + QStringLiteral("B"));
        EXPECT_EQ(KeyNames::shortcut(c.modifiers, QStringLiteral("B"), AppLanguage::english),
                  QString::fromUtf8(c.english) + plus + QStringLiteral("B"));
    }
    // Keypad and lock states are no part of a name.
    EXPECT_EQ(KeyNames::modifiers(ctrl | Qt::KeypadModifier, AppLanguage::german), "Strg");
    EXPECT_EQ(KeyNames::modifier(shift, AppLanguage::german), "Umschalt");
    // A flag without a name gives an empty string, so a caller joining names has to leave it out
    // or it would get a stray "+".
    EXPECT_EQ(KeyNames::modifier(Qt::KeypadModifier, AppLanguage::german), QString());
}

TEST(KeyNamesTest, GlyphKeysStayAndGlyphModifiersBecomeNames) {
    struct Case {
        const char* glyphs;
        const char* german;
        const char* english;
    };
    // The order of the glyphs does not matter: "⌘⇧B" and "⇧⌘B" both give "Strg+Umschalt+B". ⌘
    // normally becomes Ctrl, but when ⌃ stands beside it, ⌃ takes Ctrl and ⌘ becomes Super, as in
    // "⌃⌥⇧⌘K".
    const Case cases[] = {
        {"⌘B", "Strg+B", "Ctrl+B"},
        {"⌘⇧B", "Strg+Umschalt+B", "Ctrl+Shift+B"},
        {"⇧⌘B", "Strg+Umschalt+B", "Ctrl+Shift+B"},
        {"⌥⌘V", "Strg+Alt+V", "Ctrl+Alt+V"},
        {"⌃⌥⇧⌘K", "Strg+Alt+Umschalt+Super+K", "Ctrl+Alt+Shift+Super+K"},
        {"⌘↩", "Strg+↩", "Ctrl+↩"},
        {"⇧↩", "Umschalt+↩", "Shift+↩"},
        {"⌘⌫", "Strg+⌫", "Ctrl+⌫"},
        {"⌥␣", "Alt+␣", "Alt+␣"},
        {"⇧⇥", "Umschalt+⇥", "Shift+⇥"},
        {"⌘↑↓", "Strg+↑↓", "Ctrl+↑↓"},
        {"⌘1…9", "Strg+1…9", "Ctrl+1…9"},
        // Keys without modifiers stay as they are.
        {"↩", "↩", "↩"},
        {"esc", "esc", "esc"},
        {"↑↓", "↑↓", "↑↓"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyphs);
        EXPECT_EQ(KeyNames::fromGlyphs(QString::fromUtf8(c.glyphs), AppLanguage::german),
                  QString::fromUtf8(c.german));
        EXPECT_EQ(KeyNames::fromGlyphs(QString::fromUtf8(c.glyphs), AppLanguage::english),
                  QString::fromUtf8(c.english));
    }
}

TEST(KeyNamesTest, WithoutALanguageTheInterfaceLanguageCounts) {
    // Shared with the reader below, so assigning a new value switches the language without
    // installing another reader.
    auto stored = std::make_shared<QString>(QStringLiteral("en"));
    AppLanguages::setSettingReader([stored] { return *stored; });
    EXPECT_EQ(KeyNames::shortcut(ctrl | shift, QStringLiteral("Z")), "Ctrl+Shift+Z");
    *stored = QStringLiteral("de");
    EXPECT_EQ(KeyNames::shortcut(ctrl | shift, QStringLiteral("Z")), "Strg+Umschalt+Z");
    // There is no fixture here to clean up, so the test removes its own reader. The expectations
    // above do not end the test when they fail, so this line is still reached. Without a reader
    // the name is German again.
    AppLanguages::setSettingReader(nullptr);
    EXPECT_EQ(KeyNames::modifier(ctrl), "Strg");
}

// One message of the translation file: the German source text and its English translation.
struct Entry {
    QString source;
    QString translation;
};

// Uses EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
// in a function that returns a list.
QList<Entry> translationEntries() {
    QFile file(QStringLiteral(TAVRIN_TRANSLATION_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << TAVRIN_TRANSLATION_FILE;
    QList<Entry> entries;
    QXmlStreamReader xml(&file);
    // Lives outside the loop because source and translation arrive as separate elements. The
    // source is kept until its translation follows, so the file must list them in that order.
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("source")) {
            // Without a further argument this call treats a nested element as a reader error,
            // which the check after the loop reports.
            entry.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);  // singular and plural forms run together
            entries.append(entry);
        }
    }
    // The loop also ends at a parse error, so without this check a broken file would pass as a
    // short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Guards the tests built on this list: with few or no entries their loops would check next to
    // nothing and still pass.
    EXPECT_GT(entries.size(), 100);
    return entries;
}

TEST(KeyNamesTest, GermanTextsNameKeysTheGermanWay) {
    // "Alt" and "Super" are missing from both patterns because they read the same in either
    // language and cannot show a mix-up.
    static const QRegularExpression englishOrGlyph(QStringLiteral("Ctrl|Shift|⌘|⌥|⌃|⇧"));
    static const QRegularExpression german(QStringLiteral("Strg|Umschalt"));
    for (const Entry& entry : translationEntries()) {
        SCOPED_TRACE(entry.source.toStdString());
        EXPECT_FALSE(entry.source.contains(englishOrGlyph));
        EXPECT_FALSE(entry.translation.contains(german)) << entry.translation.toStdString();
        EXPECT_FALSE(entry.translation.contains(QRegularExpression(QStringLiteral("⌘|⌥|⌃|⇧"))))
            << entry.translation.toStdString();
    }
}

TEST(KeyNamesTest, AShortcutInAGermanTextIsTheSameShortcutInEnglish) {
    // "Strg+Umschalt+B" in the German text asks for "Ctrl+Shift+B" in the English one.
    static const QRegularExpression shortcut(
        QStringLiteral("((?:(?:Strg|Alt|Umschalt|Super)\\+)+)([^\\s)]+)"));
    // Counts the shortcuts met, so that a pattern that stops matching makes the test fail instead
    // of leaving it with nothing to compare.
    int found = 0;
    for (const Entry& entry : translationEntries()) {
        // Group 1 is the run of modifiers with their plus signs, group 2 whatever follows up to a
        // blank or ")". "Strg+Umschalt+B" gives "Strg+Umschalt+" and "B". Punctuation right after
        // the key counts as part of it and so must stand in the English text too.
        QRegularExpressionMatchIterator matches = shortcut.globalMatch(entry.source);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            Qt::KeyboardModifiers modifiers;
            // Group 1 ends in "+", so splitting it leaves an empty last part, which is dropped
            // here.
            for (const QString& name : match.captured(1).split('+', Qt::SkipEmptyParts)) {
                for (Qt::KeyboardModifier m : {ctrl, alt, shift, super}) {
                    // Names are turned back into flags through KeyNames itself, so the test keeps
                    // no second list of German names that could drift from the first.
                    if (KeyNames::modifier(m, AppLanguage::german) == name) modifiers |= m;
                }
            }
            // "Umschalt+Super halten": the last part is a modifier too, and no key follows.
            QString key = match.captured(2);
            for (Qt::KeyboardModifier m : {ctrl, alt, shift, super}) {
                if (KeyNames::modifier(m, AppLanguage::german) == key) {
                    modifiers |= m;
                    // An empty key matches none of the remaining names, and it tells the code
                    // below to build a name from modifiers alone. "Umschalt+Super" thus asks for
                    // "Shift+Super".
                    key.clear();
                }
            }
            const QString english = key.isEmpty()
                                        ? KeyNames::modifiers(modifiers, AppLanguage::english)
                                        : KeyNames::shortcut(modifiers, key, AppLanguage::english);
            // Looks for the shortcut anywhere in the translation, since word order may differ
            // between the languages.
            EXPECT_TRUE(entry.translation.contains(english))
                << entry.source.toStdString() << " -> " << entry.translation.toStdString()
                << " lacks " << english.toStdString();
            ++found;
        }
    }
    // Fails if no source text contained a shortcut at all.
    EXPECT_GT(found, 0);
}

}  // namespace
