#pragma once

#include <AlertPresenter.h>
#include <PassphrasePrompt.h>

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The library window's own prompts, drawn by its views (LibraryDialogs.qml) over the window:
// the passphrase prompt and the error alert. The views bind to the properties here and answer
// through the invokables; nothing of the answer is kept once it is handed on (a passphrase
// lives only in the reply).
//
// One passphrase request at a time: a second while one is open is answered with none at once;
// a new alert replaces the shown one.
//
// Main thread only.
class LibraryWindowDialogs : public QObject,
                             public PassphrasePrompt,
                             public AlertPresenter {
    Q_OBJECT
    Q_PROPERTY(bool passphraseOpen READ isPassphraseOpen NOTIFY passphraseChanged)
    Q_PROPERTY(QString passphraseTitle READ passphraseTitle NOTIFY passphraseChanged)
    Q_PROPERTY(QString passphraseText READ passphraseText NOTIFY passphraseChanged)
    Q_PROPERTY(bool alertOpen READ isAlertOpen NOTIFY alertChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertChanged)
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)

public:
    explicit LibraryWindowDialogs(QObject* parent = nullptr);
    // A request still open when the object goes is answered with none.
    ~LibraryWindowDialogs() override;

    void askPassphrase(const QString& title, const QString& informativeText,
                       std::function<void(std::optional<QString>)> reply) override;
    void showAlert(const QString& message, const QString& informativeText) override;

    bool isPassphraseOpen() const { return bool(m_passphraseReply); }
    const QString& passphraseTitle() const { return m_passphraseTitle; }
    const QString& passphraseText() const { return m_passphraseText; }
    bool isAlertOpen() const { return m_alertOpen; }
    const QString& alertMessage() const { return m_alertMessage; }
    const QString& alertText() const { return m_alertText; }

    // The prompt's "OK" with the field's text, as typed.
    Q_INVOKABLE void acceptPassphrase(const QString& passphrase);
    // "Abbrechen", Escape or closing the window.
    Q_INVOKABLE void cancelPassphrase();
    Q_INVOKABLE void closeAlert();
    // The prompt and the alert are closed, the prompt answered with none (the window closes).
    Q_INVOKABLE void cancelAll();

signals:
    void passphraseChanged();
    void alertChanged();

private:
    std::function<void(std::optional<QString>)> m_passphraseReply;
    QString m_passphraseTitle;
    QString m_passphraseText;
    bool m_alertOpen = false;
    QString m_alertMessage;
    QString m_alertText;
};
