#pragma once

#include <QByteArray>
#include <QString>

// Copied HTML is outside input: before a view renders it, it keeps its text formatting only.
//
// Kept: the text, and the elements and attributes of text formatting (paragraphs, headings,
// lists, tables, emphasis, fonts and colours; inline styles limited to the text properties
// listed in the source, without any url(), import or expression). Dropped with their content:
// scripts, style sheets, the document head, objects, embeds, frames, forms, media and vector
// graphics. Dropped, content kept: every other element, among them images, links (their text
// stays, the address goes), <link>, <meta> and <base>. Comments, declarations and processing
// instructions go. Nothing of the output can make a renderer load a resource.
//
// Pure; callable from any thread; linear in the length of the input.
class HtmlSanitizer {
public:
    // Whether `data` reads as HTML: after leading white space (and a byte-order mark) it begins
    // with "<". RTF ("{\rtf") and anything else does not.
    static bool looksLikeHtml(const QByteArray& data);
    // `data` decoded by its byte-order mark or <meta> charset (UTF-8 by default), sanitised.
    static QString sanitized(const QByteArray& data);
    static QString sanitized(const QString& html);
};
