#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The content of one accepted clipboard change, as the watcher read it. A plain value.
struct CapturedContent {
    std::optional<QString> plainText;     // the clipboard's plain-text string
    std::optional<QByteArray> rtfData;    // the clipboard's rich-text data
    std::optional<QByteArray> pngImageData;  // the image as PNG bytes; none when files were found
    QList<QUrl> fileURLs;                 // copied files, in clipboard order; empty when none
    std::optional<QString> sourceAppBundleID;  // identifier of the front application at the change
    std::optional<QString> sourceAppName;      // its display name

    bool operator==(const CapturedContent& other) const = default;
};
