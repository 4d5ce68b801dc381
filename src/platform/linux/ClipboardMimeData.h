#pragma once

#include "Clipboard.h"

#include <QMimeData>

// This program's content as Qt's clipboard offers it to other programs: the formats of a
// Clipboard::Content, each made only when a reader asks for it (Qt calls retrieveData() for each
// format a reader requests), so that writing a file list of 100,000 files costs nothing until a
// program pastes it, and then only the form that program takes.
//
// Besides the content's own formats it offers "text/plain" with the UTF-8 text where the content
// has that but no "text/plain": X11 programs ask for text under the conventional targets
// (UTF8_STRING, STRING), which Qt offers only for "text/plain".
//
// Main thread only (Qt's clipboard answers on it).
class ClipboardMimeData : public QMimeData {
public:
    // Only formats of `content` with data or data on demand are offered.
    explicit ClipboardMimeData(const Clipboard::Content& content);

    // What is offered, with data on demand still unmade where no reader has asked for it.
    const Clipboard::Content& content() const { return m_content; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    Clipboard::Content m_content;
};
