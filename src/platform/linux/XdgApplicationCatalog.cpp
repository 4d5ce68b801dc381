/*
 * Lists the installed applications from the desktop entries below a set of data folders.
 * fromEnvironment() sets the folders in order of precedence; installedApplications() walks them in
 * that order, lets the first file with a given ID win, and hands its bytes to parseEntry(), which
 * gives a row or nothing. The rows are then sorted by name. The disk is read anew on each call.
 */
#include "XdgApplicationCatalog.h"

#include <AppLanguage.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Desktop files are small; anything larger is not one.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

// Undoes the escapes of a string value: \s \n \t \r \\.
QString unescaped(QStringView value) {
    // Works from left to right and consumes both characters of an escape, so an escaped backslash
    // followed by "s" gives a backslash and an "s", not a space. An unknown escape keeps its
    // backslash, and so does a lone one at the end.
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 's': result.append(QLatin1Char(' ')); break;
            case 'n': result.append(QLatin1Char('\n')); break;
            case 't': result.append(QLatin1Char('\t')); break;
            case 'r': result.append(QLatin1Char('\r')); break;
            case '\\': result.append(QLatin1Char('\\')); break;
            default:
                result.append(QLatin1Char('\\'));
                result.append(next);
        }
    }
    return result;
}

// Only the lower-case word counts: "True", "1" and a missing key (an empty string) are all false.
bool isTrue(const QString& value) { return value.trimmed() == QLatin1String("true"); }

}  // namespace

XdgApplicationCatalog::XdgApplicationCatalog(QStringList dataFolders, QString languageCode)
    : m_dataFolders(std::move(dataFolders)), m_languageCode(std::move(languageCode)) {}

XdgApplicationCatalog XdgApplicationCatalog::fromEnvironment() {
    QStringList folders;
    const auto addIfAbsolute = [&folders](const QString& folder) {
        // Keeps the first place of a repeated folder, since order is precedence. The comparison is
        // textual: "/usr/share" and "/usr/share/" count as two.
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && !folders.contains(folder)) {
            folders.append(folder);
        }
    };
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is treated like an unset variable and falls back to the folder under the
    // home directory.
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)) {
        addIfAbsolute(dataHome);
    } else if (const QString home = QDir::homePath(); !home.isEmpty()) {
        addIfAbsolute(home + QStringLiteral("/.local/share"));
    }
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        addIfAbsolute(folder);
    }
    // The empty language makes installedApplications() ask for the current one at each call, so a
    // later change of language is followed.
    return XdgApplicationCatalog(folders, QString());
}

std::optional<InstalledApplication> XdgApplicationCatalog::parseEntry(
    const QByteArray& contents, const QString& desktopFileID, const QString& languageCode) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(contents);
    // One invalid byte sequence rejects the whole entry, even outside the main group.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    QHash<QString, QString> values;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (sawMainGroup && inMainGroup) {
                break;  // the main group ended; action groups follow
            }
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with an empty key (0).
        if (equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed().toString();
        // The first of repeated keys wins.
        if (!values.contains(key)) {
            // Trimmed before unescaping, so that a space written as \s at either end is not lost
            // here.
            values.insert(key, unescaped(line.mid(equals + 1).trimmed()));
        }
    }
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application") ||
        isTrue(values.value(QStringLiteral("NoDisplay"))) ||
        isTrue(values.value(QStringLiteral("Hidden")))) {
        return std::nullopt;
    }
    // The code must match the key exactly: "de" looks up "Name[de]", and "pt_BR" does not try
    // "Name[pt]" before the plain name.
    QString name = values.value(QStringLiteral("Name[%1]").arg(languageCode));
    if (name.isEmpty()) {
        name = values.value(QStringLiteral("Name"));
    }
    name = name.trimmed();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    InstalledApplication application;
    application.name = name;
    const QString windowClass = values.value(QStringLiteral("StartupWMClass")).trimmed();
    // The window class is preferred as the identifier; the file's ID stands in when the entry
    // names none.
    application.identifier = windowClass.isEmpty() ? desktopFileID : windowClass;
    application.icon = values.value(QStringLiteral("Icon")).trimmed();
    return application;
}

QList<InstalledApplication> XdgApplicationCatalog::installedApplications() const {
    const QString language = m_languageCode.isEmpty()
                                 ? AppLanguages::localeIdentifier(AppLanguages::current())
                                 : m_languageCode;
    QSet<QString> seenIDs;
    QList<InstalledApplication> result;
    for (const QString& dataFolder : m_dataFolders) {
        const QString root = QDir(dataFolder).filePath(QStringLiteral("applications"));
        QStringList files;
        // Unreadable files are not listed at all, so they do not claim an ID and a later folder
        // can still supply it.
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            files.append(it.next());
        }
        // The order also settles clashes within a folder: "a-b.desktop" and "a/b.desktop" share
        // the ID "a-b", and the former sorts first.
        files.sort();  // the same listing on every run
        for (const QString& path : std::as_const(files)) {
            // The path below the root becomes the ID: "kde/foo.desktop" loses its suffix and turns
            // into "kde-foo".
            QString id = QDir(root).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIDs.contains(id)) {
                continue;
            }
            // Claimed before the file is read, so an entry that is hidden, too large or malformed
            // still masks those of the same ID in later folders. This is how a user's own file
            // with Hidden=true removes a system-wide application.
            seenIDs.insert(id);
            QFile file(path);
            if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly)) {
                continue;
            }
            if (std::optional<InstalledApplication> row =
                    parseEntry(file.read(kMaxEntryBytes), id, language)) {
                // Files with different IDs can give equal rows, for instance through the same name
                // and window class; one is kept.
                if (!result.contains(*row)) {
                    result.append(*row);
                }
            }
        }
    }
    // Names differing only in case are ordered by the exact comparison ("Files" before "files"),
    // and equal names by identifier, so the order does not depend on the folders walked.
    std::sort(result.begin(), result.end(),
              [](const InstalledApplication& a, const InstalledApplication& b) {
                  const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
                  if (byName != 0) return byName < 0;
                  const int exact = QString::compare(a.name, b.name);
                  if (exact != 0) return exact < 0;
                  return a.identifier < b.identifier;
              });
    return result;
}
