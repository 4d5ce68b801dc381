#pragma once

#include "UrlOpener.h"

// The desktop's opener (QDesktopServices: xdg-open or the desktop portal). Needs a
// QGuiApplication.
class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};
