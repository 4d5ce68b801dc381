#pragma once

#include <AppLanguage.h>
#include <ApplicationCatalog.h>

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <deque>
#include <exception>
#include <functional>
#include <optional>

class AppEnvironment;
class FileDialogs;
class FolderRevealer;
class PassphrasePrompt;

// The state and actions of the settings window's "Privatsphäre" tab: what is stored and how it
// is protected, retention and the automatic deletions, excluded applications, the duplicate
// clean-up, encrypted backup export and import, clearing the history and erasing all data.
//
// It outlives the tab's view: work under way (figures, clean-up, export, import, clearing)
// runs off the main thread and finishes when the window closes; its result line is there when
// the tab opens again. While work runs, `busy` is true and the view disables the actions; one
// piece of work runs at a time. The erasure runs on the main thread, since the environment is
// main-thread only, once its status line has been drawn.
//
// Nothing is written while the tab loads: the setters are the user's choices, and each writes
// all seven settings of the tab at once.
//
// Main thread only. The environment and the desktop's parts must outlive the controller;
// background work holds the stores itself and hands its result back only while the controller
// exists.
class PrivacySettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList retentionChoices READ retentionChoices NOTIFY changed)
    Q_PROPERTY(int retentionIndex READ retentionIndex NOTIFY changed)
    Q_PROPERTY(QStringList maxItemChoices READ maxItemChoices NOTIFY changed)
    Q_PROPERTY(int maxItemsIndex READ maxItemsIndex NOTIFY changed)
    Q_PROPERTY(bool otpAutoDelete READ otpAutoDelete NOTIFY changed)
    Q_PROPERTY(bool passwordAutoDelete READ passwordAutoDelete NOTIFY changed)
    Q_PROPERTY(bool financeAutoDelete READ financeAutoDelete NOTIFY changed)
    Q_PROPERTY(bool deleteAfterPaste READ deleteAfterPaste NOTIFY changed)
    Q_PROPERTY(QStringList excludedApps READ excludedApps NOTIFY changed)
    Q_PROPERTY(QVariantList overviewRows READ overviewRows NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString cleanupResult READ cleanupResult NOTIFY changed)
    Q_PROPERTY(QString backupStatus READ backupStatus NOTIFY changed)
    Q_PROPERTY(QString clearHistoryStatus READ clearHistoryStatus NOTIFY changed)
    Q_PROPERTY(QString erasureStatus READ erasureStatus NOTIFY changed)
    Q_PROPERTY(QVariantList applicationChoices READ applicationChoices NOTIFY changed)
    Q_PROPERTY(bool applicationsLoading READ applicationsLoading NOTIFY changed)
    Q_PROPERTY(QString confirmationWord READ confirmationWord NOTIFY changed)
    Q_PROPERTY(QString erasurePromptText READ erasurePromptText NOTIFY changed)
    Q_PROPERTY(bool erasing READ isErasing NOTIFY changed)
    Q_PROPERTY(QVariantMap finalAlert READ finalAlert NOTIFY changed)

public:
    // What the tab asks of the desktop. Any part may be null: its action then does nothing.
    struct Desktop {
        FolderRevealer* folderRevealer = nullptr;
        ApplicationCatalog* applications = nullptr;
        PassphrasePrompt* passphrasePrompt = nullptr;
        FileDialogs* fileDialogs = nullptr;
        // The folder "Speicherort anzeigen" shows: the one holding the database.
        QString storageFolder;
    };

    // A choice of a picker: its label (a German text key) and the stored value.
    struct Choice {
        const char* label;
        qint64 value;
    };
    static const QList<Choice>& retentionOptions();
    static const QList<Choice>& maxItemOptions();

    // A backup passphrase needs at least this many characters (graphemes).
    static constexpr int kMinimumPassphraseCharacters = 8;
    static inline const QColor kGreen = QColor(0x2e, 0x9d, 0x4a);
    static inline const QColor kOrange = QColor(0xe0, 0x7b, 0x00);

    // Without desktop parts until setDesktop().
    explicit PrivacySettingsController(AppEnvironment& environment, QObject* parent = nullptr);
    ~PrivacySettingsController() override;

    void setDesktop(Desktop desktop) { m_desktop = std::move(desktop); }
    // The language of the texts computed here; the window sets it and follows its changes.
    void setLanguage(AppLanguage language);
    // Runs `work` once the view has drawn what changed (the erasure's status line). The
    // default runs it on the next turn of the main thread's event loop.
    void setAfterNextFrame(std::function<void(std::function<void()>)> afterNextFrame);

    // Reads the seven settings now and the three history figures off the main thread; run
    // each time the tab is shown. Writes nothing.
    Q_INVOKABLE void loadSettings();

    // --- Retention and automatic deletion (each writes all seven settings) ----------------
    QStringList retentionChoices() const;
    // -1 when the stored value is none of the choices.
    int retentionIndex() const;
    Q_INVOKABLE void chooseRetention(int index);
    QStringList maxItemChoices() const;
    int maxItemsIndex() const;
    Q_INVOKABLE void chooseMaxItems(int index);
    bool otpAutoDelete() const { return m_otpAutoDelete; }
    Q_INVOKABLE void setOtpAutoDelete(bool on);
    bool passwordAutoDelete() const { return m_passwordAutoDelete; }
    Q_INVOKABLE void setPasswordAutoDelete(bool on);
    bool financeAutoDelete() const { return m_financeAutoDelete; }
    Q_INVOKABLE void setFinanceAutoDelete(bool on);
    bool deleteAfterPaste() const { return m_deleteAfterPaste; }
    Q_INVOKABLE void setDeleteAfterPaste(bool on);

    // --- Excluded applications ---------------------------------------------------------------
    // Sorted ascending (by UTF-16 code units, case-sensitive), no duplicates.
    QStringList excludedApps() const { return m_excludedApps; }
    // Adds an identifier picked from the application list; nothing when it is listed already
    // or empty.
    Q_INVOKABLE void addExcludedApp(const QString& identifier);
    Q_INVOKABLE void removeExcludedApp(const QString& identifier);
    // Reads the installed applications off the main thread into `applicationChoices`.
    Q_INVOKABLE void loadApplications();
    // {name, identifier, icon (theme name), iconSource (file URL or empty), excluded}.
    QVariantList applicationChoices() const;
    bool applicationsLoading() const { return m_applicationsLoading; }

    // --- Overview -------------------------------------------------------------------------
    // The five rows of "Auf einen Blick": {symbol, color, title, subtitle}. The refusal and
    // expiry counters are read afresh on every call.
    QVariantList overviewRows() const;
    qint64 historyCount() const { return m_historyCount; }
    qint64 historyBytes() const { return m_historyBytes; }
    qint64 boardItemCount() const { return m_boardItemCount; }
    Q_INVOKABLE void revealStorageFolder();

    // --- Work off the main thread -----------------------------------------------------------
    bool isBusy() const { return m_busyWith != Work::none || !m_queue.empty(); }
    // Merges near-identical copies in the history (after the view's confirmation).
    Q_INVOKABLE void removeDuplicateClips();
    Q_INVOKABLE void exportBackup();
    Q_INVOKABLE void importBackup();
    // Deletes every history clip (after the view's confirmation); boards stay.
    Q_INVOKABLE void clearHistory();
    QString cleanupResult() const { return m_cleanupResult.value_or(QString()); }
    QString backupStatus() const { return m_backupStatus.value_or(QString()); }
    QString clearHistoryStatus() const { return m_clearHistoryStatus.value_or(QString()); }

    // --- Erasure -------------------------------------------------------------------------
    // The view asks for the word in a modal alert ("Abbrechen" the default button) and hands
    // what was typed here when "Alle Daten löschen" was chosen. A wrong word only says so; the
    // right one erases everything on the main thread once the status line is drawn, then shows
    // `finalAlert`. A refusal (a model download runs) only shows its message.
    Q_INVOKABLE void confirmErasure(const QString& typedWord);
    QString erasureStatus() const { return m_erasureStatus.value_or(QString()); }
    bool isErasing() const { return m_erasing; }
    // The confirmation word in the tab's language, and the alert's text naming it.
    QString confirmationWord() const;
    QString erasurePromptText() const;
    // After an erasure that ran: {message, text, critical}; empty before. Closing it ends the
    // program: status 0 after a success, 1 after a failure.
    QVariantMap finalAlert() const;
    Q_INVOKABLE void closeFinalAlert();

    // "Tavrin-Sicherung-YYYY-MM-DD.tavrinbackup" with the calendar date of `now` in UTC.
    static QString backupFileName(const QDateTime& now);
    // Whether a typed passphrase is long enough; it is used as typed.
    static bool isAcceptablePassphrase(const QString& passphrase);
    // The user's words for a failure: a TavrinError's description, else the library's text.
    static QString describeError(const std::exception& error);

signals:
    void changed();

private:
    struct FinalAlert {
        QString message;
        QString text;
        bool critical = false;
        int exitCode = 0;
    };
    enum class Work { none, figures, cleanup, exportBackup, importBackup, clearHistory };

    QString text(const QString& key) const;
    QString number(qint64 value) const;
    // `key`'s singular or plural form for `count`, filled with it.
    QString counted(const QString& key, qint64 count) const;
    QString byteCount(qint64 bytes) const;
    void saveSettings(bool retentionChosen);
    void readSettings();
    // Runs on a background thread and returns what to do with its result on the main thread.
    using Job = std::function<std::function<void()>()>;
    struct Queued {
        Work kind;
        Job job;
    };
    // Queues `job`; one job runs at a time, in the order queued. Its result is applied on the
    // main thread, only while the controller exists.
    void begin(Work kind, Job job);
    void startNext();
    bool isQueuedOrRunning(Work kind) const;
    void loadFigures();
    void askPassphrase(const QString& title, std::function<void(std::optional<QString>)> done);
    void runExport(const QString& passphrase, const QString& path);
    void runImport(const QString& path, const QString& passphrase);
    void runErasure();

    AppEnvironment& m_environment;
    Desktop m_desktop;
    AppLanguage m_language;
    std::function<void(std::function<void()>)> m_afterNextFrame;

    qint64 m_retentionDays = 30;
    qint64 m_maxItems = 1000;
    bool m_otpAutoDelete = true;
    bool m_passwordAutoDelete = true;
    bool m_financeAutoDelete = true;
    bool m_deleteAfterPaste = false;
    QStringList m_excludedApps;

    qint64 m_historyCount = 0;
    qint64 m_historyBytes = 0;
    qint64 m_boardItemCount = 0;

    Work m_busyWith = Work::none;
    std::deque<Queued> m_queue;
    bool m_finishing = false;
    std::optional<QString> m_cleanupResult;
    std::optional<QString> m_backupStatus;
    std::optional<QString> m_clearHistoryStatus;
    std::optional<QString> m_erasureStatus;
    bool m_erasing = false;
    std::optional<FinalAlert> m_finalAlert;

    QList<InstalledApplication> m_applications;
    bool m_applicationsLoading = false;
};
