#pragma once

#include <PanelTexts.h>

#include <QPointer>

// The fixed texts of the library window's views: the panel's lookup (German keys, a revision
// that rises when the language changes), and texts that carry a count, the number written the
// way the interface language writes it.
//
// Main thread only.
class LibraryTexts : public PanelTexts {
    Q_OBJECT

public:
    explicit LibraryTexts(AppEnvironment& environment, QObject* parent = nullptr);

    // The text for `key` with "%lld" replaced by `count`.
    Q_INVOKABLE QString counted(const QString& key, qint64 count) const;
    // A bare count ("%lld").
    Q_INVOKABLE QString number(qint64 count) const;
    // The text for `key` with "%@" replaced by `text` as it stands.
    Q_INVOKABLE QString named(const QString& key, const QString& text) const;

private:
    QPointer<AppEnvironment> m_environment;
};
