#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Splits a body that arrives in arbitrary pieces into lines: a line ends at "\n", and a "\r"
// right before it is dropped with it. Bytes are kept as they come, so a UTF-8 sequence cut
// between two pieces is whole again in its line. Pure; one body per splitter.
//
// A line is held only up to `maxLineBytes` (a "\r" before its "\n" counted): a line that grows past it
// overflows the splitter, which drops what it held and reads nothing more, so a body without
// line breaks never takes more memory than the limit.
class LineSplitter {
public:
    // Far above any event line of a real answer; an answer's whole text fits in one.
    static constexpr qsizetype kDefaultMaxLineBytes = 4 * 1024 * 1024;

    explicit LineSplitter(qsizetype maxLineBytes = kDefaultMaxLineBytes)
        : m_maxLineBytes(maxLineBytes) {}

    // The lines completed by `bytes`, in order, without their terminators; those completed
    // before an overflow are still given. Nothing once overflowed.
    QList<QByteArray> feed(QByteArrayView bytes);
    // The body ended: the last line when it had no terminator (none when it was empty or the
    // splitter overflowed).
    QList<QByteArray> finish();

    // A line grew past the limit.
    bool isOverflowed() const { return m_overflowed; }

private:
    QList<QByteArray> overflow(QList<QByteArray> lines);

    qsizetype m_maxLineBytes;
    QByteArray m_pending;
    bool m_overflowed = false;
};
