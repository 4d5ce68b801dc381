#pragma once

#include <QString>

// Shows a folder to the user in the desktop's file manager, selected in its parent folder where
// the file manager can do that.
//
// Main thread only. Never blocks: the file manager is asked and the call returns; what the
// desktop does with the request is not reported back.
class FolderRevealer {
public:
    virtual ~FolderRevealer();

    // `path` is absolute and names an existing folder.
    virtual void reveal(const QString& path) = 0;
};
