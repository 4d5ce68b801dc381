#pragma once

#include <QList>
#include <QString>

// An application installed for the user, as the desktop's application menu lists it.
struct InstalledApplication {
    // The name shown, in the interface language where the entry has one.
    QString name;
    // The identifier capture compares with the front application's: its window class where
    // the entry names one, else its desktop-file id without ".desktop".
    QString identifier;
    // An icon theme name ("org.gnome.TextEditor"), or an absolute image path; may be empty.
    QString icon;

    bool operator==(const InstalledApplication& other) const = default;
};

// The applications installed for the user.
//
// Reading may take a while (hundreds of small files): call it off the main thread. Safe to call
// from any thread.
class ApplicationCatalog {
public:
    virtual ~ApplicationCatalog();

    // Sorted by name (case-insensitive), then identifier; no two rows alike.
    virtual QList<InstalledApplication> installedApplications() const = 0;
};
