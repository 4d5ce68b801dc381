#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Tells from the wake-ups of a running input whether it still records. Qt's PulseAudio input
// reports neither a state change nor an error when its stream dies while its device goes away
// or the sound server drops the stream: it keeps waking the reader every period, and each read
// of the dead stream brings nothing and writes a warning of the sound server's client library
// on stderr. So the device is looked for before each read, and a stream that stays listed but
// brings nothing for longer than it should counts as failed.
//
// A stream brings its data in pieces as the sound server hands them on: most inputs every few
// tens of milliseconds, but a source that fills whole fragments first (a pipe, a network or a
// filter source with a large fragment) hands over seconds at once, and the reader is woken with
// nothing in between. The next piece is due once the time the last one covered has passed: the
// silence allowed after a piece is that time plus kLongestSilenceMs. On a busy machine a piece
// may come in parts, with or without empty wake-ups between them: so the time the data covers
// is added up, each part's from when the time of the parts before it runs out (or from its
// read, when that has passed). How far that reaches beyond the read is held to
// kLongestPieceMs: a source a little faster than the clock would otherwise be allowed ever
// longer silences.
//
// A stream that has not brought anything yet is only starting: until its first data it is
// held to kStartUpGraceMs instead.
//
// A wake-up that brings nothing is no sign of its own: after the reader was held up, the input
// hands the whole backlog to the first read and wakes the reader once more for every period it
// missed, all at the same moment and all empty.
//
// One recording at a time, on one thread; times are milliseconds of one monotonic clock.
class AudioInputWatch {
public:
    // How long a listed input may bring no data beyond the time its data covered before it
    // counts as failed.
    static constexpr qint64 kLongestSilenceMs = 1000;
    // The most time the data in hand may cover beyond the moment it was read: more than any
    // input hands over at once (PulseAudio's default fragment is 2 s).
    static constexpr qint64 kLongestPieceMs = 4000;
    // How long a listed input may take from the start of a recording to its first data before
    // it counts as failed. A sound server hands a new stream its first data only once a whole
    // fragment is filled: with PulseAudio's default fragment of 2 s that is 1.9 to 2.1 s after
    // the start, for a virtual source and an echo canceller as for a plain microphone (a
    // PipeWire filter chain takes about 0.1 s). Twice that, with room for a busy machine.
    static constexpr qint64 kStartUpGraceMs = 5000;

    // A recording of `bytesPerSecond` (more than 0) begins at `nowMs`.
    void start(qint64 nowMs, qint64 bytesPerSecond);
    // Before a read: the cause of the failure when the input the recording was opened on is no
    // longer among the desktop's inputs (`listed` false); then the input is not to be read.
    std::optional<QString> beforeRead(bool listed) const;
    // After a read at `nowMs` that brought `bytes`: the cause of the failure when the input has
    // brought nothing for kLongestSilenceMs beyond the time its data covered, or for longer than
    // kStartUpGraceMs since the start when it has brought none yet.
    std::optional<QString> afterRead(qint64 nowMs, qsizetype bytes);

private:
    qint64 m_bytesPerSecond = 1;
    qint64 m_lastDataMs = 0;  // the start until the first data
    qint64 m_coveredUntilMs = 0;  // when the time the data so far covered runs out
    bool m_delivered = false;
};
