// What the preview pane shows of each kind of clip, its edges as one table; the colour texts
// of boards (colorFromHex); copied HTML kept to its text formatting.
#include <ColorFromHex.h>
#include <HtmlSanitizer.h>
#include <PreviewPresentation.h>

#include <ImageFixtures.h>
#include <QtApplicationEnvironment.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Tests three pieces of logic without drawing a pane: how inputs become a presentation, how hex
// colours are read and how copied HTML is reduced. Most of it is tables, where a row holds an
// input and what must come out, and a loop runs the rows with the row's name or text in the trace.
// This constant exists for its side effect: it registers the Qt application before main starts the
// tests, and GoogleTest then owns it and sets it up ahead of the first test.
[[maybe_unused]] const ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QGuiApplication>("tavrin-preview-presentation-test"));

// A fixed time keeps the footer texts independent of the day the test runs.
const QDateTime kCreated(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The size counts UTF-8 bytes, not characters: "abc" gives 3, while a single "ü" gives 2. Without
// a text it is 0. No app name and no expiry are set; cases that need them add them afterwards.
ClipItem clipOf(ClipItemKind kind, std::optional<QString> text) {
    ClipItem item;
    item.kind = kind;
    item.plainText = text;
    item.byteSize = text ? text->toUtf8().size() : 0;
    item.createdAt = kCreated;
    return item;
}

// The limit counts characters of the shown text. Cases about cutting pass 20, so that short
// strings are enough to cross it.
PreviewPresentation::Inputs inputsOf(ClipItem item, int limit = 2000) {
    PreviewPresentation::Inputs in;
    in.item = std::move(item);
    in.characterLimit = limit;
    return in;
}

// `count` files "/home/anna/Ordner/Datei <n>.txt", as a select-all in a folder copies them.
ClipItem fileClip(int count) {
    // Only the path list is filled and the plain text stays unset. Numbering starts at 0, so the
    // last of `count` files carries the number `count - 1`.
    ClipItem item = clipOf(ClipItemKind::file, std::nullopt);
    for (int i = 0; i < count; ++i) {
        item.fileURLs.append(QStringLiteral("/home/anna/Ordner/Datei %1.txt").arg(i));
    }
    return item;
}

// Builds HTML of exactly `bytes` bytes, which must be at least 19: the head takes 15 and the tail
// 4, and the rest is filled with "x". For 262,144 that makes 262,125 letters. All of it is ASCII,
// so the length stays the same when a case turns it back into UTF-8.
QString richHtml(qsizetype bytes) {
    const QByteArray head = "<p><b>fett</b> ";
    const QByteArray tail = "</p>";
    return QString::fromLatin1(head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail);
}

// Inputs are a function, not a value, so they are built when the row runs. Pictures are thus
// encoded inside the loop, under that row's trace, and not while the table is set up.
struct Case {
    const char* name;
    std::function<PreviewPresentation::Inputs()> inputs;
    std::function<void(const PreviewPresentation&)> check;
};

// A row's check is a lambda of its own, so a failing ASSERT in it leaves only that row and the
// loop goes on with the next one. Lambdas that capture by reference use `letters20`, which is
// declared before the table and outlives it.
TEST(PreviewPresentationTest, EdgeCases) {
    const QString letters20(20, QLatin1Char('a'));
    const std::vector<Case> cases = {
        {"no item: only the empty text",
         [] { return PreviewPresentation::Inputs{}; },
         [](const PreviewPresentation& p) {
             EXPECT_FALSE(p.hasItem);
             // The German wording also shows that inputs which name no language give German texts.
             EXPECT_EQ(p.emptyText, QStringLiteral("Kein Element ausgewählt"));
             EXPECT_TRUE(p.section.isEmpty());
             EXPECT_FALSE(p.showsChips);
         }},
        {"text of exactly the limit: whole, no notice",
         [&] { return inputsOf(clipOf(ClipItemKind::text, letters20), 20); },
         [&](const PreviewPresentation& p) {
             EXPECT_EQ(p.section, QStringLiteral("text"));
             EXPECT_EQ(p.text, letters20);
             EXPECT_FALSE(p.truncated);
             EXPECT_TRUE(p.notice.isEmpty());
         }},
        {"one character over the limit: cut, the notice with the full count",
         [&] { return inputsOf(clipOf(ClipItemKind::text, letters20 + "b"), 20); },
         [&](const PreviewPresentation& p) {
             EXPECT_EQ(p.text, letters20);
             EXPECT_TRUE(p.truncated);
             // The notice gives the length of the whole text, 21, and not the 20 characters that
             // are shown.
             EXPECT_EQ(p.notice, QStringLiteral("Gekürzt – ␣ zeigt mehr, ↩ fügt alles ein (21 Zeichen)"));
         }},
        {"characters are graphemes: 20 flags are 20 characters",
         [] {
             QString flags;
             // One flag is two code points of four UTF-8 bytes each, which makes four UTF-16
             // units. Twenty flags are 80 units, so counting with `QString::size()` would cut a
             // text that has just 20 visible characters.
             for (int i = 0; i < 20; ++i) flags += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
             return inputsOf(clipOf(ClipItemKind::text, flags), 20);
         },
         [](const PreviewPresentation& p) { EXPECT_FALSE(p.truncated); }},
        {"cut by the builder: the builder's count, grouped the German way",
         [] {
             auto in = inputsOf(clipOf(ClipItemKind::text, QString(2000, QLatin1Char('x'))));
             // The 2,000 characters just fit the default limit, so `make` has nothing to cut
             // itself. The notice comes from this number alone, which tells how long the text was
             // before it was shortened.
             in.truncatedFrom = 5000;
             return in;
         },
         [](const PreviewPresentation& p) {
             EXPECT_TRUE(p.truncated);
             EXPECT_TRUE(p.notice.contains(QStringLiteral("(5.000 Zeichen)"))) << p.notice.toStdString();
         }},
        {"cut by the builder: grouped the English way, English text",
         [] {
             auto in = inputsOf(clipOf(ClipItemKind::text, QString(2000, QLatin1Char('x'))));
             in.truncatedFrom = 5000;
             // The language set in the inputs picks both the wording and the grouping mark: 5,000
             // here, 5.000 in German.
             in.language = AppLanguage::english;
             return in;
         },
         [](const PreviewPresentation& p) {
             EXPECT_TRUE(p.notice.contains(QStringLiteral("5,000"))) << p.notice.toStdString();
             EXPECT_FALSE(p.notice.contains(QStringLiteral("Gekürzt")));
         }},
        {"a truncatedFrom not above the shown count: no notice",
         [] {
             auto in = inputsOf(clipOf(ClipItemKind::text, QStringLiteral("abc")));
             // Equal to the length of "abc", so nothing has been left out and a notice would be
             // wrong.
             in.truncatedFrom = 3;
             return in;
         },
         [](const PreviewPresentation& p) { EXPECT_FALSE(p.truncated); }},
        {"HTML of 262,144 bytes is rendered, sanitised",
         [] {
             ClipItem item = clipOf(ClipItemKind::richText, QStringLiteral("fett x"));
             // The largest size that is still rendered, 256 times 1,024 bytes; the next row goes
             // one byte past it. The bytes of the HTML count here, not the six characters of the
             // plain text.
             item.rtfData = richHtml(262144).toUtf8();
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) {
             EXPECT_TRUE(p.rich);
             EXPECT_TRUE(p.text.startsWith(QStringLiteral("<p><b>fett</b>")));
         }},
        {"HTML of 262,145 bytes: plain text, no notice while the text fits",
         [] {
             ClipItem item = clipOf(ClipItemKind::richText, QStringLiteral("fett x"));
             item.rtfData = richHtml(262145).toUtf8();
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) {
             EXPECT_FALSE(p.rich);
             EXPECT_EQ(p.text, QStringLiteral("fett x"));
             // Falling back to plain text is no cut: the six characters are shown whole, so there
             // is nothing to announce.
             EXPECT_FALSE(p.truncated);
         }},
        {"rich text whose text is cut: plain with the notice",
         [] {
             ClipItem item = clipOf(ClipItemKind::richText, QString(30, QLatin1Char('y')));
             // The HTML is tiny, but the 30 characters of plain text pass the limit of 20. The
             // plain text alone decides on the cut, and a cut text is never shown as HTML.
             item.rtfData = QByteArray("<b>y</b>");
             return inputsOf(item, 20);
         },
         [](const PreviewPresentation& p) {
             EXPECT_FALSE(p.rich);
             EXPECT_TRUE(p.truncated);
         }},
        {"RTF shows its plain text",
         [] {
             ClipItem item = clipOf(ClipItemKind::richText, QStringLiteral("Hallo"));
             // The field that holds HTML in the rows above holds RTF here, so its content has to
             // decide how it is shown.
             item.rtfData = QByteArray("{\\rtf1\\ansi {\\b Hallo}}");
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) {
             EXPECT_FALSE(p.rich);
             EXPECT_EQ(p.text, QStringLiteral("Hallo"));
         }},
        {"\"{\" among the first 400 characters: monospaced",
         [] { return inputsOf(clipOf(ClipItemKind::text, QString(399, QLatin1Char('a')) + "{")); },
         [](const PreviewPresentation& p) { EXPECT_TRUE(p.monospaced); }},
        {"\"{\" only after the 400th character: not monospaced",
         [] { return inputsOf(clipOf(ClipItemKind::text, QString(400, QLatin1Char('a')) + "{")); },
         [](const PreviewPresentation& p) { EXPECT_FALSE(p.monospaced); }},
        {"code test on the shown text only",
         [] { return inputsOf(clipOf(ClipItemKind::text, QString(30, QLatin1Char('a')) + "{"), 20); },
         [](const PreviewPresentation& p) { EXPECT_FALSE(p.monospaced); }},
        {"link with www.: host without it, button",
         [] { return inputsOf(clipOf(ClipItemKind::url, QStringLiteral("https://www.example.org/a?b=1"))); },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.section, QStringLiteral("link"));
             EXPECT_EQ(p.linkHost, QStringLiteral("example.org"));
             EXPECT_TRUE(p.canOpenLink);
             EXPECT_EQ(p.link, QUrl(QStringLiteral("https://www.example.org/a?b=1")));
             EXPECT_EQ(p.openLinkText, QStringLiteral("Im Browser öffnen"));
         }},
        {"unparsable link: text only",
         [] { return inputsOf(clipOf(ClipItemKind::url, QStringLiteral("http://exa mple.org"))); },
         [](const PreviewPresentation& p) {
             // A host name cannot contain a space, so QUrl finds the address invalid. The text is
             // still shown as it was copied.
             EXPECT_EQ(p.text, QStringLiteral("http://exa mple.org"));
             EXPECT_TRUE(p.linkHost.isEmpty());
             EXPECT_FALSE(p.canOpenLink);
         }},
        {"file: link: no button",
         [] { return inputsOf(clipOf(ClipItemKind::url, QStringLiteral("file:///etc/passwd"))); },
         [](const PreviewPresentation& p) {
             EXPECT_FALSE(p.canOpenLink);
             // The address is left empty as well, so there is nothing to open even if something
             // other than the button asked for it.
             EXPECT_TRUE(p.link.isEmpty());
         }},
        {"file: link with a host: host, no button",
         [] { return inputsOf(clipOf(ClipItemKind::url, QStringLiteral("file://server/share/x"))); },
         [](const PreviewPresentation& p) {
             // Showing a host and offering the button are decided separately: this link has the
             // one and not the other.
             EXPECT_EQ(p.linkHost, QStringLiteral("server"));
             EXPECT_FALSE(p.canOpenLink);
         }},
        {"javascript: link: no button",
         [] { return inputsOf(clipOf(ClipItemKind::url, QStringLiteral("javascript:alert(1)"))); },
         [](const PreviewPresentation& p) { EXPECT_FALSE(p.canOpenLink); }},
        {"custom scheme with a host: no button",
         [] { return inputsOf(clipOf(ClipItemKind::url, QStringLiteral("slack://open.example/x"))); },
         [](const PreviewPresentation& p) { EXPECT_FALSE(p.canOpenLink); }},
        {"link clip without text: empty text, no host",
         [] { return inputsOf(clipOf(ClipItemKind::url, std::nullopt)); },
         [](const PreviewPresentation& p) {
             EXPECT_TRUE(p.text.isEmpty());
             EXPECT_FALSE(p.canOpenLink);
         }},
        {"image: the builder's picture first",
         [] {
             ClipItem item = clipOf(ClipItemKind::image, std::nullopt);
             item.imageData = pngImage();
             auto in = inputsOf(item);
             // The clip's own data would decode too, so this row proves the order and not just a
             // fallback.
             in.hasResolvedImage = true;
             return in;
         },
         [](const PreviewPresentation& p) { EXPECT_EQ(p.imageSource, QStringLiteral("resolved")); }},
        {"image: then its own data",
         [] {
             ClipItem item = clipOf(ClipItemKind::image, std::nullopt);
             item.imageData = pngImage();
             // Both pictures can be decoded, and the full one wins over the thumbnail.
             item.thumbnailData = pngImage(8, 6);
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) { EXPECT_EQ(p.imageSource, QStringLiteral("imageData")); }},
        {"image: undecodable data passes to the thumbnail",
         [] {
             ClipItem item = clipOf(ClipItemKind::image, std::nullopt);
             // Data that is present but unreadable must not stop the search, so it is not enough
             // to test whether the field is filled.
             item.imageData = QByteArray("not a picture");
             item.thumbnailData = pngImage(8, 6);
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) { EXPECT_EQ(p.imageSource, QStringLiteral("thumbnail")); }},
        {"image: nothing decodes: the progress indicator",
         [] {
             ClipItem item = clipOf(ClipItemKind::image, std::nullopt);
             // The bytes begin like a PNG signature but carry no picture, so looking at the first
             // bytes would not be enough. With an empty source the pane stays in the image
             // section.
             item.thumbnailData = QByteArray("\x89PNG broken");
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.section, QStringLiteral("image"));
             EXPECT_TRUE(p.imageSource.isEmpty());
         }},
        {"colour #3366CC: swatch, text, hex and rgb lines",
         [] { return inputsOf(clipOf(ClipItemKind::color, QStringLiteral("#3366CC"))); },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.section, QStringLiteral("color"));
             // Two hex digits for each channel: 33 is 51, 66 is 102 and CC is 204.
             EXPECT_EQ(p.swatchColor, QColor(51, 102, 204));
             EXPECT_TRUE(p.colorParsed);
             EXPECT_EQ(p.hexLine, QStringLiteral("#3366CC"));
             EXPECT_EQ(p.rgbLine, QStringLiteral("rgb(51, 102, 204)"));
         }},
        {"colour only colorFromHex reads: swatch and text, no lines",
         [] { return inputsOf(clipOf(ClipItemKind::color, QStringLiteral("#12G456"))); },
         [](const PreviewPresentation& p) {
             // Reading stops at the "G", which leaves hex 12, or 18. Taken as one 24-bit number,
             // that is red 0, green 0 and blue 18. The hex and rgb lines stay empty because the
             // stricter parser refuses the text.
             EXPECT_EQ(p.swatchColor, QColor(0, 0, 18));
             EXPECT_FALSE(p.colorParsed);
             EXPECT_TRUE(p.hexLine.isEmpty());
             EXPECT_EQ(p.text, QStringLiteral("#12G456"));
         }},
        {"colour neither parser reads: clear swatch",
         [] { return inputsOf(clipOf(ClipItemKind::color, QStringLiteral("Rot"))); },
         [](const PreviewPresentation& p) {
             // An unreadable colour gives a fully transparent swatch, so it cannot be mistaken for
             // black.
             EXPECT_EQ(p.swatchColor.alpha(), 0);
             EXPECT_FALSE(p.colorParsed);
         }},
        {"files: icons by extension, in stored order, never from disk",
         [] {
             ClipItem item = clipOf(ClipItemKind::file, std::nullopt);
             // The paths cover an ending in capitals, a double ending, an ordinary one, none at
             // all and a closing slash, which marks a folder. None of them exists, so an answer
             // taken from disk could not give these icons.
             item.fileURLs = {QStringLiteral("/nowhere/Foto.JPG"), QStringLiteral("/nowhere/a.tar.gz"),
                              QStringLiteral("/nowhere/notiz.txt"), QStringLiteral("/nowhere/ohne"),
                              QStringLiteral("/nowhere/ordner/")};
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) {
             ASSERT_EQ(p.files.size(), 5);
             QStringList symbols;
             // Each entry is a map with the keys "symbol" and "path". Collecting the symbols into
             // one list checks their order in the same comparison.
             for (const QVariant& f : p.files) symbols << f.toMap().value("symbol").toString();
             EXPECT_EQ(symbols, QStringList({"photo", "doc.zipper", "doc.text", "doc", "folder"}));
             EXPECT_EQ(p.files[0].toMap().value("path").toString(), QStringLiteral("/nowhere/Foto.JPG"));
         }},
        {"files: all of a list the pane holds, no count",
         [] { return inputsOf(fileClip(PreviewPresentation::kMaxFileRows)); },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.files.size(), PreviewPresentation::kMaxFileRows);
             EXPECT_TRUE(p.moreFilesText.isEmpty());
         }},
        {"files: one past the rows, counted in the singular",
         [] { return inputsOf(fileClip(PreviewPresentation::kMaxFileRows + 1)); },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.files.size(), PreviewPresentation::kMaxFileRows);
             // One file left over needs its own wording, "weitere Datei", where larger counts say
             // "weitere Dateien".
             EXPECT_EQ(p.moreFilesText, QStringLiteral("… und 1 weitere Datei"));
         }},
        {"files: a select-all of 100,000 lists the first rows and counts the rest",
         [] { return inputsOf(fileClip(100000)); },
         [](const PreviewPresentation& p) {
             ASSERT_EQ(p.files.size(), PreviewPresentation::kMaxFileRows);
             EXPECT_EQ(p.files.first().toMap().value("path").toString(),
                       QStringLiteral("/home/anna/Ordner/Datei 0.txt"));
             // File numbers start at 0, so the last row shows the number of rows minus one.
             EXPECT_EQ(p.files.last().toMap().value("path").toString(),
                       QStringLiteral("/home/anna/Ordner/Datei %1.txt")
                           .arg(PreviewPresentation::kMaxFileRows - 1));
             EXPECT_EQ(p.moreFilesText,
                       QStringLiteral("… und %1 weitere Dateien")
                           .arg(QLocale(QLocale::German).toString(
                               100000 - PreviewPresentation::kMaxFileRows)));
         }},
        {"files: a list cut for lists counts the files it left out",
         [] {
             ClipItem item = fileClip(ClipItem::kListedFileCount);
             // The list itself is already shortened, and this field keeps the number of files
             // there were before. The rest is counted from it, so the text is the same as for the
             // full list of 100,000 in the row above.
             item.wholeFileCount = 100000;
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.files.size(), PreviewPresentation::kMaxFileRows);
             EXPECT_EQ(p.moreFilesText,
                       QStringLiteral("… und %1 weitere Dateien")
                           .arg(QLocale(QLocale::German).toString(
                               100000 - PreviewPresentation::kMaxFileRows)));
         }},
        {"files: the count in English",
         [] {
             auto in = inputsOf(fileClip(100000));
             in.language = AppLanguage::english;
             return in;
         },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.moreFilesText,
                       QStringLiteral("… and %1 more files")
                           .arg(QLocale(QLocale::English).toString(
                               100000 - PreviewPresentation::kMaxFileRows)));
         }},
        {"five suggestions: three chips",
         [] {
             auto in = inputsOf(clipOf(ClipItemKind::text, QStringLiteral("x")));
             QList<PreviewPresentation::Suggestion> s;
             for (int i = 0; i < 5; ++i) s.append({QStringLiteral("T%1").arg(i), QStringLiteral("link")});
             in.suggestions = s;
             return in;
         },
         [](const PreviewPresentation& p) {
             EXPECT_TRUE(p.showsChips);
             ASSERT_EQ(p.chips.size(), 3);
             EXPECT_EQ(p.chips[2].toMap().value("title").toString(), QStringLiteral("T2"));
             // The index is the suggestion's place in the full list, which lets a click on a chip
             // be led back to the suggestion it stands for.
             EXPECT_EQ(p.chips[2].toMap().value("index").toInt(), 2);
             EXPECT_EQ(p.allActionsText, QStringLiteral("alle Aktionen"));
         }},
        {"empty suggestions: no chips row",
         [] {
             auto in = inputsOf(clipOf(ClipItemKind::text, QStringLiteral("x")));
             // Set but empty: a list without entries must not leave an empty row behind.
             in.suggestions = QList<PreviewPresentation::Suggestion>();
             return in;
         },
         [](const PreviewPresentation& p) { EXPECT_FALSE(p.showsChips); }},
        {"footer without app starts with the time; no expiry",
         [] { return inputsOf(clipOf(ClipItemKind::text, QStringLiteral("abc"))); },
         [](const PreviewPresentation& p) {
             EXPECT_TRUE(p.appName.isEmpty());
             // Only checked for being there, since the exact text depends on the local time zone.
             EXPECT_FALSE(p.createdText.isEmpty());
             EXPECT_EQ(p.sizeText, QStringLiteral("3 Bytes"));
             EXPECT_FALSE(p.expires);
         }},
        {"footer with app and expiry",
         [] {
             ClipItem item = clipOf(ClipItemKind::text, QString(1500, QLatin1Char('z')));
             item.sourceAppName = QStringLiteral("Kate");
             item.expiresAt = kCreated.addSecs(60);
             return inputsOf(item);
         },
         [](const PreviewPresentation& p) {
             EXPECT_EQ(p.appName, QStringLiteral("Kate"));
             EXPECT_TRUE(p.expires);
             EXPECT_EQ(p.expiryText, QStringLiteral("Sensibler Inhalt – wird automatisch gelöscht"));
             // Sizes are counted in thousands: 1,500 bytes are 1.5 kB, written with the German
             // comma. Dividing by 1,024 would give less than 1.5.
             EXPECT_EQ(p.sizeText, QStringLiteral("1,5 kB"));
             // The date is far from the turn of the year, so the year is the same in every time
             // zone.
             EXPECT_TRUE(p.createdText.contains(QStringLiteral("2026"))) << p.createdText.toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `make` gets all it needs through the inputs, so the rows do not depend on each other or
        // on their order.
        c.check(PreviewPresentation::make(c.inputs()));
    }
}

// Colours need a leading "#" and then 3, 6 or 8 characters; spaces and line breaks around them are
// ignored. Three digits are doubled, so "#abc" becomes AA, BB, CC, which is 170, 187, 204. With
// eight digits the last two are the opacity, so 80 gives 128, unlike QColor's own reading, which
// expects the opacity first. Lengths of 4 and 7 are refused.
TEST(PreviewPresentationTest, ColorFromHex) {
    struct Row {
        const char* text;
        std::optional<QColor> expected;
    };
    // Rows with stray characters pin down how far reading goes. "#12G456" keeps the 12 before the
    // "G", while "#GGGGGG" has no digit to start with and gives nothing. In "#0x1234" the "0x" is
    // taken as a hex prefix, so the value is 1234 and the channels are 00, 12 and 34.
    const std::vector<Row> rows = {
        {"#F00", QColor(255, 0, 0, 255)},
        {"  #abc\n", QColor(170, 187, 204, 255)},
        {"#FF000080", QColor(255, 0, 0, 128)},
        {"FF0000", std::nullopt},
        {"#", std::nullopt},
        {"#FF00", std::nullopt},
        {"#FF0000F", std::nullopt},
        {"#12G456", QColor(0, 0, 18, 255)},
        {"#GGGGGG", std::nullopt},
        {"#3366cc", QColor(51, 102, 204, 255)},
        {"#0x1234", QColor(0, 0x12, 0x34, 255)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<QColor> color = colorFromHex(QString::fromUtf8(row.text));
        // An ASSERT, because the comparison below reads both values and may run only when the two
        // agree on having one.
        ASSERT_EQ(color.has_value(), row.expected.has_value());
        if (color) {
            // Compares the four channels packed into one number, so a wrong opacity fails as well
            // as a wrong colour.
            EXPECT_EQ(color->rgba(), row.expected->rgba());
        }
    }
}

// Three things can happen to a tag. Formatting such as p, b, span, font and table stays; a link's
// tag goes but its text remains; script, style, object, svg and title disappear together with what
// is inside them. Tags without content, such as img, embed and link, vanish and leave the text
// after them alone.
TEST(PreviewPresentationTest, HtmlKeepsTextFormattingOnly) {
    struct Row {
        const char* html;
        const char* expected;
    };
    // Attributes are filtered too. A style keeps "color: red" and loses the background picture
    // beside it, and when nothing is left the whole attribute goes, as on the div. Two rows are
    // about parsing: a lone "<" becomes "&lt;", and a ">" inside a quoted title does not end the
    // tag, so no piece of the attribute turns up in the text.
    const std::vector<Row> rows = {
        {"<p><b>fett</b> und <i>schräg</i></p>", "<p><b>fett</b> und <i>schräg</i></p>"},
        {"<img src=\"http://127.0.0.1:1/x.png\">Bild", "Bild"},
        {"<IMG SRC=x onerror=alert(1)>", ""},
        {"<a href=\"https://example.org\">Link</a>", "Link"},
        {"<script>fetch('http://x')</script>Text", "Text"},
        {"<style>@import url(http://x/a.css);</style>Text", "Text"},
        {"<link rel=stylesheet href=http://x/a.css>Text", "Text"},
        {"<object data=\"http://x/o\"><p>innen</p></object>nach", "nach"},
        {"<embed src=http://x/e>Text", "Text"},
        {"<svg><image href=http://x/i.png/></svg>Text", "Text"},
        {"<span style=\"color: red; background-image: url(http://x/b.png)\">rot</span>",
         "<span style=\"color: red\">rot</span>"},
        {"<div style=\"background: url(http://x)\">d</div>", "<div>d</div>"},
        {"<font color=\"#ff0000\" face=\"Sans\">f</font>", "<font color=\"#ff0000\" face=\"Sans\">f</font>"},
        {"<table background=\"http://x/t.png\"><tr><td>z</td></tr></table>", "<table><tr><td>z</td></tr></table>"},
        {"<!-- <img src=http://x> -->t", "t"},
        {"a < b", "a &lt; b"},
        {"<p title='>'>x</p>", "<p>x</p>"},
        {"<html><head><title>T</title><base href=http://x/></head><body>b</body></html>", "b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.html);
        // The whole result is compared, not just searched for forbidden parts, so a lost letter or
        // an added space fails too. Standard strings let GoogleTest print both sides readably.
        EXPECT_EQ(HtmlSanitizer::sanitized(QString::fromUtf8(row.html)).toStdString(),
                  std::string(row.expected));
    }
    // Leading spaces and line breaks are skipped before the first tag is looked for.
    EXPECT_TRUE(HtmlSanitizer::looksLikeHtml("  \n<html>"));
    // The three bytes in front are the UTF-8 byte order mark, which some programs put before
    // copied text.
    EXPECT_TRUE(HtmlSanitizer::looksLikeHtml("\xEF\xBB\xBF<b>"));
    // RTF begins with a brace, and that is how it is told from HTML.
    EXPECT_FALSE(HtmlSanitizer::looksLikeHtml("{\\rtf1 x}"));
    // Empty data is not HTML.
    EXPECT_FALSE(HtmlSanitizer::looksLikeHtml(""));
}

}  // namespace
