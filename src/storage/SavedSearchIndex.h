#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class ClipSearchIndex;
class ContentCipher;

// The clip search index kept from one run to the next: written as the program ends, read by
// the next start instead of reading and opening every clip of the history again.
//
// The file holds every entry of the index (id, pin, creation time, folded text) in boxes
// sealed with the content key, each about kBoxBytes of plain text, so that a start opens them
// on several threads. Each box repeats the file's header and its own place, and the header
// counts the entries: a file cut short, boxes swapped or left out, another key or a changed
// byte make the whole file unusable, never a part of it.
//
// A saved index belongs to one state of the history: the database file's change counter and
// size from its header, which every committed change moves. A file saved for another state is
// not read. The file is 0600, replaced whole or not at all.
class SavedSearchIndex {
public:
    static inline const QString kFileName = QStringLiteral("search-index.sealed");
    static constexpr qsizetype kBoxBytes = qsizetype(1) << 20;

    // The state of a database file: its header's change counter and size in pages.
    struct Stamp {
        quint32 changeCounter = 0;
        quint32 pageCount = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    // The stamp of the SQLite file at `databasePath`; none when it cannot be read or is not a
    // database. Read it while no change of the database is being committed.
    static std::optional<Stamp> stampOf(const QString& databasePath);

    // Writes every entry of `index` to `path` for the history in state `stamp`, sealing the
    // boxes on up to `threads` threads. False when the file could not be written: then no
    // file is left, an earlier one included.
    static bool write(const QString& path, const ContentCipher& cipher,
                      const ClipSearchIndex& index, Stamp stamp, unsigned threads);

    // The index saved at `path` for state `stamp`, its entries appended unsigned in the order
    // they were saved (ClipSearchIndex::appendUnsigned), opened on up to `threads` threads.
    // None when there is no such file, when it was saved for another state, or when any part
    // of it does not open or read whole.
    static std::unique_ptr<ClipSearchIndex> read(const QString& path, const ContentCipher& cipher,
                                                 Stamp stamp, unsigned threads);
};
