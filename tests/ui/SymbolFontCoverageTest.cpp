// Every character beyond the common punctuation that a view can show (string literals of the
// QML and C++ sources, the texts of the translation tables) has a glyph in a font installed on
// this machine, so none is drawn as an empty box. The fonts are those scripts/install-deps
// brings; a symbol no font covers is drawn from the program's own icons instead.
#include <QtApplicationEnvironment.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMap>
#include <QRawFont>
#include <gtest/gtest.h>

namespace {

const ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("symbol-font-coverage-test"));

// Characters that draw no glyph of their own: joiners, variation selectors, line and paragraph
// separators, private-use and control characters.
bool drawsAGlyph(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_PrivateUse:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return false;
    default:
        return true;
    }
}

// Everything below U+2000 (Latin, Greek, Cyrillic) is in any text font; the scan looks at the
// punctuation, arrows, symbols and emoji above it.
constexpr char32_t kFirstChecked = 0x2000;

using Found = QMap<char32_t, QString>;  // character -> first place it was seen

void note(Found& found, char32_t c, const QString& where) {
    if (c >= kFirstChecked && drawsAGlyph(c) && !found.contains(c)) found.insert(c, where);
}

// The characters of a literal's body, with \uXXXX and \UXXXXXXXX escapes decoded.
void noteLiteral(Found& found, QStringView body, const QString& where) {
    const QList<uint> scalars = body.toUcs4();
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        if (scalars[i] == u'\\' && i + 1 < scalars.size()) {
            const uint kind = scalars[i + 1];
            const int digits = kind == u'u' ? 4 : kind == u'U' ? 8 : 0;
            if (digits > 0 && i + 1 + digits < scalars.size()) {
                QString hex;
                for (int d = 0; d < digits; ++d) hex.append(QChar::fromUcs4(scalars[i + 2 + d]));
                bool ok = false;
                const uint value = hex.toUInt(&ok, 16);
                if (ok) note(found, value, where);
                i += 1 + digits;
                continue;
            }
            ++i;  // an escaped character stands for itself or a control character
            continue;
        }
        note(found, scalars[i], where);
    }
}

// The string literals of a C++ or QML file (comments and character literals skipped).
void scanSource(Found& found, const QString& path, const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto lineAt = [&text](qsizetype at) { return text.left(at).count(u'\n') + 1; };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            i = text.indexOf(u'\n', i);
            if (i < 0) break;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            i = text.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0) break;
            i += 2;
        } else if (c == u'R' && i + 1 < n && text[i + 1] == u'"') {
            const qsizetype open = text.indexOf(u'(', i + 2);
            if (open < 0) break;
            const QString closing = u')' + text.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = text.indexOf(closing, open + 1);
            if (end < 0) break;
            noteLiteral(found, QStringView(text).mid(open + 1, end - open - 1),
                        path + u':' + QString::number(lineAt(i)));
            i = end + closing.size();
        } else if (c == u'"' || (c == u'\'' && path.endsWith(QLatin1String(".qml")))) {
            // QML strings take either quote; a C++ character literal is skipped below.
            qsizetype end = i + 1;
            while (end < n && text[end] != c && text[end] != u'\n') end += text[end] == u'\\' ? 2 : 1;
            noteLiteral(found, QStringView(text).mid(i + 1, end - i - 1),
                        path + u':' + QString::number(lineAt(i)));
            i = end + 1;
        } else if (c == u'\'') {
            qsizetype end = i + 1;
            while (end < n && text[end] != u'\'' && text[end] != u'\n') end += text[end] == u'\\' ? 2 : 1;
            i = end + 1;
        } else {
            ++i;
        }
    }
}

Found shownCharacters() {
    Found found;
    QDirIterator sources(QStringLiteral(TAVRIN_SOURCE_DIR "/src"),
                         {QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("*.cpp"),
                          QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        scanSource(found, path, QString::fromUtf8(file.readAll()));
    }
    QDirIterator tables(QStringLiteral(TAVRIN_SOURCE_DIR "/i18n"), {QStringLiteral("*.ts")},
                        QDir::Files);
    while (tables.hasNext()) {
        const QString path = tables.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (char32_t c : text.toUcs4()) note(found, c, path);
    }
    return found;
}

TEST(SymbolFontCoverageTest, everyShownSymbolHasAGlyphInAnInstalledFont) {
    const Found shown = shownCharacters();
    ASSERT_FALSE(shown.isEmpty()) << "no texts found under " TAVRIN_SOURCE_DIR;
    QList<QRawFont> fonts;
    for (const QString& family : QFontDatabase::families()) {
        QRawFont font = QRawFont::fromFont(QFont(family));
        if (font.isValid()) fonts.append(font);
    }
    ASSERT_FALSE(fonts.isEmpty());
    QStringList uncovered;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const bool covered = std::any_of(fonts.cbegin(), fonts.cend(), [&](const QRawFont& font) {
            return font.supportsCharacter(uint(it.key()));
        });
        if (!covered) {
            uncovered.append(QStringLiteral("U+%1 %2 (%3)")
                                 .arg(uint(it.key()), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromUcs4(&it.key(), 1), it.value()));
        }
    }
    EXPECT_TRUE(uncovered.isEmpty()) << "drawn as a box: " << uncovered.join(u"; ").toStdString();
}

}  // namespace
