#pragma once

#include <QString>
#include <functional>
#include <optional>

// The desktop's file choosers, modal to the window that asks.
//
// Paths are absolute local file paths. The dialogs only choose: nothing is read or written,
// and no file type is enforced (any file can be chosen or named).
//
// Main thread only.
class FileDialogs {
public:
    virtual ~FileDialogs();

    // Asks where to save, with `suggestedFileName` in the name field; calls `reply` once, on
    // the main thread, with the chosen path (which may name an existing file the user agreed
    // to replace) or none when cancelled. May reply before returning. A request while one is
    // open is answered with none at once.
    virtual void chooseSaveFile(const QString& suggestedFileName,
                                std::function<void(std::optional<QString>)> reply) = 0;
    // Asks for one existing file to open; `reply` as above.
    virtual void chooseOpenFile(std::function<void(std::optional<QString>)> reply) = 0;
};
