#pragma once

#include "ClipItemKind.h"
#include "StoredFileList.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// One copied thing: a history entry, the content of a board item, the item being pasted.
// A plain value; equality compares every field.
struct ClipItem {
    std::optional<qint64> id;             // row id in clipItem; none until stored
    ClipItemKind kind = ClipItemKind::text;
    std::optional<QString> plainText;     // text of text/richText/url/color; file paths joined by "\n"
    std::optional<QByteArray> rtfData;
    std::optional<QByteArray> imageData;  // PNG
    std::optional<QByteArray> thumbnailData;  // JPEG, longer side at most 320 px
    std::optional<QString> ocrText;
    std::optional<QString> customTitle;   // an empty title counts as none when stored
    QStringList fileURLs;                 // file-system paths, in clipboard order
    // Set when a list read cut a long file list (ContentForm::listed): fileURLs and plainText
    // then hold only its first kListedFileCount paths, and this is how many it holds in all.
    // Whatever pastes, copies or stores such a clip opens it whole first, or, for a paste, reads
    // its whole list into wholeFileList.
    std::optional<qsizetype> wholeFileCount;
    // Beside wholeFileCount, for a paste only: the whole list as the store keeps it, made into
    // paths when a program asks for them. A clip holding it is still cut: it is never stored.
    std::optional<StoredFileList> wholeFileList;
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> sourceAppName;
    QDateTime createdAt;                  // UTC
    bool isPinned = false;
    QString contentHash;                  // lowercase hex; empty until the store sets it
    qint64 byteSize = 0;                  // UTF-8 length of plainText, or image byte count
    std::optional<QDateTime> expiresAt;

    // The paths a cut file list keeps: as many as a preview shows, and more than a title needs.
    static constexpr qsizetype kListedFileCount = 100;

    // A new, unsaved text clip of `text`: what the panel pastes for a text it computed (a
    // filled template, joined rows, a quick action's result). Kind text, no id, no title, no
    // source, not pinned, no expiry, an empty content hash; byteSize is the UTF-8 length.
    static ClipItem fromText(const QString& text,
                             const QDateTime& createdAt = QDateTime::currentDateTimeUtc());

    // The title shown in lists and menus. Never falls back to the kind label.
    QString displayTitle() const;

    bool operator==(const ClipItem& other) const = default;
};
