#pragma once

#include "ApplicationCatalog.h"

#include <QString>
#include <QStringList>
#include <optional>

// The applications of the XDG desktop entries: every "*.desktop" file below "applications" of
// the data folders, in their order of precedence, the first file of a desktop-file id winning
// (a user's own entry hides the system's). Listed are entries of type Application that are
// neither hidden nor marked NoDisplay and have a name.
//
// The desktop-file id is the path below "applications" with "/" made "-" and ".desktop" taken
// off ("org.gnome.TextEditor", "kde-kate"). An entry's identifier is its "StartupWMClass" when
// set, since that is the window class the window system reports for its windows, else that id.
//
// Files are read as UTF-8 and never executed; a file that does not read or parse is skipped.
class XdgApplicationCatalog : public ApplicationCatalog {
public:
    // `dataFolders` in precedence order, each holding an "applications" folder; `languageCode`
    // ("de", "en") picks the localized "Name[...]" when the entry has one.
    XdgApplicationCatalog(QStringList dataFolders, QString languageCode);

    // $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share and
    // /usr/share); relative entries are ignored. The language is the interface language at the
    // time of each read.
    static XdgApplicationCatalog fromEnvironment();

    QList<InstalledApplication> installedApplications() const override;

    // One desktop entry's row; none when it is not listed (see above).
    static std::optional<InstalledApplication> parseEntry(const QByteArray& contents,
                                                          const QString& desktopFileID,
                                                          const QString& languageCode);

private:
    QStringList m_dataFolders;
    // Empty: the interface language at the time of the read.
    QString m_languageCode;
};
