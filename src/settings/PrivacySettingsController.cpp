/*
 * Holds the retention limits, auto-delete switches and excluded applications for a settings view,
 * and runs the slow work on the clip history away from the main thread. A changed setting goes
 * into its member, is written by saveSettings() and announced with changed(). Counting, removing
 * duplicates and clearing share one queue: begin() appends a job, startNext() runs one at a time
 * in the background, and the function the job returns then runs on the main thread. The jobs here
 * work on captured stores and leave the members to that returned function, so the members need no
 * lock. The application list is loaded outside this queue.
 */
#include "PrivacySettingsController.h"

#include <LocalizedCount.h>
#include <AppEnvironment.h>
#include <BoardStore.h>
#include <ClipStore.h>
#include <FolderRevealer.h>
#include <PassphrasePrompt.h>
#include <SettingsStore.h>
#include <TaskRunner.h>
#include <TavrinError.h>
#include <TextHelpers.h>

#include <QDir>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>

namespace {

QVariantMap overviewRow(const QString& symbol, const QColor& color, const QString& title,
                        const QString& subtitle) {
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("color"), color},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle}};
}

}  // namespace

// An entry's position is the index that chooseRetention() takes, and its value is what gets
// stored; 0 stands for no limit. The labels are German lookup keys, translated in
// retentionChoices().
const QList<PrivacySettingsController::Choice>& PrivacySettingsController::retentionOptions() {
    static const QList<Choice> options = {
        {"7 Tage", 7}, {"30 Tage", 30}, {"90 Tage", 90}, {"1 Jahr", 365}, {"Für immer", 0}};
    return options;
}

const QList<PrivacySettingsController::Choice>& PrivacySettingsController::maxItemOptions() {
    static const QList<Choice> options = {
        {"500", 500}, {"1000", 1000}, {"5000", 5000}, {"Unbegrenzt", 0}};
    return options;
}

PrivacySettingsController::PrivacySettingsController(AppEnvironment& environment,
                                                     QObject* parent)
    : QObject(parent),
      m_environment(environment),
      m_language(environment.appLanguage()) {
    TaskRunner* runner = &environment.taskRunner();
    // Captures the runner and not this, so the function does not depend on the controller but
    // needs the runner to be alive. Until setAfterNextFrame() replaces it, "after the next frame"
    // simply means posted to the main thread.
    m_afterNextFrame = [runner](std::function<void()> work) { runner->runOnMain(std::move(work)); };
}

PrivacySettingsController::~PrivacySettingsController() = default;

// Status messages already stored, such as the clean-up result, keep the language they were made
// in.
void PrivacySettingsController::setLanguage(AppLanguage language) {
    m_language = language;
    emit changed();
}

void PrivacySettingsController::setAfterNextFrame(
    std::function<void(std::function<void()>)> afterNextFrame) {
    m_afterNextFrame = std::move(afterNextFrame);
}

QString PrivacySettingsController::text(const QString& key) const {
    return localized(key, m_language);
}

QString PrivacySettingsController::counted(const QString& key, qint64 count) const {
    // The count is used twice: as a number it picks the wording, and formatted for the locale it
    // fills %1, so 1234 appears as 1.234 in a German locale.
    return localizedCount(key, count, m_language).arg(number(count));
}

QString PrivacySettingsController::number(qint64 value) const {
    return AppLanguages::locale(m_language).toString(value);
}

// Decimal units, as file sizes are shown on the desktop.
QString PrivacySettingsController::byteCount(qint64 bytes) const {
    // One decimal and steps of 1000: 1500000 bytes read 1.5 MB in an English locale, where steps
    // of 1024 would give 1.4.
    return AppLanguages::locale(m_language).formattedDataSize(bytes, 1,
                                                              QLocale::DataSizeSIFormat);
}

// --- Settings -----------------------------------------------------------------------------

void PrivacySettingsController::readSettings() {
    const SettingsStore& settings = m_environment.settings();
    m_retentionDays = settings.retentionDays();
    m_maxItems = settings.maxItems();
    m_otpAutoDelete = settings.otpAutoDelete();
    m_passwordAutoDelete = settings.passwordAutoDelete();
    m_financeAutoDelete = settings.financeAutoDelete();
    m_deleteAfterPaste = settings.deleteAfterPaste();
    QStringList apps = settings.excludedBundleIDs();
    // Sorting has to come first, because std::unique() only drops equal neighbours.
    // addExcludedApp() keeps the list sorted and free of duplicates in the same way.
    std::sort(apps.begin(), apps.end());
    apps.erase(std::unique(apps.begin(), apps.end()), apps.end());
    m_excludedApps = apps;
}

void PrivacySettingsController::loadSettings() {
    readSettings();
    // Shows the settings at once; the figures follow when their background job is done.
    emit changed();
    loadFigures();
}

// Every change writes all seven values, with one exception: while the retention is on hold
// (the stored values were found damaged and read as defaults the user never chose), only a
// choice in one of the two retention pickers writes them, since writing them lifts the hold.
void PrivacySettingsController::saveSettings(bool retentionChosen) {
    SettingsStore& settings = m_environment.settings();
    // Flipping a switch during a hold therefore writes the four switches and the excluded
    // applications, and leaves both limits as they are in the store.
    if (retentionChosen || !settings.isRetentionOnHold()) {
        settings.setRetentionDays(m_retentionDays);
        settings.setMaxItems(m_maxItems);
    }
    settings.setOtpAutoDelete(m_otpAutoDelete);
    settings.setPasswordAutoDelete(m_passwordAutoDelete);
    settings.setFinanceAutoDelete(m_financeAutoDelete);
    settings.setDeleteAfterPaste(m_deleteAfterPaste);
    settings.setExcludedBundleIDs(QSet<QString>(m_excludedApps.cbegin(), m_excludedApps.cend()));
}

QStringList PrivacySettingsController::retentionChoices() const {
    QStringList labels;
    for (const Choice& choice : retentionOptions()) {
        labels.append(text(QString::fromUtf8(choice.label)));
    }
    return labels;
}

int PrivacySettingsController::retentionIndex() const {
    const QList<Choice>& options = retentionOptions();
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].value == m_retentionDays) return i;
    }
    // A stored value that is not on offer, such as 45 days, matches no entry. It stays in
    // m_retentionDays and is written back unchanged by later saves, unless a hold prevents it.
    return -1;
}

void PrivacySettingsController::chooseRetention(int index) {
    if (index < 0 || index >= retentionOptions().size()) return;
    m_retentionDays = retentionOptions()[index].value;
    // Not compared with the old value, so picking the entry already shown also writes it and lifts
    // a hold.
    saveSettings(true);
    emit changed();
}

QStringList PrivacySettingsController::maxItemChoices() const {
    QStringList labels;
    for (const Choice& choice : maxItemOptions()) {
        labels.append(text(QString::fromUtf8(choice.label)));
    }
    return labels;
}

int PrivacySettingsController::maxItemsIndex() const {
    const QList<Choice>& options = maxItemOptions();
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].value == m_maxItems) return i;
    }
    return -1;
}

void PrivacySettingsController::chooseMaxItems(int index) {
    if (index < 0 || index >= maxItemOptions().size()) return;
    m_maxItems = maxItemOptions()[index].value;
    // Writes the retention days too, since saveSettings() treats the two limits as a pair; a
    // choice here confirms both as they are shown.
    saveSettings(true);
    emit changed();
}

void PrivacySettingsController::setOtpAutoDelete(bool on) {
    m_otpAutoDelete = on;
    // false leaves a hold on the retention in place; the three setters below do the same.
    saveSettings(false);
    emit changed();
}

void PrivacySettingsController::setPasswordAutoDelete(bool on) {
    m_passwordAutoDelete = on;
    saveSettings(false);
    emit changed();
}

void PrivacySettingsController::setFinanceAutoDelete(bool on) {
    m_financeAutoDelete = on;
    saveSettings(false);
    emit changed();
}

void PrivacySettingsController::setDeleteAfterPaste(bool on) {
    m_deleteAfterPaste = on;
    saveSettings(false);
    emit changed();
}

// --- Excluded applications ----------------------------------------------------------------

void PrivacySettingsController::addExcludedApp(const QString& identifier) {
    // An empty or already listed identifier changes nothing, so nothing is written.
    if (identifier.isEmpty() || m_excludedApps.contains(identifier)) return;
    m_excludedApps.append(identifier);
    std::sort(m_excludedApps.begin(), m_excludedApps.end());
    saveSettings(false);
    emit changed();
}

void PrivacySettingsController::removeExcludedApp(const QString& identifier) {
    // removeAll() returns how many entries it took out; with none there is nothing to save or
    // announce.
    if (m_excludedApps.removeAll(identifier) == 0) return;
    saveSettings(false);
    emit changed();
}

void PrivacySettingsController::loadApplications() {
    ApplicationCatalog* catalog = m_desktop.applications;
    // The flag allows one load at a time; it is cleared when the result arrives, and a later call
    // then reads the list afresh.
    if (catalog == nullptr || m_applicationsLoading) return;
    m_applicationsLoading = true;
    emit changed();
    // Goes straight to the runner and not through begin(), so a long job on the history does not
    // hold up the list. The bare catalog and runner pointers must stay valid until the task has
    // run.
    TaskRunner* runner = &m_environment.taskRunner();
    QPointer<PrivacySettingsController> self(this);
    runner->runInBackground([catalog, runner, self] {
        QList<InstalledApplication> applications = catalog->installedApplications();
        // The controller may be destroyed while the list is read, so the pointer is tested back on
        // the main thread, before any member is touched.
        runner->runOnMain([self, applications = std::move(applications)] {
            if (!self) return;
            self->m_applications = applications;
            self->m_applicationsLoading = false;
            emit self->changed();
        });
    });
}

QVariantList PrivacySettingsController::applicationChoices() const {
    QVariantList rows;
    for (const InstalledApplication& application : m_applications) {
        // An icon is either an absolute path or a name. A path goes out as a file URL in
        // iconSource and anything else in icon, so at most one of the two is filled.
        const bool isFile = QDir::isAbsolutePath(application.icon);
        rows.append(QVariantMap{
            {QStringLiteral("name"), application.name},
            {QStringLiteral("identifier"), application.identifier},
            {QStringLiteral("icon"), isFile ? QString() : application.icon},
            {QStringLiteral("iconSource"),
             isFile ? QUrl::fromLocalFile(application.icon).toString() : QString()},
            {QStringLiteral("excluded"), m_excludedApps.contains(application.identifier)}});
    }
    return rows;
}

// --- Overview -----------------------------------------------------------------------------

QVariantList PrivacySettingsController::overviewRows() const {
    const SettingsStore& settings = m_environment.settings();
    // These counters are read from the settings on each call, whereas the history figures are
    // members that hold the last finished count.
    const qint64 sensitive = settings.blockedSensitiveCount();
    const qint64 excluded = settings.blockedExcludedAppCount();
    const qint64 expiring = settings.expiringSecretsCount();
    const QString historySubtitle =
        m_busyWith == Work::figures
            ? text(QStringLiteral("Verlauf wird gezählt …"))
            : text(QStringLiteral("Verlauf: %1 verschlüsselt gespeichert")).arg(byteCount(m_historyBytes));
    const QString timerSymbol = QStringLiteral("timer");
    // Where a text has two marks, one arg() call fills both in a single pass. The wording of the
    // history row depends on the history count alone. The row of copies not stored adds two
    // counters: 3 confidential and 2 from excluded applications give 5 in its title.
    return {
        overviewRow(QStringLiteral("lock.shield.fill"), kGreen, text(QStringLiteral("AES-256-GCM aktiv")),
                    text(QStringLiteral("Schlüssel im Schlüsselbund der Sitzung (Secret Service) · kein Klartext auf der Platte"))),
        overviewRow(QStringLiteral("network.slash"), kGreen,
                    text(QStringLiteral("Keine Netzwerkverbindungen")),
                    text(QStringLiteral("Updates, Modell-Downloads und Cloud-KI nur auf deinen Klick"))),
        // No colour of its own: the view draws it in the secondary text colour.
        overviewRow(QStringLiteral("tray.full"), QColor(),
                    localizedCount(QStringLiteral("%1 Items im Verlauf · %2 in Boards"),
                                   m_historyCount, m_language)
                        .arg(number(m_historyCount), number(m_boardItemCount)),
                    historySubtitle),
        overviewRow(QStringLiteral("hand.raised.fill"), kOrange,
                    counted(QStringLiteral("%1 Kopien nie gespeichert"), sensitive + excluded),
                    text(QStringLiteral("%1× als vertraulich markiert · %2× aus ausgeschlossenen Apps"))
                        .arg(number(sensitive), number(excluded))),
        overviewRow(timerSymbol, kOrange,
                    counted(QStringLiteral("%1 Secrets mit Auto-Verfall"), expiring),
                    text(QStringLiteral("Erkannte 2FA-Codes, Passwörter und API-Keys – löschen sich nach 60 Sekunden"))),
    };
}

void PrivacySettingsController::revealStorageFolder() {
    // Does nothing unless both a revealer and a folder are set.
    if (m_desktop.folderRevealer == nullptr || m_desktop.storageFolder.isEmpty()) return;
    m_desktop.folderRevealer->reveal(m_desktop.storageFolder);
}

// --- Work off the main thread -------------------------------------------------------------

void PrivacySettingsController::begin(Work kind, Job job) {
    m_queue.push_back({kind, std::move(job)});
    // While a result function runs, m_busyWith is already none, so m_finishing has to hold back
    // the start. Without it, the count requested at the end of a clean-up would start here, and
    // startNext() would start the next waiting job beside it.
    if (m_busyWith == Work::none && !m_finishing) {
        startNext();
    }
    // Sent for waiting work too, and it also shows any status text the caller set just before.
    emit changed();
}

void PrivacySettingsController::startNext() {
    if (m_queue.empty()) return;
    Queued next = std::move(m_queue.front());
    m_queue.pop_front();
    // Set before the job is handed over, so a begin() that comes in meanwhile only appends to the
    // queue.
    m_busyWith = next.kind;
    TaskRunner* runner = &m_environment.taskRunner();
    QPointer<PrivacySettingsController> self(this);
    runner->runInBackground([runner, self, job = std::move(next.job)] {
        // Runs in the background. Nothing here catches an exception, so a job has to turn its
        // errors into a result itself, as the ones below do.
        std::function<void()> finish = job();
        runner->runOnMain([self, finish = std::move(finish)] {
            // If the controller is gone the result is dropped, and the jobs still waiting went
            // with its queue.
            if (!self) return;
            // Cleared before finish(), so that isQueuedOrRunning() no longer counts the finished
            // job when finish() asks for more work.
            self->m_busyWith = Work::none;
            // Work the result asks for waits behind what was queued before it.
            self->m_finishing = true;
            // The function may use a plain this, because it is only called after the check above.
            finish();
            self->m_finishing = false;
            self->startNext();
            // Sent last, so the view sees the new results together with the kind of job that has
            // just started.
            emit self->changed();
        });
    });
}

bool PrivacySettingsController::isQueuedOrRunning(Work kind) const {
    if (m_busyWith == kind) return true;
    return std::any_of(m_queue.cbegin(), m_queue.cend(),
                       [kind](const Queued& queued) { return queued.kind == kind; });
}

// Each figure that cannot be read shows 0.
void PrivacySettingsController::loadFigures() {
    // One waiting or running count is enough; repeated calls, for instance from loading the
    // settings several times, do not pile up.
    if (isQueuedOrRunning(Work::figures)) return;
    // Fetched on the main thread and held by the job, so both stores stay alive until it ends.
    std::shared_ptr<ClipStore> store = m_environment.sharedStore();
    std::shared_ptr<BoardStore> boards = m_environment.sharedBoardStore();
    begin(Work::figures, [this, store, boards]() -> std::function<void()> {
        qint64 count = 0;
        qint64 bytes = 0;
        qint64 items = 0;
        // Each figure has its own try block, so a failed count does not keep the size or the board
        // items from being read.
        try {
            count = store->clipCount();
        } catch (const std::exception&) {
        }
        try {
            bytes = store->totalByteSize();
        } catch (const std::exception&) {
        }
        try {
            const QHash<qint64, qint64> counts = boards->itemCounts();
            // Adds up the boards: 3 items in one and 4 in another give 7.
            for (qint64 c : counts) items += c;
        } catch (const std::exception&) {
        }
        return [this, count, bytes, items] {
            m_historyCount = count;
            m_historyBytes = bytes;
            m_boardItemCount = items;
        };
    });
}

void PrivacySettingsController::removeDuplicateClips() {
    // While other work is going on the request is dropped, not queued.
    if (isBusy()) return;
    std::shared_ptr<ClipStore> store = m_environment.sharedStore();
    // Set before begin(), whose changed() signal brings it to the view.
    m_cleanupResult = text(QStringLiteral("Duplikate werden gesucht …"));
    begin(Work::cleanup, [this, store]() -> std::function<void()> {
        try {
            // Has to run before removeDuplicates(), so that rows which still lack a hash get one
            // and can be merged in the same pass.
            store->backfillNormalizedHashes();
        } catch (const std::exception&) {
            // Rows without a hash stay apart; the clean-up still merges the others.
        }
        std::optional<QString> failure;
        int removed = 0;
        try {
            removed = store->removeDuplicates();
        } catch (const std::exception& error) {
            // Turned into text here, because the exception object does not outlive the catch block
            // and the message is shown later on another thread.
            failure = describeError(error);
        }
        return [this, failure, removed] {
            // Tested first: after a failure removed is still 0 and would otherwise read as "no
            // duplicates found".
            if (failure) {
                m_cleanupResult = text(QStringLiteral("Bereinigung fehlgeschlagen: %1")).arg(*failure);
            } else if (removed > 0) {
                m_cleanupResult = counted(QStringLiteral("%1 Duplikate entfernt."), removed);
            } else {
                m_cleanupResult = text(QStringLiteral("Keine Duplikate gefunden."));
            }
            m_environment.bumpRefreshToken();
            // Queues a new count, which starts once this function has returned and any work queued
            // earlier is done.
            loadSettings();
        };
    });
}

void PrivacySettingsController::clearHistory() {
    if (isBusy()) return;
    std::shared_ptr<ClipStore> store = m_environment.sharedStore();
    m_clearHistoryStatus = text(QStringLiteral("Verlauf wird gelöscht …"));
    begin(Work::clearHistory, [this, store]() -> std::function<void()> {
        std::optional<QString> failure;
        try {
            store->deleteAll();
        } catch (const std::exception& error) {
            failure = describeError(error);
        }
        return [this, failure] {
            if (failure) {
                m_clearHistoryStatus = text(QStringLiteral("Löschen fehlgeschlagen: %1")).arg(*failure);
            } else {
                // Success leaves no message; the figures read again below show the result.
                m_clearHistoryStatus.reset();
            }
            // Also after a failure: part of the history may be gone.
            m_environment.bumpRefreshToken();
            loadSettings();
        };
    });
}

// --- Backup ---------------------------------------------------------------------------------

QString PrivacySettingsController::backupFileName(const QDateTime& now) {
    // Takes the date in UTC, not local time: at 00:30 on 8 July in a zone two hours ahead, the
    // name contains 07-07. Two names made on the same UTC day are equal.
    return QStringLiteral("Tavrin-Sicherung-") + now.toUTC().date().toString(Qt::ISODate) +
           QStringLiteral(".tavrinbackup");
}

QString PrivacySettingsController::describeError(const std::exception& error) {
    // The pointer form of the cast gives null for a foreign exception, which then falls back to
    // its what() text, read as UTF-8.
    if (const auto* tavrinError = dynamic_cast<const TavrinError*>(&error)) {
        return tavrinError->description();
    }
    return QString::fromUtf8(error.what());
}

bool PrivacySettingsController::isAcceptablePassphrase(const QString& passphrase) {
    // The limit itself is accepted. The prompt text in askPassphrase() spells the number out as 8,
    // so a new minimum has to be changed there and in its translations too.
    return TextHelpers::characterCount(passphrase) >= kMinimumPassphraseCharacters;
}

void PrivacySettingsController::askPassphrase(const QString& title,
                                              std::function<void(std::optional<QString>)> done) {
    // Needs a prompt to be set in m_desktop. The answer arrives through done, where a missing
    // entry and one that is too short look the same, so the caller cannot tell them apart.
    m_desktop.passphrasePrompt->askPassphrase(
        title,
        text(QStringLiteral("Mindestens 8 Zeichen. Gut merken – ohne Passphrase gibt es keinen "
                            "Zugriff auf die Sicherung.")),
        [done = std::move(done)](std::optional<QString> typed) {
            // A short entry counts as none; it is not asked for again.
            done(typed && isAcceptablePassphrase(*typed) ? typed : std::nullopt);
        });
}
