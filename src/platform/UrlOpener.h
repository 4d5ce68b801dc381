#pragma once

#include <QUrl>

// Hands a link to the desktop, which opens it in the user's default application for it (the
// web browser for http and https).
//
// Main thread only. Callers decide which links may be opened; the opener opens what it is
// given.
class UrlOpener {
public:
    virtual ~UrlOpener();

    // False when the desktop refused the link or has no application for it.
    virtual bool open(const QUrl& url) = 0;
};
