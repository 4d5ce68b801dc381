#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Splits a body that arrives in arbitrary pieces into lines: a line ends at "\n", and a "\r"
// right before it is dropped with it. Bytes are kept as they come, so a UTF-8 sequence cut
// between two pieces is whole again in its line. Pure; one body per splitter.
class LineSplitter {
public:
    // The lines completed by `bytes`, in order, without their terminators.
    QList<QByteArray> feed(QByteArrayView bytes);
    // The body ended: the last line when it had no terminator (none when it was empty).
    QList<QByteArray> finish();

private:
    QByteArray m_pending;
};
