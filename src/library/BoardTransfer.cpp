/*
 * Runs the export and import of a passphrase-protected board file as a chain of callbacks, each
 * starting the next. Export asks for the passphrase and then the target file; import asks for the
 * file first. The slow part then goes through runJob() to a background thread, and its outcome
 * comes back to the main thread as an error text, empty on success. The busy flag admits one run
 * at a time, so every way out of a started run must reach finishRun() while the owner exists. The
 * callbacks hold the owner by QPointer, because it can go while a dialog is open.
 */
#include "BoardTransfer.h"

#include "LibraryState.h"

#include <AppEnvironment.h>
#include <BackupError.h>
#include <BackupService.h>
#include <BoardStore.h>
#include <ClipStore.h>
#include <Thumbnail.h>

#include <AlertPresenter.h>
#include <FileDialogs.h>
#include <PassphrasePrompt.h>
#include <TaskRunner.h>

#include <AppLanguage.h>
#include <TavrinError.h>
#include <TextHelpers.h>

#include <QFile>

#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

namespace {

// These are keys: they pass through localized() at the moment of showing, so they follow the
// language set by then.
const QString kExportTitle = QStringLiteral("Passphrase für den Board-Export festlegen");
const QString kImportTitle = QStringLiteral("Passphrase der Board-Datei eingeben");
const QString kPassphraseHint = QStringLiteral(
    "Mindestens 8 Zeichen. Der Empfänger braucht dieselbe Passphrase – ohne sie ist die Datei "
    "wertlos.");
const QString kExportFailed = QStringLiteral("Export fehlgeschlagen");
const QString kImportFailed = QStringLiteral("Import fehlgeschlagen");

// The user's words for a failure of the background part.
QString describe(const std::exception& error) {
    // A TavrinError brings its own description; any other exception is shown by its what() text,
    // read as UTF-8.
    if (const auto* known = dynamic_cast<const TavrinError*>(&error)) return known->description();
    return QString::fromUtf8(error.what());
}

}  // namespace

// The background part of one run. The owner may go while it waits or runs: a part that has
// not started then never starts, and the owner's destructor waits for one that runs.
struct BoardTransfer::Job {
    // Goes from waiting to running to done, or straight from waiting to done when the owner left
    // first. Phase and `abandoned` are read and written only under the mutex. The closure shares
    // ownership of the job, so both outlive the owner.
    enum class Phase { waiting, running, done };
    std::mutex mutex;
    std::condition_variable ended;
    Phase phase = Phase::waiting;
    bool abandoned = false;
};

BoardTransfer::BoardTransfer(AppEnvironment& environment, LibraryState& state,
                             PassphrasePrompt& prompt, FileDialogs& fileDialogs,
                             AlertPresenter& alerts, TaskRunner& taskRunner, QObject* parent)
    : QObject(parent),
      m_environment(&environment),
      m_state(&state),
      m_prompt(prompt),
      m_fileDialogs(fileDialogs),
      m_alerts(alerts),
      m_taskRunner(taskRunner) {}

BoardTransfer::~BoardTransfer() {
    if (!m_job) return;
    std::unique_lock lock(m_job->mutex);
    m_job->abandoned = true;
    // Returns at once for a waiting or finished job and blocks only for a running one, whose work
    // uses plain pointers to the stores. That work must therefore never wait for the thread that
    // destroys the owner.
    m_job->ended.wait(lock, [&] { return m_job->phase != Job::Phase::running; });
}

// No input and too short an input both come out as none, so the callers have a single case in
// which to end the run.
std::optional<QString> BoardTransfer::acceptedPassphrase(const std::optional<QString>& typed) {
    if (!typed || TextHelpers::characterCount(*typed) < kMinimumPassphraseLength) {
        return std::nullopt;
    }
    return typed;
}

void BoardTransfer::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

void BoardTransfer::finishRun() {
    // Busy is cleared before the signal, so a slot connected to finished() can already start the
    // next run.
    setBusy(false);
    emit finished();
}

void BoardTransfer::promptBoardPassphrase(const QString& titleKey,
                                          std::function<void(std::optional<QString>)> reply) {
    m_prompt.askPassphrase(localized(titleKey), localized(kPassphraseHint),
                           [reply = std::move(reply)](std::optional<QString> typed) {
                               reply(acceptedPassphrase(typed));
                           });
}

// `work` runs in the background and reports failure by throwing; `done` runs on the main thread
// and gets an empty text on success. It is not called once the owner is gone.
void BoardTransfer::runJob(std::function<void()> work,
                           std::function<void(const QString& error)> done) {
    auto job = std::make_shared<Job>();
    // Replaces the job of the run before, which has reached done by then: the busy flag is cleared
    // only after that.
    m_job = job;
    QPointer<BoardTransfer> self(this);
    TaskRunner* runner = &m_taskRunner;
    // `mutable` lets `done` be moved out of the closure further down instead of being copied.
    m_taskRunner.runInBackground([job, self, runner, work = std::move(work),
                                  done = std::move(done)]() mutable {
        {
            // The test and the step to running share one lock. The destructor thus either sets
            // `abandoned` first and the work never starts, or finds it running and waits.
            std::lock_guard lock(job->mutex);
            if (job->abandoned) {
                job->phase = Job::Phase::done;
                return;
            }
            job->phase = Job::Phase::running;
        }
        QString error;
        // A caught exception becomes text, so the phase still reaches done below and a waiting
        // destructor wakes. bad_alloc derives from std::exception and has to be caught before it.
        try {
            work();
        } catch (const std::bad_alloc&) {
            error = localized(QStringLiteral("Zu wenig Arbeitsspeicher."));
        } catch (const std::exception& failure) {
            error = describe(failure);
        }
        bool abandoned = false;
        {
            std::lock_guard lock(job->mutex);
            job->phase = Job::Phase::done;
            abandoned = job->abandoned;
        }
        job->ended.notify_all();
        // After the owner went the runner may be going too; nothing more is handed back.
        if (abandoned) return;
        // The owner can still go between this hand-over and the call, so `self` is tested again on
        // the main thread, where the owner lives.
        runner->runOnMain([self, error, done = std::move(done)] {
            if (self) done(error);
        });
    });
}

// --- Export ----------------------------------------------------------------------------------

void BoardTransfer::exportBoardWithPassphrase(const Board& board) {
    if (!board.id || m_busy || !m_environment) return;
    // Set before the first dialog opens, so a second call during the dialogs returns at the test
    // above.
    setBusy(true);
    // Id and file name are copied because the callbacks run later, when the `board` reference may
    // no longer be valid.
    const qint64 boardID = *board.id;
    const QString fileName = BackupService::boardExportFileName(board.name);
    QPointer<BoardTransfer> self(this);
    promptBoardPassphrase(kExportTitle, [self, boardID, fileName](std::optional<QString> pass) {
        if (!self) return;
        if (!pass) {
            self->finishRun();
            return;
        }
        self->m_fileDialogs.chooseSaveFile(
            fileName, [self, boardID, pass = *pass](std::optional<QString> path) {
                if (!self) return;
                if (!path || path->isEmpty() || !self->m_environment) {
                    self->finishRun();
                    return;
                }
                BoardStore* boards = &self->m_environment->boardStore();
                // The work gets copies and the store pointer but not `self`, so the background
                // thread does not touch this object.
                self->runJob(
                    [boards, boardID, pass, path = *path] {
                        // The payload is built and encrypted in full before writeFile() is
                        // entered; an exception from either step ends the job with nothing
                        // written.
                        const BackupService::Export made =
                            BackupService::makeBoardPayload(boardID, *boards);
                        // Written beside the target and renamed over it: a failure leaves an
                        // existing file as it was.
                        BackupService::writeFile(path,
                                                 BackupService::encrypt(made.payload, pass));
                    },
                    [self](const QString& error) {
                        if (!error.isEmpty()) {
                            self->m_alerts.showAlert(localized(kExportFailed), error);
                        }
                        self->finishRun();
                    });
            });
    });
}

// --- Import ----------------------------------------------------------------------------------

void BoardTransfer::importBoardFile() {
    if (m_busy || !m_environment) return;
    setBusy(true);
    QPointer<BoardTransfer> self(this);
    m_fileDialogs.chooseOpenFile([self](std::optional<QString> path) {
        if (!self) return;
        if (!path || path->isEmpty()) {
            self->finishRun();
            return;
        }
        self->promptBoardPassphrase(kImportTitle, [self, path = *path](
                                                      std::optional<QString> pass) {
            if (!self) return;
            if (!pass || !self->m_environment) {
                self->finishRun();
                return;
            }
            AppEnvironment* env = self->m_environment;
            AppDatabase* database = &env->database();
            ClipStore* clips = &env->store();
            BoardStore* boards = &env->boardStore();
            self->runJob(
                [database, clips, boards, path, pass = *pass] {
                    // Any file can be chosen: one that is not ours (a film, say) is told
                    // apart by its first bytes before all of it is read into memory.
                    {
                        // A file shorter than the magic yields fewer bytes and is refused as well.
                        // One that cannot be opened passes this test and is left to readFile().
                        // The inner block closes the probe before the file is read again.
                        QFile probe(path);
                        if (probe.open(QIODevice::ReadOnly) &&
                            probe.read(BackupService::kMagic.size()) !=
                                BackupService::kMagic) {
                            throw BackupError(BackupError::Case::invalidFormat);
                        }
                    }
                    // Database and stores come into play only after decrypt() has returned, so an
                    // exception up to here leaves the stored boards as they were.
                    const BackupService::Payload payload =
                        BackupService::decrypt(BackupService::readFile(path), pass);
                    BackupService::importPayload(payload, *database, *clips, *boards,
                                                 &makeJPEGThumbnail);
                },
                [self](const QString& error) {
                    // Reloaded either way: the lists show what is stored now.
                    if (self->m_state && self->m_environment) {
                        self->m_state->reload(*self->m_environment);
                    }
                    if (error.isEmpty()) {
                        // Only a successful import bumps the token, and it does so after the
                        // reload.
                        if (self->m_environment) self->m_environment->bumpRefreshToken();
                    } else {
                        self->m_alerts.showAlert(localized(kImportFailed), error);
                    }
                    // Comes last, so slots of finished() run after the reload.
                    self->finishRun();
                });
        });
    });
}
