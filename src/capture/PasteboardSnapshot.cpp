/*
 * Copies a clipboard's content into a snapshot and later writes such a snapshot back in a single
 * write. Taking one yields none for refused types, empty content or content wholly over the size
 * limit. Writing back merges the snapshot's entries and adds the internal marker type, which tells
 * the program's own writes from foreign copies.
 */
#include "PasteboardSnapshot.h"

#include "SensitiveContentPolicy.h"

#include <BundleInfo.h>

#include <QSet>

#include <cstdio>

QString internalMarkerType() {
    static const QString type = QStringLiteral("application/x-") + BundleInfo::bundleIdentifier() +
                                QStringLiteral(".internal");
    return type;
}

const Clipboard::FormatLimits& snapshotFormatLimits() {
    static const Clipboard::FormatLimits limits{
        {QString::fromLatin1(Clipboard::kAnyOtherFormat), kMaxSnapshotFormatBytes}};
    return limits;
}

// True only when nothing but over-limit formats was offered: a lone oversized image gives true,
// the same image beside a short text gives false and the text is still kept.
bool overSnapshotLimit(const Clipboard::Content& content) {
    return content.data.isEmpty() && content.onDemand.isEmpty() &&
           !content.overLimitTypes.isEmpty();
}

std::optional<PasteboardSnapshot> makePasteboardSnapshot(const Clipboard::Content& content,
                                                         const QString& selectionName) {
    const QSet<QString> types(content.types.cbegin(), content.types.cend());
    // Tested before the diagnostic below, so refused content leaves no line on stderr.
    if (types.intersects(SensitiveContentPolicy::refusedPasteboardTypes())) {
        return std::nullopt;
    }
    if (content.isEmpty()) {
        return std::nullopt;
    }
    if (!content.overLimitTypes.isEmpty()) {
        std::fprintf(stderr,
                     "Tavrin: %s: %s größer als %lld Bytes, nach dem Einfügen nicht "
                     "wiederhergestellt\n",
                     selectionName.toUtf8().constData(),
                     content.overLimitTypes.join(QStringLiteral(", ")).toUtf8().constData(),
                     static_cast<long long>(kMaxSnapshotFormatBytes));
    }
    Clipboard::Content entry;
    for (const QString& type : content.types) {
        // A type without bytes is skipped, so the entry may list fewer types than the content.
        if (const auto bytes = content.dataFor(type)) {
            entry.setData(type, *bytes);
        }
    }
    if (overSnapshotLimit(content)) {
        return std::nullopt;
    }
    return PasteboardSnapshot{{entry}};
}

Clipboard::Content makeMarkedPasteboardItem(const Clipboard::Content& entry) {
    Clipboard::Content item = entry;
    item.setData(internalMarkerType(), QByteArray(kInternalMarkerValue));
    return item;
}

void restorePasteboard(Clipboard& clipboard, const PasteboardSnapshot& snapshot) {
    Clipboard::Content merged;
    for (const Clipboard::Content& entry : snapshot.items) {
        const Clipboard::Content item = makeMarkedPasteboardItem(entry);
        for (const QString& type : item.types) {
            const auto bytes = item.dataFor(type);
            // The first entry that has a type wins: if two carry plain text, the second's is
            // ignored.
            if (bytes && !merged.hasType(type)) {
                merged.setData(type, *bytes);
            }
        }
    }
    // Reached when the snapshot has no entries, since each entry brings at least the marker.
    if (merged.isEmpty()) {
        // An empty snapshot cannot be made; still never leave an unmarked change behind.
        merged = makeMarkedPasteboardItem({});
    }
    clipboard.write(merged);
}
