#pragma once

#include <Board.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AlertPresenter;
class AppEnvironment;
class FileDialogs;
class LibraryState;
class PassphrasePrompt;
class TaskRunner;

// Board export to an encrypted ".tavrinboard" file and its import, started from the sidebar.
//
// Each run asks through the seams (passphrase prompt, file dialogs), then does the key
// derivation, encryption or decryption and the file work on a background thread, and hands
// the result back to the main thread. While a run is under way `isBusy` is true, and a second
// export or import is ignored; the window stays responsive.
//
// Export: the passphrase (at least 8 characters, counted as the user sees them), then the save
// dialog offering "<board name>.tavrinboard"; the file is written atomically (a temporary file
// renamed over the chosen one, readable by its owner only), so a failure never leaves a
// half-written or emptied file. Failures show "Export fehlgeschlagen" with their description.
//
// Import: the open dialog (any file), then the passphrase; everything the file holds (history
// clips and boards) is stored in one transaction, so a failure stores nothing. Failures show
// "Import fehlgeschlagen" with "Das ist keine gültige Tavrin-Sicherung.", "Passphrase falsch
// oder Datei beschädigt." or the system's reason. The lists are reloaded after every import
// that read a file, failed or not; after a successful one the refresh token rises so the panel
// reloads too. Imported boards come last, in no group, and are not selected.
//
// The passphrase lives only in the values of a run; it is never stored, logged or shown.
//
// Main thread only (the background part touches only the stores and the file).
class BoardTransfer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged)

public:
    static constexpr qsizetype kMinimumPassphraseLength = 8;  // user-perceived characters

    // The seams and the runner must outlive the object. The environment and the state are
    // watched: results that arrive after either is gone are dropped.
    BoardTransfer(AppEnvironment& environment, LibraryState& state, PassphrasePrompt& prompt,
                  FileDialogs& fileDialogs, AlertPresenter& alerts, TaskRunner& taskRunner,
                  QObject* parent = nullptr);
    // Waits for a background part that is running right now (it touches the stores); one that
    // has not started yet never will.
    ~BoardTransfer() override;

    bool isBusy() const { return m_busy; }

    // The typed text when it is a passphrase (at least kMinimumPassphraseLength characters,
    // as typed, nothing trimmed); none for a cancelled prompt or a shorter text.
    static std::optional<QString> acceptedPassphrase(const std::optional<QString>& typed);

    // Asks for a passphrase with the German `titleKey` (looked up in the interface language)
    // and the shared explanation; `reply` gets an accepted passphrase or none.
    void promptBoardPassphrase(const QString& titleKey,
                               std::function<void(std::optional<QString>)> reply);

    // Exports the board (by its stored id). A board without id, a cancelled prompt or dialog
    // end the run silently. Callers unlock a locked board first (the sidebar does).
    void exportBoardWithPassphrase(const Board& board);
    // Imports a chosen file.
    Q_INVOKABLE void importBoardFile();

signals:
    void busyChanged();
    // A run ended, whatever its outcome (tests and views wait for it).
    void finished();

private:
    struct Job;

    void setBusy(bool busy);
    // Runs `work` in the background; `done` gets its error text (empty on success) on the
    // main thread, unless this object is gone by then.
    void runJob(std::function<void()> work, std::function<void(const QString& error)> done);
    void finishRun();

    QPointer<AppEnvironment> m_environment;
    QPointer<LibraryState> m_state;
    PassphrasePrompt& m_prompt;
    FileDialogs& m_fileDialogs;
    AlertPresenter& m_alerts;
    TaskRunner& m_taskRunner;
    bool m_busy = false;
    std::shared_ptr<Job> m_job;  // the background part under way, if any
};
