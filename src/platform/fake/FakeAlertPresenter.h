/*
 * Stands in for a real alert presenter in tests: showAlert() only appends to a list, which a test
 * compares through alerts() and empties with clear().
 */
#pragma once

#include "AlertPresenter.h"

#include <QList>
#include <QString>

// Records the alerts it is asked to show, oldest first.
class FakeAlertPresenter : public AlertPresenter {
public:
    // Defaulted equality lets whole lists be compared.
    struct Alert {
        QString message;
        QString informativeText;
        bool operator==(const Alert&) const = default;
    };

    void showAlert(const QString& message, const QString& informativeText) override {
        m_alerts.append({message, informativeText});
    }

    const QList<Alert>& alerts() const { return m_alerts; }
    void clear() { m_alerts.clear(); }

private:
    QList<Alert> m_alerts;
};
