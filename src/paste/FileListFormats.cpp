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

}  // namespace

void FileListFormats::addTo(Clipboard::Content& content, const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    content.setData(QString::fromLatin1(Clipboard::kUriListType), uriList(paths));
    content.setData(QString::fromLatin1(Clipboard::kGnomeCopiedFilesType), gnomeCopiedFiles(paths));
    content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), plainText(paths));
}

QByteArray FileListFormats::uriList(const QStringList& paths) {
    QByteArray list;
    for (const QByteArray& url : fileUrls(paths)) {
        list += url + "\r\n";
    }
    return list;
}

QByteArray FileListFormats::gnomeCopiedFiles(const QStringList& paths) {
    QList<QByteArray> lines = fileUrls(paths);
    lines.prepend(QByteArrayLiteral("copy"));
    return lines.join('\n');
}

QByteArray FileListFormats::plainText(const QStringList& paths) {
    return paths.join(QLatin1Char('\n')).toUtf8();
}
