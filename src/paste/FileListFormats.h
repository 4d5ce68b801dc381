#pragma once

#include <Clipboard.h>
#include <StoredFileList.h>

#include <QByteArray>
#include <QStringList>

// The clipboard formats of a copied file list, for the programs that paste one: file managers
// take "text/uri-list" or, in the GNOME family (Nautilus, Nemo, Caja), only
// "x-special/gnome-copied-files"; text fields take the plain text.
class FileListFormats {
public:
    // Puts the list of `paths` (absolute, in order) into `content`: kUriListType,
    // kGnomeCopiedFilesType and the paths as UTF-8 plain text, each as data on demand (made when
    // a reader asks for it). Nothing for no paths.
    static void addTo(Clipboard::Content& content, const QStringList& paths);
    // The same for a whole list as the store keeps it, made into paths only for the format a
    // reader asks for (and dropped again), so that the bytes are those of the paths. A list that
    // does not decode offers no data.
    static void addTo(Clipboard::Content& content, const StoredFileList& list);

    // RFC 2483: one file URL a line, each ending in CR LF; every byte that may not stand in a
    // URL (space, non-ASCII, %, #, ?) is percent-encoded from the path's UTF-8.
    static QByteArray uriList(const QStringList& paths);
    // "copy", then the file URLs of uriList(), each on a line of its own (LF), no final LF.
    static QByteArray gnomeCopiedFiles(const QStringList& paths);
    // The paths as they stand, one a line (LF), no final LF: what a text field shows.
    static QByteArray plainText(const QStringList& paths);
};
