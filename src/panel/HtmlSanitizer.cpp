/*
 * Rewrites HTML in a forward pass that copies text and builds each kept tag anew from its parsed
 * parts. readTag turns the characters at a "<" into a Tag; sanitized then drops the tag, skips its
 * content too or hands it to keptTag, which filters attributes and inline styles. Tags are not
 * paired up, so the nesting of the output follows that of the input. The name lists are
 * function-local statics, built on first use and only read afterwards, so concurrent calls can
 * share them.
 */
#include "HtmlSanitizer.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringList>

namespace {

// An element in neither this list nor droppedWithContent loses its tags but keeps its text.
// Entries must be lower-case, because readTag lowercases names before they are looked up.
const QSet<QString>& keptElements() {
    static const QSet<QString> names = {
        QStringLiteral("b"),      QStringLiteral("strong"), QStringLiteral("i"),
        QStringLiteral("em"),     QStringLiteral("u"),      QStringLiteral("s"),
        QStringLiteral("strike"), QStringLiteral("del"),    QStringLiteral("ins"),
        QStringLiteral("sub"),    QStringLiteral("sup"),    QStringLiteral("small"),
        QStringLiteral("big"),    QStringLiteral("code"),   QStringLiteral("pre"),
        QStringLiteral("tt"),     QStringLiteral("kbd"),    QStringLiteral("samp"),
        QStringLiteral("var"),    QStringLiteral("p"),      QStringLiteral("br"),
        QStringLiteral("div"),    QStringLiteral("span"),   QStringLiteral("blockquote"),
        QStringLiteral("q"),      QStringLiteral("cite"),   QStringLiteral("h1"),
        QStringLiteral("h2"),     QStringLiteral("h3"),     QStringLiteral("h4"),
        QStringLiteral("h5"),     QStringLiteral("h6"),     QStringLiteral("ul"),
        QStringLiteral("ol"),     QStringLiteral("li"),     QStringLiteral("dl"),
        QStringLiteral("dt"),     QStringLiteral("dd"),     QStringLiteral("table"),
        QStringLiteral("thead"),  QStringLiteral("tbody"),  QStringLiteral("tfoot"),
        QStringLiteral("tr"),     QStringLiteral("td"),     QStringLiteral("th"),
        QStringLiteral("caption"), QStringLiteral("hr"),    QStringLiteral("font"),
        QStringLiteral("center"), QStringLiteral("mark"),   QStringLiteral("abbr"),
        QStringLiteral("address"), QStringLiteral("dfn"),
    };
    return names;
}

// Elements whose whole content goes with them.
const QSet<QString>& droppedWithContent() {
    static const QSet<QString> names = {
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("head"),
        QStringLiteral("title"),    QStringLiteral("object"),
        QStringLiteral("applet"),   QStringLiteral("iframe"),
        QStringLiteral("frameset"), QStringLiteral("noframes"), QStringLiteral("noscript"),
        QStringLiteral("noembed"),  QStringLiteral("template"), QStringLiteral("svg"),
        QStringLiteral("math"),     QStringLiteral("audio"),    QStringLiteral("video"),
        QStringLiteral("canvas"),   QStringLiteral("form"),     QStringLiteral("select"),
        QStringLiteral("textarea"), QStringLiteral("button"),   QStringLiteral("xml"),
        QStringLiteral("picture"),  QStringLiteral("map"),
    };
    return names;
}

// Contents that are raw text: the element ends only at its own end tag.
bool isRawText(const QString& name) {
    // In script text such as "if (a<b)" the "<b" would read as a tag, so tags inside these
    // elements cannot be counted. A name has an effect here only if droppedWithContent lists it
    // too, since sanitized asks that first.
    return name == QLatin1String("script") || name == QLatin1String("style") ||
           name == QLatin1String("textarea") || name == QLatin1String("title") ||
           name == QLatin1String("xml") || name == QLatin1String("noscript");
}

// "style" is absent because keptTag sends it through sanitizedStyle instead. Attributes not
// listed, such as "href", "src" or "onclick", are left out.
const QSet<QString>& keptAttributes() {
    static const QSet<QString> names = {
        QStringLiteral("color"),   QStringLiteral("size"),    QStringLiteral("face"),
        QStringLiteral("align"),   QStringLiteral("valign"),  QStringLiteral("colspan"),
        QStringLiteral("rowspan"), QStringLiteral("width"),   QStringLiteral("border"),
        QStringLiteral("cellpadding"), QStringLiteral("cellspacing"), QStringLiteral("start"),
        QStringLiteral("type"),    QStringLiteral("dir"),
    };
    return names;
}

// Matched as whole property names, so a shorthand such as "font" or "background" is dropped even
// though some of its longhands are listed.
const QSet<QString>& keptStyleProperties() {
    static const QSet<QString> names = {
        QStringLiteral("color"),          QStringLiteral("background-color"),
        QStringLiteral("font-weight"),    QStringLiteral("font-style"),
        QStringLiteral("font-size"),      QStringLiteral("font-family"),
        QStringLiteral("font-variant"),   QStringLiteral("text-decoration"),
        QStringLiteral("text-align"),     QStringLiteral("text-indent"),
        QStringLiteral("vertical-align"), QStringLiteral("white-space"),
        QStringLiteral("margin-left"),    QStringLiteral("margin-right"),
        QStringLiteral("margin-top"),     QStringLiteral("margin-bottom"),
    };
    return names;
}

// keptTag always writes double quotes, but a value may have stood in single quotes and contain a
// double one; unescaped, that would end the attribute early.
QString escapedAttribute(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// The declarations of an inline style that only format text.
QString sanitizedStyle(const QString& style) {
    QStringList kept;
    for (const QString& declaration : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // Covers both a missing colon (-1) and a missing property name (0).
        if (colon <= 0) continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed();
        const QString lower = value.toLower();
        if (!keptStyleProperties().contains(property) || value.isEmpty() ||
            lower.contains(QLatin1String("url")) || lower.contains(QLatin1String("import")) ||
            lower.contains(QLatin1String("expression")) || lower.contains(QLatin1String("image")) ||
            lower.contains(QLatin1Char('\\')) || lower.contains(QLatin1String("/*"))) {
            continue;
        }
        // The value keeps its case while the property is lower-case: "COLOR:Red;position:fixed"
        // becomes "color: Red".
        kept.append(property + QStringLiteral(": ") + value);
    }
    return kept.join(QStringLiteral("; "));
}

// The colon keeps a prefixed name such as "o:p" whole, so it is looked up as "o:p" and not as "o".
// sanitized also uses this test to see whether an end tag's name goes on.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
           c == QLatin1Char(':');
}

// The parts of one start or end tag. `end` tells the caller where to resume, and is the input's
// length when the tag is never closed.
struct Tag {
    QString name;  // lower-case
    bool isEnd = false;
    QList<QPair<QString, QString>> attributes;  // names lower-case, values as written
    qsizetype end = 0;                          // index after the closing ">"
};

// Reads the tag at `html[start]` == '<'; none when what follows is no tag (then "<" is text).
std::optional<Tag> readTag(const QString& html, qsizetype start) {
    Tag tag;
    qsizetype i = start + 1;
    if (i < html.size() && html[i] == QLatin1Char('/')) {
        tag.isEnd = true;
        ++i;
    }
    // A name must begin with a letter, so the "<" in "a < b" or "<3" stays text.
    if (i >= html.size() || !html[i].isLetter()) {
        return std::nullopt;
    }
    const qsizetype nameStart = i;
    while (i < html.size() && isNameChar(html[i])) ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    // Attributes, up to the ">" that is not inside a quoted value.
    while (i < html.size()) {
        while (i < html.size() && (html[i].isSpace() || html[i] == QLatin1Char('/'))) ++i;
        if (i >= html.size()) break;
        if (html[i] == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        const qsizetype attributeStart = i;
        while (i < html.size() && !html[i].isSpace() && html[i] != QLatin1Char('=') &&
               html[i] != QLatin1Char('>') && html[i] != QLatin1Char('/')) {
            ++i;
        }
        const QString name = html.mid(attributeStart, i - attributeStart).toLower();
        while (i < html.size() && html[i].isSpace()) ++i;
        QString value;
        if (i < html.size() && html[i] == QLatin1Char('=')) {
            ++i;
            while (i < html.size() && html[i].isSpace()) ++i;
            if (i < html.size() && (html[i] == QLatin1Char('"') || html[i] == QLatin1Char('\''))) {
                const QChar quote = html[i];
                // A ">" inside quotes does not end the tag: title="a>b" has the value a>b. Without
                // a closing quote the value takes the rest of the input, and the tag ends there as
                // well.
                const qsizetype close = html.indexOf(quote, i + 1);
                const qsizetype valueEnd = close < 0 ? html.size() : close;
                value = html.mid(i + 1, valueEnd - i - 1);
                i = close < 0 ? html.size() : close + 1;
            } else {
                // A slash belongs to an unquoted value: "<font size=1/>" gives the value "1/".
                const qsizetype valueStart = i;
                while (i < html.size() && !html[i].isSpace() && html[i] != QLatin1Char('>')) ++i;
                value = html.mid(valueStart, i - valueStart);
            }
        }
        // A stray "=" has no name before it. It is consumed along with its value, so the loop
        // still advances, but no attribute is recorded.
        if (!name.isEmpty()) {
            tag.attributes.append({name, value});
        }
    }
    // A tag left open at the end of the input ends the input.
    tag.end = html.size();
    return tag;
}

// Nothing is copied from the source as a block: "<BR/>" comes out as "<br>", and an end tag loses
// whatever attributes it had.
QString keptTag(const Tag& tag) {
    if (tag.isEnd) {
        return QStringLiteral("</") + tag.name + QLatin1Char('>');
    }
    QString out = QLatin1Char('<') + tag.name;
    for (const auto& [name, value] : tag.attributes) {
        QString kept;
        if (name == QLatin1String("style")) {
            kept = sanitizedStyle(value);
        } else if (keptAttributes().contains(name)) {
            // A colon is refused anywhere in the value, which rules out every value with a scheme
            // such as "https:".
            const QString lower = value.toLower();
            if (lower.contains(QLatin1String("url")) || lower.contains(QLatin1Char(':'))) {
                continue;
            }
            kept = value;
        } else {
            continue;
        }
        // Drops attributes written without a value, and a style of which no declaration was kept.
        if (kept.isEmpty()) continue;
        out += QLatin1Char(' ') + name + QStringLiteral("=\"") + escapedAttribute(kept) +
               QLatin1Char('"');
    }
    out += QLatin1Char('>');
    return out;
}

}  // namespace

bool HtmlSanitizer::looksLikeHtml(const QByteArray& data) {
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF")) {
        i = 3;
    } else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // UTF-16: the first character after the mark, in either byte order.
        for (qsizetype j = 2; j + 1 < data.size(); j += 2) {
            // Takes the non-zero byte of each pair, so the byte order need not be known: "<" is 3C
            // 00 or 00 3C, and both give "<".
            const char c = data[j] != 0 ? data[j] : data[j + 1];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            return c == '<';
        }
        // Reached when only white space, or nothing, follows the mark.
        return false;
    }
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' ||
                               data[i] == '\n')) {
        ++i;
    }
    return i < data.size() && data[i] == '<';
}

QString HtmlSanitizer::sanitized(const QByteArray& data) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
    // The decoder is invalid when the data names a charset that Qt cannot convert.
    if (!decoder.isValid()) {
        decoder = QStringDecoder(QStringDecoder::Utf8);
    }
    return sanitized(QString(decoder.decode(data)));
}

// Each round moves i past the "<" it found or leaves the loop, so the pass comes to an end. For
// example, "<p onclick=x>Hi<img src=a></p>" becomes "<p>Hi</p>".
QString HtmlSanitizer::sanitized(const QString& html) {
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            out += QStringView(html).mid(i);
            break;
        }
        // Text is copied as written, with entities left encoded; decoding "&lt;" here would turn
        // text into a tag.
        out += QStringView(html).mid(i, lt - i);
        // Must come before the "<!" case below, which stops at the first ">", while a comment may
        // contain one. An unclosed comment takes the rest of the input.
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), lt + 4);
            i = close < 0 ? html.size() : close + 3;
            continue;
        }
        if (lt + 1 < html.size() &&
            (html[lt + 1] == QLatin1Char('!') || html[lt + 1] == QLatin1Char('?'))) {
            const qsizetype close = html.indexOf(QLatin1Char('>'), lt + 2);
            i = close < 0 ? html.size() : close + 1;
            continue;
        }
        const std::optional<Tag> tag = readTag(html, lt);
        if (!tag) {
            // Left bare, the "<" could join with text behind a dropped tag: "<<x>script>" would
            // come out as "<script>", but gives "&lt;script>".
            out += QStringLiteral("&lt;");
            i = lt + 1;
            continue;
        }
        i = tag->end;
        if (tag->isEnd) {
            // Only end tags outside skipped content arrive here. One of an element that is not
            // kept, such as a stray "</script>", just disappears.
            if (keptElements().contains(tag->name)) out += keptTag(*tag);
            continue;
        }
        // tag->end lies behind the ">", so this looks at the character before it. After "<svg/>"
        // no content is skipped, and the tag itself is held back by the last test of the loop.
        const bool selfClosing = tag->end >= 2 && html[tag->end - 2] == QLatin1Char('/');
        if (droppedWithContent().contains(tag->name) && !selfClosing) {
            // Skip to the matching end tag (nested ones of the same name counted, except in
            // raw text, which ends at the first).
            const QString endTag = QStringLiteral("</") + tag->name;
            if (isRawText(tag->name)) {
                qsizetype close = html.indexOf(endTag, i, Qt::CaseInsensitive);
                // Passes over longer names: when looking for "</script", the text "</scripts>" is
                // no match and the search goes on.
                while (close >= 0 && close + endTag.size() < html.size() &&
                       isNameChar(html[close + endTag.size()])) {
                    close = html.indexOf(endTag, close + 1, Qt::CaseInsensitive);
                }
                // Without an end tag the rest of the input counts as the element's content, so the
                // output stops here.
                if (close < 0) break;
                const qsizetype gt = html.indexOf(QLatin1Char('>'), close);
                i = gt < 0 ? html.size() : gt + 1;
                continue;
            }
            // The start tag already read counts as 1. In "<svg><svg></svg>x</svg>y" the depth goes
            // 1, 2, 1, 0, and only "y" is left to copy.
            int depth = 1;
            qsizetype j = i;
            while (depth > 0 && j < html.size()) {
                const qsizetype next = html.indexOf(QLatin1Char('<'), j);
                if (next < 0) {
                    j = html.size();
                    break;
                }
                const std::optional<Tag> inner = readTag(html, next);
                if (!inner) {
                    // This "<" is text inside the dropped element, so only that one character is
                    // stepped over.
                    j = next + 1;
                    continue;
                }
                j = inner->end;
                if (inner->name == tag->name) depth += inner->isEnd ? -1 : 1;
            }
            // If the depth never came back to 0, j is at the end of the input and everything after
            // the start tag is dropped.
            i = j;
            continue;
        }
        // Self-closing tags from droppedWithContent get this far; the second condition keeps them
        // out even if their name is ever added to keptElements.
        if (keptElements().contains(tag->name) && !droppedWithContent().contains(tag->name)) {
            out += keptTag(*tag);
        }
    }
    return out;
}
