#pragma once

#include <QStringList>

#include <memory>

class QThread;

// Reads the desktop's font configuration and the fonts of `families` once, on a thread of its
// own. What stays is process-wide: fontconfig's configuration and font caches, and Qt's font
// list. The first window that lays out text otherwise does that on the main thread (30 ms and
// more at a start, most of it parsing fontconfig's files); the font engines themselves are
// made again by each thread that draws. Needs a QGuiApplication. The destructor waits for the
// reading to end.
class FontPreload {
public:
    explicit FontPreload(const QStringList& families);
    ~FontPreload();

    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

private:
    std::unique_ptr<QThread> m_thread;
};
