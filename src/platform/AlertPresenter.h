#pragma once

#include <QString>

// Shows a modal error alert: a short message ("Import fehlgeschlagen") over an informative
// text (what went wrong, in the user's words) and the one default button "OK". Texts come in
// the interface language. Returns at once; the alert stays until the user closes it. An
// alert while another is shown replaces it.
//
// Main thread only.
class AlertPresenter {
public:
    virtual ~AlertPresenter();

    virtual void showAlert(const QString& message, const QString& informativeText) = 0;
};
