#pragma once

#include <AlertPresenter.h>
#include <FileDialogs.h>
#include <PassphrasePrompt.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The library window's own dialogs behind the three seams: each request is published as
// properties that the window's views show (a prompt with a hidden field, a save or open
// chooser, an error alert), and the views answer through the invokables. One request of each
// kind at a time: a second while one is open is answered with none at once.
//
// The typed passphrase passes through answerPassphrase() to the waiting caller and is kept
// nowhere here.
//
// Main thread only.
class LibraryDialogRequests : public QObject,
                              public PassphrasePrompt,
                              public FileDialogs,
                              public AlertPresenter {
    Q_OBJECT
    Q_PROPERTY(bool isPassphraseRequested READ isPassphraseRequested NOTIFY passphraseChanged)
    Q_PROPERTY(QString passphraseTitle READ passphraseTitle NOTIFY passphraseChanged)
    Q_PROPERTY(QString passphraseText READ passphraseText NOTIFY passphraseChanged)
    // "" while no chooser is asked for, "save" or "open".
    Q_PROPERTY(QString fileRequest READ fileRequest NOTIFY fileRequestChanged)
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName NOTIFY fileRequestChanged)
    Q_PROPERTY(bool isAlertShown READ isAlertShown NOTIFY alertChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertChanged)
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)

public:
    explicit LibraryDialogRequests(QObject* parent = nullptr);
    // Open requests are answered with none.
    ~LibraryDialogRequests() override;

    void askPassphrase(const QString& title, const QString& informativeText,
                       std::function<void(std::optional<QString>)> reply) override;
    void chooseSaveFile(const QString& suggestedFileName,
                        std::function<void(std::optional<QString>)> reply) override;
    void chooseOpenFile(std::function<void(std::optional<QString>)> reply) override;
    void showAlert(const QString& message, const QString& informativeText) override;

    bool isPassphraseRequested() const { return bool(m_passphraseReply); }
    const QString& passphraseTitle() const { return m_passphraseTitle; }
    const QString& passphraseText() const { return m_passphraseText; }
    const QString& fileRequest() const { return m_fileRequest; }
    const QString& suggestedFileName() const { return m_suggestedFileName; }
    bool isAlertShown() const { return m_alertShown; }
    const QString& alertMessage() const { return m_alertMessage; }
    const QString& alertText() const { return m_alertText; }

    // "OK" with the field's text / "Abbrechen" or closing the prompt.
    Q_INVOKABLE void answerPassphrase(const QString& passphrase);
    Q_INVOKABLE void cancelPassphrase();
    // The chooser's file (a local file address; any other address counts as cancelled).
    Q_INVOKABLE void answerFile(const QUrl& file);
    Q_INVOKABLE void cancelFile();
    Q_INVOKABLE void dismissAlert();
    // The window closes: every open request is answered with none and the alert goes.
    Q_INVOKABLE void cancelAll();

signals:
    void passphraseChanged();
    void fileRequestChanged();
    void alertChanged();

private:
    void askFile(const QString& kind, const QString& suggestedName,
                 std::function<void(std::optional<QString>)> reply);

    std::function<void(std::optional<QString>)> m_passphraseReply;
    QString m_passphraseTitle;
    QString m_passphraseText;
    std::function<void(std::optional<QString>)> m_fileReply;
    QString m_fileRequest;
    QString m_suggestedFileName;
    bool m_alertShown = false;
    QString m_alertMessage;
    QString m_alertText;
};
