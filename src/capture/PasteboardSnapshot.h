#pragma once

#include "ClipItemFactory.h"

#include <Clipboard.h>

#include <QList>
#include <QString>
#include <optional>

// The saved content of the whole clipboard, put back after a paste. One entry per clipboard
// item, each holding only the formats whose data could be read; a snapshot always has at least
// one entry. The X11 clipboard holds one item, so a snapshot taken there has exactly one.
struct PasteboardSnapshot {
    QList<Clipboard::Content> items;

    bool operator==(const PasteboardSnapshot& other) const = default;
};

// The format that marks every clipboard write of this program: "application/x-" followed by
// the bundle identifier and ".internal". Its value is always kInternalMarkerValue.
QString internalMarkerType();
inline constexpr char kInternalMarkerValue[] = "1";

// The most bytes a snapshot takes of one format: as much as the history takes of its largest
// kind (an image). Larger data is never read, so it is not put back after a paste.
inline constexpr qint64 kMaxSnapshotFormatBytes = kMaxClipImageBytes;

// The limits of the bounded read (Clipboard::readBounded) that takes a snapshot: every format,
// each up to kMaxSnapshotFormatBytes.
const Clipboard::FormatLimits& snapshotFormatLimits();

// `content`, as a read within snapshotFormatLimits() gave it, as a snapshot. None when the
// clipboard was empty or offered a refused (concealed or transient) format: such content is
// never kept and so never put back; none too when it is overSnapshotLimit(). Formats that could
// not be read are left out; those over the limit are named in one line on stderr
// ("Tavrin: <selectionName>: ..."), `selectionName` as the user knows the selection.
std::optional<PasteboardSnapshot> makePasteboardSnapshot(
    const Clipboard::Content& content,
    const QString& selectionName = QStringLiteral("Zwischenablage"));

// Whether every format of `content` that had data was over its limit: nothing of it can be put
// back, and the clip had better stay than leave an emptied selection.
bool overSnapshotLimit(const Clipboard::Content& content);

// Replaces the clipboard's content by `snapshot` in one write, every item marked, so the
// watcher passes over the change. Items are merged into the one X11 item; a format present in
// several items keeps the data of the first.
void restorePasteboard(Clipboard& clipboard, const PasteboardSnapshot& snapshot);

// `entry` with the internal marker added.
Clipboard::Content makeMarkedPasteboardItem(const Clipboard::Content& entry);
