#pragma once

#include <PanelTexts.h>

#include <QPointer>

// The fixed texts of the library window's views: the panel's lookup (German keys, a revision
// that rises when the language changes), and counts written the way the interface language
// writes numbers.
//
// Main thread only.
class LibraryTexts : public PanelTexts {
    Q_OBJECT

public:
    explicit LibraryTexts(AppEnvironment& environment, QObject* parent = nullptr);

    // A count ("%lld"): "1.234" in German, "1,234" in English.
    Q_INVOKABLE QString number(qint64 count) const;

private:
    QPointer<AppEnvironment> m_environment;
};
