#pragma once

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

// The clipboard's content as a snapshot; none when the clipboard is empty or offers a refused
// (concealed or transient) format: such content is never kept and so never put back. Formats
// that cannot be read are left out.
std::optional<PasteboardSnapshot> snapshotPasteboard(const Clipboard& clipboard);

// Replaces the clipboard's content by `snapshot` in one write, every item marked, so the
// watcher passes over the change. Items are merged into the one X11 item; a format present in
// several items keeps the data of the first.
void restorePasteboard(Clipboard& clipboard, const PasteboardSnapshot& snapshot);

// `entry` with the internal marker added.
Clipboard::Content makeMarkedPasteboardItem(const Clipboard::Content& entry);
