#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

class AppEnvironment;

// The state and actions of the settings window's "Allgemein" tab: the interface language, start
// at login, the display size of the panel's text, restoring the clipboard after a paste and
// whether direct pasting works (the environment's XTest state). The panel's hot key is the
// window model's recorder, shared with the "Kurzbefehle" tab.
//
// Nothing is written while the tab loads or redraws: each setter is a user's action, and the
// view calls it only from the control's own user signal. Start at login is the one value held
// here: it is read from the login item when the controller is made and each time the tab is
// shown; a failed change is dropped without a message and the value is read again, so the
// switch shows the registration as it is.
//
// Main thread only. The environment must outlive the controller.
class GeneralSettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int language READ language NOTIFY changed)
    Q_PROPERTY(QStringList languageNames READ languageNames CONSTANT)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY changed)
    Q_PROPERTY(QStringList displaySizeTitleKeys READ displaySizeTitleKeys CONSTANT)
    Q_PROPERTY(int displaySizeIndex READ displaySizeIndex NOTIFY changed)
    Q_PROPERTY(bool restoreClipboard READ restoreClipboard NOTIFY changed)
    Q_PROPERTY(bool directPasteReady READ directPasteReady NOTIFY changed)
    Q_PROPERTY(bool waylandSession READ waylandSession NOTIFY changed)

public:
    // The display sizes offered, in points, in the order of their segments.
    static constexpr std::array<double, 3> kDisplaySizes = {13.0, 14.0, 15.5};

    explicit GeneralSettingsController(AppEnvironment& environment, QObject* parent = nullptr);

    // Reads start at login again; run each time the tab is shown. Writes nothing.
    Q_INVOKABLE void loadSettings();

    // Index into kAllAppLanguages of the interface language.
    int language() const;
    // The user picked a language: the whole program follows at once.
    Q_INVOKABLE void chooseLanguage(int index);
    // "Deutsch", "English": each language in its own words, in every interface language.
    QStringList languageNames() const;

    bool launchAtLogin() const { return m_launchAtLogin; }
    // The user flipped the switch: registers or removes the login item. The same value again
    // does nothing.
    Q_INVOKABLE void setLaunchAtLogin(bool on);

    // Text keys of the segments: "Kompakt", "Standard", "Groß".
    QStringList displaySizeTitleKeys() const;
    // The segment of the current display size; -1 for a size that is none of them (the stored
    // value stays until the user picks one).
    int displaySizeIndex() const;
    static int displaySizeIndexFor(double points);
    Q_INVOKABLE void chooseDisplaySize(int index);

    // Read from the settings at every call.
    bool restoreClipboard() const;
    Q_INVOKABLE void setRestoreClipboard(bool on);

    // Trusted synthetic input outside a Wayland session, where it reaches X11 windows only.
    bool directPasteReady() const;
    bool waylandSession() const;
    // "Einrichtung öffnen …": brings the setup window to the front.
    Q_INVOKABLE void openSetup();

signals:
    void changed();

private:
    bool readLaunchAtLogin() const;

    QPointer<AppEnvironment> m_environment;
    bool m_launchAtLogin = false;
};
