#pragma once

#include <QtGlobal>

class QKeyEvent;

// Tells a held key's repeats from new presses. The X server repeats a held key as a release and
// a press with one and the same timestamp. Qt marks the pair as a repeat only when the press has
// already reached it while it handles the release, which a main thread that is quick, or just
// finished a long step, misses now and then; this also takes a press for a repeat when it
// carries the timestamp of the release of the same key just before it.
//
// Fed every key press and release of one window, in the order they arrive. Events without a
// timestamp (sent by the program itself) count by Qt's mark alone. Main thread only.
class KeyRepeatDetector {
public:
    // True when `event` is a repeat of a held key; a release only when Qt marked it.
    bool isRepeat(const QKeyEvent& event);

private:
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};
