#pragma once

#include <BoardItem.h>
#include <Scheduler.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>

class AppEnvironment;
class LibraryState;

// The rules of the library's editor pane: the one selected item's title (always editable) and,
// for a text or rich-text item, its text; stored 0.4 s after the last change, and at once when
// the selection or the board changes, when the pane's content changes or goes, when the
// window closes and when the program quits (flushPendingSave()).
//
// Nothing typed is lost:
// - the kind of the item is remembered when it is loaded, so the text of a text item is
//   written even when the item has left the shown list meanwhile;
// - the loaded copies (and the state's lists) take the edit only after the store accepted it.
//   A failed save keeps the edit as unsaved, shows "Sichern fehlgeschlagen: <reason>" in
//   saveError, and is tried again on the next change, selection or flush; an edit of an item
//   that was left while its save failed is kept and tried first, before anything newer;
// - a title of spaces and tabs is stored as no title while the field keeps it.
//
// Main thread only. The environment, state and scheduler are not owned and must outlive the
// model; a save still scheduled when the model goes never runs.
class LibraryEditorModel : public QObject {
    Q_OBJECT
    // "editor", "multiple" (two or more selected) or "none".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    // The notice of "multiple" / "none", formatted in the interface language; "" for "editor".
    Q_PROPERTY(QString notice READ notice NOTIFY contentChanged)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The shown item is a text or rich-text item: a text editor, else the read-only preview.
    Q_PROPERTY(bool isTextItem READ isTextItem NOTIFY contentChanged)
    Q_PROPERTY(bool looksLikeCode READ looksLikeCode NOTIFY textChanged)
    // Template help under the text: shown, its symbol, its chips [{name, builtIn}] and whether
    // the text has a gender switch (the "{{g:…|…}}" chip).
    Q_PROPERTY(bool showsTemplateHelp READ showsTemplateHelp NOTIFY textChanged)
    Q_PROPERTY(QString templateHelpSymbol READ templateHelpSymbol NOTIFY textChanged)
    Q_PROPERTY(QVariantList templateFieldChips READ templateFieldChips NOTIFY textChanged)
    Q_PROPERTY(bool hasGenderSwitch READ hasGenderSwitch NOTIFY textChanged)
    // Footer labels [{symbol, text}]: created, last used (when set), source application.
    Q_PROPERTY(QVariantList footerLabels READ footerLabels NOTIFY contentChanged)
    // "" while every edit is stored, else "Sichern fehlgeschlagen: <reason>" (localized).
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    // An edit is not yet stored (pending or failed).
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY unsavedChanged)
    // The loaded item's id, or null.
    Q_PROPERTY(QVariant loadedItemID READ loadedItemIDValue NOTIFY contentChanged)

public:
    static constexpr std::chrono::milliseconds kAutosaveDelay{400};
    static constexpr char kMultipleSymbol[] = "square.on.square";
    static constexpr char kNoneSymbol[] = "square.dashed";
    static constexpr char kFieldsSymbol[] = "curlybraces";
    static constexpr char kPersonFieldsSymbol[] = "person.text.rectangle";
    static constexpr char kCreatedSymbol[] = "clock";
    static constexpr char kLastUsedSymbol[] = "arrow.turn.down.left";
    static constexpr char kSourceAppSymbol[] = "app";

    LibraryEditorModel(AppEnvironment& environment, LibraryState& state, Scheduler& scheduler,
                       QObject* parent = nullptr);
    ~LibraryEditorModel() override;

    QString content() const;
    QString notice() const;
    QString noticeSymbol() const;
    const QString& title() const { return m_title; }
    // Typing in the title field: schedules the autosave.
    void setTitle(const QString& title);
    const QString& text() const { return m_text; }
    // Typing in the text editor: the code test again, then the autosave.
    void setText(const QString& text);
    bool isTextItem() const;
    bool looksLikeCode() const { return m_looksLikeCode; }
    bool showsTemplateHelp() const;
    QString templateHelpSymbol() const;
    QVariantList templateFieldChips() const;
    bool hasGenderSwitch() const;
    QVariantList footerLabels() const;
    const QString& saveError() const { return m_saveError; }
    bool hasUnsavedChanges() const;
    std::optional<qint64> loadedItemID() const { return m_loadedItemID; }
    QVariant loadedItemIDValue() const;
    // The item on show (the state's selected item); none in the two notices.
    std::optional<BoardItem> shownItem() const;

    // Settles the item shown before (cancel the pending save, save now), then loads the
    // selected item, or keeps title and text and loads none when there is none.
    Q_INVOKABLE void loadSelectedItem();
    // Stores title and text when they differ from the loaded copies. True when nothing was
    // left unsaved.
    Q_INVOKABLE bool saveIfChanged();
    // (Re)starts the 0.4 s autosave when there is something to store.
    void scheduleSave();
    // Writes a pending or failed edit now: on closing the window and on quitting. True when
    // nothing is left unsaved.
    Q_INVOKABLE bool flushPendingSave();
    // The pane comes on screen / leaves it (window shown / closed).
    Q_INVOKABLE void setShown(bool shown);

signals:
    void contentChanged();
    void titleChanged();
    void textChanged();
    void saveErrorChanged();
    void unsavedChanged();

private:
    // An edit not yet accepted by the store, of an item no longer loaded.
    struct UnsavedEdit {
        qint64 itemID = 0;
        bool isText = false;
        QString title;
        QString text;
    };

    void cancelPendingSave();
    // Stores one edit; on success the state's lists take it. Sets or clears saveError.
    bool store(qint64 itemID, bool isText, const QString& title, const QString& text);
    bool retryLeftEdit();
    void contentMayHaveChanged();

    QPointer<AppEnvironment> m_environment;
    LibraryState& m_state;
    Scheduler& m_scheduler;

    QString m_title;
    QString m_text;
    QString m_loadedTitle;
    QString m_loadedText;
    std::optional<qint64> m_loadedItemID;
    bool m_loadedIsText = false;
    std::optional<Scheduler::TaskId> m_saveTask;
    bool m_looksLikeCode = false;
    QString m_saveError;
    std::optional<UnsavedEdit> m_leftEdit;
    bool m_shown = false;
    QString m_lastContent;
};
