#pragma once

#include <QSet>
#include <QString>
#include <optional>

// What decides whether a clipboard change may enter the history: clipboard formats whose
// presence refuses a change (concealed, transient and generated content), the applications
// whose copies are never taken (password managers and the system's key stores), and the
// user's own list of excluded applications. A plain value, cheap to build for every change.
class SensitiveContentPolicy {
public:
    // Ordinals are stable: allow 0, skipInternal 1, blockedConcealed 2, blockedExcludedApp 3.
    enum class CaptureDecision { allow, skipInternal, blockedConcealed, blockedExcludedApp };

    SensitiveContentPolicy() = default;
    explicit SensitiveContentPolicy(QSet<QString> userExcludedBundleIDs);

    // Application identifiers the user excluded (on X11: WM_CLASS class names).
    const QSet<QString>& userExcludedBundleIDs() const { return m_userExcludedBundleIDs; }

    // Formats whose presence marks the content as concealed or transient. The nspasteboard.org
    // names are kept as they are: X11 target names are free strings, and programs that follow
    // that convention on X11 use the same names. KDE's password-manager hint is the X11 way of
    // saying the same. Built once, on first use; thread-safe.
    static const QSet<QString>& refusedPasteboardTypes();

    // Password managers and key stores, whatever the user's list says: the macOS bundle
    // identifiers and the WM_CLASS class names of their Linux versions. Built once, on first
    // use; thread-safe.
    static const QSet<QString>& defaultExcludedBundleIDs();

    // The decision for a change offering `types` while the application `frontAppID` was in
    // front (none: no front application, or one without identifier). In order: the program's
    // own marker skips; a refused format blocks as concealed; with no identifier the change is
    // allowed; an identifier on the default or the user's list blocks as excluded. Names are
    // compared exactly.
    CaptureDecision decide(const QSet<QString>& types,
                           const std::optional<QString>& frontAppID) const;

    bool operator==(const SensitiveContentPolicy& other) const = default;

private:
    QSet<QString> m_userExcludedBundleIDs;
};
