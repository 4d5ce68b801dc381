#pragma once

#include "LoginItem.h"

#include <QString>
#include <optional>

// Start at login through an XDG autostart entry: the file
// <config home>/autostart/<bundle identifier>.desktop, whose Exec line starts this executable.
//
// The config home is $XDG_CONFIG_HOME when that is an absolute path, else $HOME/.config when
// $HOME is absolute; without either there is no autostart folder: the program is not
// registered and cannot be.
//
// The program counts as registered only when that file is a desktop entry of type Application
// that is not hidden and whose Exec line runs exactly this executable. A file of the same name
// that runs something else (another program, or this program from an older location) is not
// ours: it counts as not registered and unregister() leaves it alone; registerItem() replaces
// it. Only absolute executable paths are written.
class XdgAutostartLoginItem : public LoginItem {
public:
    // `autostartFolder` empty: no folder (see above). `executablePath` must be absolute for
    // registerItem() to succeed.
    XdgAutostartLoginItem(QString autostartFolder, QString bundleIdentifier,
                          QString executablePath);

    // From the process environment, BundleInfo::bundleIdentifier() and the running
    // executable (QCoreApplication::applicationFilePath(); needs the application object).
    static XdgAutostartLoginItem fromEnvironment();
    // <config home>/autostart from the two variables' values (empty strings for unset); empty
    // when neither is absolute.
    static QString autostartFolderFor(const QString& xdgConfigHome, const QString& home);

    // The entry's path; empty without an autostart folder.
    QString filePath() const;

    bool isEnabled() const override;
    // Writes the entry atomically (a crash leaves the old file or the new one, never a part),
    // creating the autostart folder when needed.
    void registerItem() override;
    void unregister() override;

    // `path` as one Exec argument, in the file's escaped form: always quoted, with ", `, $ and
    // \ escaped inside the quotes, % doubled, then the value escapes of the file format applied
    // (a backslash written as two, a newline as \n).
    static QString execArgument(const QString& path);
    // The program (first argument) of an Exec value whose file escapes were already undone;
    // none when the value is empty or its quoting is broken.
    static std::optional<QString> execProgram(const QString& execValue);

private:
    QString m_autostartFolder;
    QString m_bundleIdentifier;
    QString m_executablePath;
};
