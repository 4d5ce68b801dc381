#pragma once

#include <Clipboard.h>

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
    // Whose copy it was read from; none where the clipboard cannot tell.
    std::optional<Clipboard::Ownership> ownership;

    // Equal when the content and its source application are; the copy it came from is no part
    // of the content.
    bool operator==(const CapturedContent& other) const {
        return plainText == other.plainText && rtfData == other.rtfData &&
               pngImageData == other.pngImageData && fileURLs == other.fileURLs &&
               sourceAppBundleID == other.sourceAppBundleID &&
               sourceAppName == other.sourceAppName;
    }
};
