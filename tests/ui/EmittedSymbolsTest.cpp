// Every symbol the program hands a view (menus, chips, rows, toasts) is in the icon table, so
// no view falls back to the placeholder icon, or to none, for a name it was given.
//
// Two ways in. The producers that build their entries from state are driven through their
// states (the tray menu, the row buttons, the toast kinds). Everything else is found in the
// sources: a symbol name is a lower-case word or dotted words ("pin", "pin.slash"), and the
// scan takes such a literal when
//   - it follows a name ending in "symbol" in its statement (`row.symbol = "…"`, QML
//     `symbol: … ? "a" : "b"`, `kindSymbol: ({ … })`); literals compared against
//     (`=== "aus"`) and keys of pairs (`{"action", …}`) not counted;
//   - it stands in a function whose name speaks of a symbol (`kindSymbol`, `symbolFor`);
//   - it has dots and is neither a version, a file name nor a reverse-domain identifier.
// New code that names its symbols one of these ways is held to the table without more.
#include <IconTable.h>

#include <AIDraftModel.h>
#include <VoiceBarModel.h>

#include <LibraryEditorModel.h>
#include <LibraryItemActions.h>
#include <LibraryItemList.h>
#include <LibraryItemListModel.h>
#include <MaskingSession.h>
#include <MenuModel.h>
#include <PanelRowFormatter.h>
#include <PaletteVocabulary.h>
#include <PIICategory.h>
#include <PIIMatch.h>
#include <PIIReviewModel.h>
#include <PanelToast.h>
#include <PanelQuickActions.h>
#include <PreviewPresentation.h>
#include <VoicePresetsSection.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const QRegularExpression& symbolShape() {
    static const QRegularExpression shape(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    return shape;
}

// A literal of a statement: its text and where it stands in the statement's code.
struct Literal {
    QString text;
    qsizetype position = 0;  // of its placeholder in Statement::code
};

// The code of one logical statement: lines joined while parentheses or brackets are open.
struct Statement {
    int line = 0;        // first line, 1-based
    QString code;        // without comments and literal contents
    QList<Literal> literals;
    bool startsAtColumnZero = false;
};

// Splits a C++ or QML source into statements. Handles "…" strings with escapes, C++ raw
// strings, character literals (C++) or '…' strings (QML), // and /* */ comments.
QList<Statement> statementsOf(const QString& source, bool qml) {
    QList<Statement> statements;
    Statement current;
    int depth = 0;
    bool inBlockComment = false;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (int number = 0; number < lines.size(); ++number) {
        const QString& line = lines[number];
        if (current.code.isEmpty() && current.literals.isEmpty()) {
            current.line = number + 1;
            current.startsAtColumnZero = !line.isEmpty() && !line[0].isSpace();
        }
        qsizetype i = 0;
        while (i < line.size()) {
            if (inBlockComment) {
                const qsizetype end = line.indexOf(QLatin1String("*/"), i);
                if (end < 0) {
                    i = line.size();
                    break;
                }
                inBlockComment = false;
                i = end + 2;
                continue;
            }
            const QChar c = line[i];
            if (line.mid(i, 2) == QLatin1String("//")) break;
            if (line.mid(i, 2) == QLatin1String("/*")) {
                inBlockComment = true;
                i += 2;
                continue;
            }
            const bool rawString = !qml && c == QLatin1Char('R') && i + 1 < line.size() &&
                                   line[i + 1] == QLatin1Char('"') &&
                                   (i == 0 || !(line[i - 1].isLetterOrNumber() ||
                                                line[i - 1] == QLatin1Char('_')));
            if (rawString) {
                // Raw strings here open and close on one line or run on; find the end anywhere.
                const qsizetype open = line.indexOf(QLatin1Char('('), i);
                const QString closing =
                    QLatin1Char(')') + line.mid(i + 2, open - i - 2) + QLatin1Char('"');
                qsizetype end = line.indexOf(closing, open);
                while (end < 0 && number + 1 < lines.size()) {
                    ++number;
                    end = lines[number].indexOf(closing);
                    if (end >= 0) {
                        // The rest of that line is scanned as code of this statement.
                        current.code += QStringLiteral(" \"\" ");
                        const QString rest = lines[number].mid(end + closing.size());
                        current.code += rest;
                        i = line.size();
                        break;
                    }
                }
                if (i >= line.size()) break;
                current.code += QStringLiteral(" \"\" ");
                i = end + closing.size();
                continue;
            }
            const bool quote = c == QLatin1Char('"') || (qml && c == QLatin1Char('\''));
            if (!qml && c == QLatin1Char('\'')) {
                // A character literal: '"', '\'', 'a'.
                qsizetype j = i + 1;
                while (j < line.size() && line[j] != QLatin1Char('\'')) j += line[j] == QLatin1Char('\\') ? 2 : 1;
                current.code += QStringLiteral("' '");
                i = j + 1;
                continue;
            }
            if (quote) {
                QString text;
                qsizetype j = i + 1;
                while (j < line.size() && line[j] != c) {
                    if (line[j] == QLatin1Char('\\') && j + 1 < line.size()) {
                        text += line[j + 1];
                        j += 2;
                    } else {
                        text += line[j];
                        ++j;
                    }
                }
                current.literals.append({text, current.code.size()});
                current.code += QStringLiteral(" \"\" ");
                i = j + 1;
                continue;
            }
            if (c == QLatin1Char('(') || c == QLatin1Char('[')) ++depth;
            if (c == QLatin1Char(')') || c == QLatin1Char(']')) depth = std::max(0, depth - 1);
            current.code += c;
            ++i;
        }
        current.code += QLatin1Char('\n');
        if (depth == 0) {
            statements.append(current);
            current = Statement{};
        }
    }
    if (!current.code.isEmpty()) statements.append(current);
    return statements;
}

bool isOtherDottedName(const QString& text) {
    static const QRegularExpression version(QStringLiteral("^[0-9.]+$"));
    static const QStringList fileEndings = {
        QStringLiteral("sqlite"), QStringLiteral("lock"),   QStringLiteral("sock"),
        QStringLiteral("traineddata"), QStringLiteral("qm"), QStringLiteral("ts"),
        QStringLiteral("svg"),    QStringLiteral("png"),    QStringLiteral("json"),
        QStringLiteral("desktop"), QStringLiteral("policy"), QStringLiteral("txt"),
        QStringLiteral("lm")};
    // Dotted abbreviations of the recipient detector's title words.
    static const QStringList abbreviations = {QStringLiteral("sig.ra")};
    static const QStringList domainStarts = {QStringLiteral("com"), QStringLiteral("org"),
                                             QStringLiteral("io"), QStringLiteral("me"),
                                             QStringLiteral("app"), QStringLiteral("net"),
                                             QStringLiteral("de")};
    // Metadata keys of a language-model file ("general.architecture", "tokenizer.ggml.tokens").
    static const QStringList modelKeyStarts = {QStringLiteral("general"),
                                               QStringLiteral("tokenizer")};
    const QStringList parts = text.split(QLatin1Char('.'));
    return version.match(text).hasMatch() || fileEndings.contains(parts.last()) ||
           domainStarts.contains(parts.first()) || abbreviations.contains(text) ||
           modelKeyStarts.contains(parts.first());
}

// A literal compared against (`kind === "image"`) or the key of a pair (`{"symbol", …}`,
// `{QStringLiteral("action"), …}`) names no symbol.
bool isKeyOrComparison(const QString& code, const Literal& literal) {
    QString before = code.left(literal.position).trimmed();
    for (const char* wrapper : {"QStringLiteral(", "QLatin1String(", "QLatin1StringView("}) {
        if (before.endsWith(QLatin1String(wrapper))) {
            before.chop(qsizetype(qstrlen(wrapper)));
            before = before.trimmed();
        }
    }
    if (before.endsWith(QLatin1String("==")) || before.endsWith(QLatin1String("!="))) return true;
    QString after = code.mid(literal.position + 4).trimmed();  // past the placeholder
    if (after.startsWith(QLatin1Char(')'))) after = after.mid(1).trimmed();
    return before.endsWith(QLatin1Char('{')) && after.startsWith(QLatin1Char(','));
}

struct Found {
    QString symbol;
    QString where;
};

QList<Found> symbolsInSources() {
    QList<Found> found;
    QDirIterator files(QStringLiteral(TAVRIN_SOURCE_DIR),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")},
                       QDir::Files, QDirIterator::Subdirectories);
    int fileCount = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        ++fileCount;
        const bool qml = path.endsWith(QLatin1String(".qml"));
        bool inSymbolFunction = false;
        for (const Statement& statement : statementsOf(QString::fromUtf8(file.readAll()), qml)) {
            const QString code = statement.code;
            if (!qml && statement.startsAtColumnZero) {
                if (code.startsWith(QLatin1Char('}'))) {
                    inSymbolFunction = false;
                } else if (code.contains(QLatin1Char('(')) && code.trimmed().endsWith(QLatin1Char('{'))) {
                    const QString head = code.left(code.indexOf(QLatin1Char('(')));
                    inSymbolFunction = head.contains(QLatin1String("symbol"), Qt::CaseInsensitive);
                }
            }
            // A name that ends in "symbol" (`symbol`, `row.symbol`, `kindSymbol`), not one
            // that goes on (`SymbolRole`, `symbolName`).
            static const QRegularExpression mention(QStringLiteral("\\b\\w*[sS]ymbol\\b"));
            const qsizetype symbolMention = mention.match(code).capturedStart();
            for (const Literal& literal : statement.literals) {
                if (!symbolShape().match(literal.text).hasMatch()) continue;
                if (literal.text.contains(QLatin1String("symbol"))) continue;  // a key or case name
                const bool dotted = literal.text.contains(QLatin1Char('.'));
                const bool taken = (inSymbolFunction && !isKeyOrComparison(code, literal)) ||
                                   (symbolMention >= 0 && literal.position > symbolMention &&
                                    !isKeyOrComparison(code, literal)) ||
                                   (dotted && !isOtherDottedName(literal.text));
                if (taken) {
                    found.append({literal.text, QStringLiteral("%1:%2").arg(
                                                    path.mid(QStringLiteral(TAVRIN_SOURCE_DIR).size() + 1))
                                                    .arg(statement.line)});
                }
            }
        }
    }
    EXPECT_GT(fileCount, 100);
    return found;
}

void collectMenuSymbols(const std::vector<MenuRow>& rows, QStringList& symbols) {
    for (const MenuRow& row : rows) {
        if (!row.symbol.isEmpty()) symbols.append(row.symbol);
        collectMenuSymbols(row.children, symbols);
    }
}

TEST(EmittedSymbolsTest, EverySymbolNamedInTheSourcesIsInTheTable) {
    const QList<Found> found = symbolsInSources();
    QSet<QString> distinct;
    for (const Found& f : found) {
        distinct.insert(f.symbol);
        EXPECT_TRUE(IconTable::hasSymbol(f.symbol))
            << f.where.toStdString() << ": \"" << f.symbol.toStdString()
            << "\" has no icon (add src/ui/icons/" << QString(f.symbol).replace('.', '-').toStdString()
            << ".svg)";
    }
    // The scan sees the symbols it must: one of each way a symbol is named.
    for (const char* known : {"xmark", "pin.fill", "hourglass", "paintpalette", "sun.max",
                              "exclamationmark.triangle.fill", "clock.arrow.circlepath"}) {
        EXPECT_TRUE(distinct.contains(QString::fromUtf8(known))) << known;
    }
    // Nothing else is taken for a symbol: a comparison in a symbol binding, a key name.
    for (const char* other : {"aus", "symbol", "image", "tavrin.sqlite", "german.formal.male"}) {
        EXPECT_FALSE(distinct.contains(QString::fromUtf8(other))) << other;
    }
}

TEST(EmittedSymbolsTest, TheTrayMenuRowButtonsAndToastsUseSymbolsOfTheTable) {
    QStringList symbols;
    MenuState full;
    full.historySaveFailure = QStringLiteral("kaputt");
    full.stackActive = true;
    full.stackRemaining = 2;
    full.captureMode = CaptureMode::forgetful;
    BoardGroup group;
    group.id = 3;
    group.name = QStringLiteral("Kunden");
    full.groups = {group};
    collectMenuSymbols(MenuModel::build(full), symbols);
    for (const CaptureMode mode : kAllCaptureModes) {
        symbols.append(MenuModel::captureModeSymbol(mode));
    }
    for (int flags = 0; flags < 8; ++flags) {
        for (const PanelRowFormatter::HoverButton& button :
             PanelRowFormatter::hoverButtons(flags & 1, flags & 2, flags & 4)) {
            if (!button.symbol.isEmpty()) symbols.append(button.symbol);
        }
    }
    for (const PanelToast::Kind kind :
         {PanelToast::Kind::success, PanelToast::Kind::failure, PanelToast::Kind::info}) {
        symbols.append(PanelToast::symbolFor(kind));
    }
    EXPECT_GE(symbols.size(), 10);
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

TEST(EmittedSymbolsTest, EveryRowOfThePaletteUsesASymbolOfTheTable) {
    for (const PaletteVocabulary::Entry& entry : PaletteVocabulary::entries()) {
        const QString symbol = entry.symbol.toString();
        EXPECT_TRUE(IconTable::hasSymbol(symbol))
            << entry.id.toString().toStdString() << ": \"" << symbol.toStdString()
            << "\" has no icon";
    }
}

// The preview pane's own symbols (sections, footer, file icons) and those of the quick actions,
// each text below bringing out other actions.
TEST(EmittedSymbolsTest, ThePreviewAndTheQuickActionsUseSymbolsOfTheTable) {
    QStringList symbols = PreviewPresentation::symbols();
    const QStringList texts = {
        "2+3*4", "1700000000", "SGFsbG8gV2VsdA==", "Hallo%20Welt",
        "https://example.org/a?utm_source=x&id=1", "{\"a\": 1}", "#3366CC",
        "anna@example.org und ben@example.org", "a https://a.example/x\nb https://b.example/y",
        "Kirschen\nÄpfel", QString(401, QLatin1Char('w')).replace(QStringLiteral("ww"), QStringLiteral("w "))};
    for (const QString& text : texts) {
        for (const QuickAction& action : PanelQuickActions::forText(text, true, AppLanguage::german)) {
            symbols.append(action.symbol);
        }
    }
    const QString message = QStringLiteral(
        "Hallo Anna,\n\nkönnen wir das Treffen am Donnerstag auf 15 Uhr verschieben? Es passt "
        "mir sonst leider nicht.\n\nViele Grüße\nBen");
    for (const QuickAction& action : PanelQuickActions::forText(message, true, AppLanguage::german)) {
        symbols.append(action.symbol);
    }
    EXPECT_GE(symbols.size(), 25);
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}


// The library's item rows and its column and editor symbols.
TEST(EmittedSymbolsTest, TheLibraryItemListAndEditorUseSymbolsOfTheTable) {
    QStringList symbols;
    for (const ClipItemKind kind : kAllClipItemKinds) {
        symbols.append(LibraryItemListModel::kindSymbol(kind));
    }
    for (const char* symbol :
         {LibraryItemListModel::kTemplateSymbol, LibraryItemList::kNoBoardSymbol,
          LibraryItemList::kEmptyListSymbol, LibraryItemList::kLockSymbol,
          LibraryItemList::kUnlockSymbol, LibraryItemList::kBoardFallbackSymbol,
          LibraryItemList::kSortSymbol, LibraryItemList::kSearchSymbol,
          LibraryItemList::kClearSearchSymbol, LibraryItemList::kNewSnippetSymbol,
          LibraryItemActions::kNamedClipsInfoSymbol, LibraryItemActions::kCopySymbol,
          LibraryItemActions::kAdoptSymbol, LibraryEditorModel::kMultipleSymbol,
          LibraryEditorModel::kNoneSymbol, LibraryEditorModel::kFieldsSymbol,
          LibraryEditorModel::kPersonFieldsSymbol, LibraryEditorModel::kCreatedSymbol,
          LibraryEditorModel::kLastUsedSymbol, LibraryEditorModel::kSourceAppSymbol}) {
        symbols.append(QString::fromLatin1(symbol));
    }
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

TEST(EmittedSymbolsTest, TheDraftCardUsesSymbolsOfTheTable) {
    const QStringList symbols = AIDraftModel::symbolNames();
    EXPECT_GE(symbols.size(), 10);
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

// The voice bar: the phase icons, the follow-up row, the buttons and the footer.
TEST(EmittedSymbolsTest, TheVoiceBarUsesSymbolsOfTheTable) {
    const QStringList symbols = VoiceBarModel::symbolNames();
    EXPECT_GE(symbols.size(), 9);
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

// The masking review's chips: the symbol of every category, as the review model hands them out.
TEST(EmittedSymbolsTest, TheMaskingReviewChipsUseSymbolsOfTheTable) {
    QList<PIIMatch> everyCategory;
    QString prompt;
    for (const PIICategory category : kAllPIICategories) {
        const QString original = QStringLiteral("Angabe %1").arg(int(category));
        everyCategory.append({original, category});
        prompt += original + QLatin1Char('\n');
    }
    auto session = std::make_shared<MaskingSession>(
        true, [everyCategory](const QString&, bool) { return everyCategory; });
    session->mask(prompt);
    QStringList symbols;
    for (const QVariant& chip : PIIReviewModel::chipsFor(*session)) {
        symbols.append(chip.toMap().value(QStringLiteral("symbol")).toString());
    }
    EXPECT_EQ(symbols.size(), qsizetype(kAllPIICategories.size()));
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(IconTable::hasSymbol(symbol)) << symbol.toStdString();
    }
}

// The remove button of the voice presets in the settings.
TEST(EmittedSymbolsTest, TheVoicePresetsUseSymbolsOfTheTable) {
    EXPECT_TRUE(IconTable::hasSymbol(VoicePresetsSection::removeSymbol()));
}

}  // namespace
