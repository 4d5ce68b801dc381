#include "FileListFormats.h"

#include <QUrl>

namespace {

QList<QByteArray> fileUrls(const QStringList& paths) {
    QList<QByteArray> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path).toEncoded());
    }
    return urls;
}

QByteArray uriListOf(const QList<QByteArray>& urls) {
    QByteArray list;
    for (const QByteArray& url : urls) {
        list += url + "\r\n";
    }
    return list;
}

QByteArray gnomeCopiedFilesOf(QList<QByteArray> urls) {
    urls.prepend(QByteArrayLiteral("copy"));
    return urls.join('\n');
}

}  // namespace

void FileListFormats::addTo(Clipboard::Content& content, const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    // Encoded once for both lists: a select-all in a large folder is 100,000 paths.
    const QList<QByteArray> urls = fileUrls(paths);
    content.setData(QString::fromLatin1(Clipboard::kUriListType), uriListOf(urls));
    content.setData(QString::fromLatin1(Clipboard::kGnomeCopiedFilesType), gnomeCopiedFilesOf(urls));
    content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), plainText(paths));
}

QByteArray FileListFormats::uriList(const QStringList& paths) {
    return uriListOf(fileUrls(paths));
}

QByteArray FileListFormats::gnomeCopiedFiles(const QStringList& paths) {
    return gnomeCopiedFilesOf(fileUrls(paths));
}

QByteArray FileListFormats::plainText(const QStringList& paths) {
    return paths.join(QLatin1Char('\n')).toUtf8();
}
