/*
 * Keeps an editable copy of the selected item's title and text, and writes it to the board store
 * after a pause in typing or when the item is left. Each edit is compared with the copy last
 * loaded or stored; a difference means unsaved and restarts a timer that ends in saveIfChanged().
 * Signals from the library state lead to loadSelectedItem(), which saves the old item before it
 * reads the new one. Edits the store refuses wait in a list that every save tries first. While a
 * save or load runs, m_settling stops the state's own change signals from starting another.
 */
#include "LibraryEditorModel.h"

#include "LibraryState.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>
#include <BoardStore.h>
#include <LocaleDateFormatter.h>
#include <MessageDetectors.h>
#include <TavrinError.h>
#include <TemplateFields.h>

#include <QScopedValueRollback>

#include <exception>

namespace {

// Spaces and tabs only; a title's line breaks are not the user's blanks.
QString trimmedOfSpacesAndTabs(const QString& text) {
    // For a space, a tab, "A b" and a space, begin stops at 2 and end at 5, which leaves "A b". In
    // a text of blanks alone the two meet and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

bool isTextKind(ClipItemKind kind) {
    return kind == ClipItemKind::text || kind == ClipItemKind::richText;
}

bool hasGenderSwitchIn(const QString& text) {
    // The plain search for "{{" spares most texts the costlier pattern match.
    return text.contains(QLatin1String("{{")) &&
           TemplateFields::genderSwitchPattern().match(text).hasMatch();
}

QString footerDate(const QDateTime& moment, AppLanguage language) {
    return LocaleDateFormatter::format(moment, LocaleDateFormatter::Style::medium,
                                       LocaleDateFormatter::Style::shortStyle,
                                       AppLanguages::locale(language));
}

QVariantMap label(const char* symbol, const QString& text) {
    return {{QStringLiteral("symbol"), QString::fromLatin1(symbol)},
            {QStringLiteral("text"), text}};
}

}  // namespace

LibraryEditorModel::LibraryEditorModel(AppEnvironment& environment, LibraryState& state,
                                       Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_environment(&environment), m_state(state), m_scheduler(scheduler) {
    // A new selection or board loads (and so settles the item before) whatever the pane then
    // shows; the content change it may bring needs nothing more.
    const auto selectionChanged = [this] {
        // Noting the new content first lets contentMayHaveChanged() see no difference if the state
        // then reports changed items for the same selection, so the item is not loaded twice.
        m_lastContent = content();
        loadSelectedItem();
    };
    connect(&m_state, &LibraryState::selectedItemIDsChanged, this, selectionChanged);
    connect(&m_state, &LibraryState::selectedBoardIDChanged, this, selectionChanged);
    connect(&m_state, &LibraryState::itemsChanged, this,
            &LibraryEditorModel::contentMayHaveChanged);
    connect(&environment, &AppEnvironment::appLanguageDidChange, this,
            &LibraryEditorModel::contentChanged);
    m_lastContent = content();
}

// The scheduled task holds a bare pointer to this object, so it must not outlive it. Nothing is
// saved here; a pending edit is stored only if flushPendingSave() ran before.
LibraryEditorModel::~LibraryEditorModel() { cancelPendingSave(); }

// --- What the pane shows -------------------------------------------------------------------

QString LibraryEditorModel::content() const {
    // The item itself decides, not the number of ids: one selected id for which the state returns
    // no item shows the "none" notice.
    if (m_state.selectedItem()) {
        return QStringLiteral("editor");
    }
    if (m_state.selectedItemIDs().size() >= 2) {
        return QStringLiteral("multiple");
    }
    return QStringLiteral("none");
}

QString LibraryEditorModel::notice() const {
    const QString shown = content();
    if (shown == QLatin1String("multiple")) {
        // The number is put in after the lookup, so a translation must keep the %lld mark for the
        // count to appear.
        return localized(QStringLiteral("%lld Items ausgewählt"))
            .replace(QStringLiteral("%lld"), QString::number(m_state.selectedItemIDs().size()));
    }
    if (shown == QLatin1String("none")) {
        return localized(QStringLiteral("Kein Element ausgewählt"));
    }
    return {};
}

QString LibraryEditorModel::noticeSymbol() const {
    const QString shown = content();
    if (shown == QLatin1String("multiple")) return QString::fromLatin1(kMultipleSymbol);
    if (shown == QLatin1String("none")) return QString::fromLatin1(kNoneSymbol);
    return {};
}

std::optional<BoardItem> LibraryEditorModel::shownItem() const { return m_state.selectedItem(); }

bool LibraryEditorModel::isTextItem() const {
    const std::optional<BoardItem> item = shownItem();
    return item && isTextKind(item->content.kind);
}

bool LibraryEditorModel::hasGenderSwitch() const { return hasGenderSwitchIn(m_text); }

bool LibraryEditorModel::showsTemplateHelp() const {
    return isTextItem() &&
           (hasGenderSwitch() || !TemplateFields::templateFieldNames(m_text).isEmpty());
}

QString LibraryEditorModel::templateHelpSymbol() const {
    bool person = hasGenderSwitch();
    // One gender switch or one field of a kind other than custom is enough for the person symbol;
    // the loop stops as soon as that is settled.
    for (const QString& name : TemplateFields::templateFieldNames(m_text)) {
        if (person) break;
        person = TemplateFields::templateFieldKind(name).kind != TemplateFieldKind::Case::custom;
    }
    return QString::fromLatin1(person ? kPersonFieldsSymbol : kFieldsSymbol);
}

QVariantList LibraryEditorModel::templateFieldChips() const {
    QVariantList chips;
    const QStringList& builtIn = TemplateFields::reservedPlaceholderNames();
    for (const QString& name : TemplateFields::templateFieldNames(m_text)) {
        chips.append(QVariantMap{{QStringLiteral("name"), name},
                                 {QStringLiteral("builtIn"), builtIn.contains(name)}});
    }
    return chips;
}

QVariantList LibraryEditorModel::footerLabels() const {
    const std::optional<BoardItem> item = shownItem();
    if (!item) {
        return {};
    }
    const AppLanguage language = AppLanguages::current();
    QVariantList labels;
    labels.append(label(kCreatedSymbol, footerDate(item->content.createdAt, language)));
    if (item->lastUsedAt) {
        labels.append(label(kLastUsedSymbol, localized(QStringLiteral("Zuletzt: %@"), language)
                                                 .replace(QStringLiteral("%@"),
                                                          footerDate(*item->lastUsedAt, language))));
    }
    if (item->content.sourceAppName) {
        labels.append(label(kSourceAppSymbol, *item->content.sourceAppName));
    }
    return labels;
}

bool LibraryEditorModel::hasUnsavedChanges() const {
    // Without a loaded item the title and text left in the fields do not count, but refused edits
    // of items left earlier still do.
    return !m_leftEdits.isEmpty() ||
           (m_loadedItemID && (m_title != m_loadedTitle || m_text != m_loadedText));
}

QVariant LibraryEditorModel::loadedItemIDValue() const {
    return m_loadedItemID ? QVariant::fromValue(*m_loadedItemID) : QVariant();
}

// --- Editing -------------------------------------------------------------------------------

void LibraryEditorModel::setTitle(const QString& title) {
    // An equal value ends here, so a field that writes back the title it was just given neither
    // loops nor starts a save.
    if (m_title == title) {
        return;
    }
    m_title = title;
    emit titleChanged();
    scheduleSave();
    announceUnsaved();
}

void LibraryEditorModel::setText(const QString& text) {
    if (m_text == text) {
        return;
    }
    m_text = text;
    // The code test runs before textChanged, because views read looksLikeCode again on that
    // signal.
    m_looksLikeCode = MessageDetectors::looksLikeCode(m_text);
    emit textChanged();
    scheduleSave();
    announceUnsaved();
}

void LibraryEditorModel::loadSelectedItem() {
    // The guard restores the earlier value when it ends, so the nested saveIfChanged() leaves the
    // flag set until this load is done.
    const QScopedValueRollback settling(m_settling, true);
    cancelPendingSave();
    const std::optional<qint64> previous = m_loadedItemID;
    // The id is compared again because the save sends signals, and a handler may have loaded
    // another item meanwhile.
    if (!saveIfChanged() && previous && hasUnsavedChanges() && m_loadedItemID == previous) {
        // The store refused the edit of the item being left: keep it to try again, so the
        // next item can be shown without losing it.
        const bool stillUnsaved = m_title != m_loadedTitle || m_text != m_loadedText;
        // The save also reports failure when only an older edit of another item was refused. This
        // item is then clean, and adding it would queue an edit that never existed.
        if (stillUnsaved) {
            m_leftEdits.append(UnsavedEdit{*previous, m_loadedIsText, m_title, m_text,
                                           m_loadedTitle, m_loadedText});
        }
    }
    const std::optional<BoardItem> item = m_state.selectedItem();
    if (!item) {
        // Dropping the id is what detaches the fields: scheduleSave() and saveIfChanged() store
        // nothing for the fields without it.
        m_loadedItemID = std::nullopt;
        emit contentChanged();
        announceUnsaved();
        return;
    }
    m_loadedItemID = item->id;
    m_loadedIsText = isTextKind(item->content.kind);
    m_title = item->title.value_or(QString());
    m_text = item->content.plainText.value_or(QString());
    m_loadedTitle = m_title;
    m_loadedText = m_text;
    // Back on an item whose edit the store refused: the edit is shown again, still unsaved.
    for (qsizetype i = 0; i < m_leftEdits.size(); ++i) {
        if (m_leftEdits[i].itemID == *m_loadedItemID) {
            const UnsavedEdit edit = m_leftEdits.takeAt(i);
            m_title = edit.title;
            m_text = edit.text;
            // The old loaded copies come back with the edit, so the difference from them marks it
            // as unsaved and the next save sends it. This also serves a reload of the same item,
            // whose refused edit was queued a few steps above.
            m_loadedTitle = edit.loadedTitle;
            m_loadedText = edit.loadedText;
            break;
        }
    }
    m_looksLikeCode = MessageDetectors::looksLikeCode(m_text);
    emit titleChanged();
    emit textChanged();
    emit contentChanged();
    announceUnsaved();
}

bool LibraryEditorModel::saveIfChanged() {
    const QScopedValueRollback settling(m_settling, true);
    bool allSaved = retryLeftEdits();
    if (m_loadedItemID && (m_title != m_loadedTitle || m_text != m_loadedText)) {
        // Copies are sent because storing raises signals that may change the fields. The loaded
        // copies then take what was sent, so anything typed meanwhile still counts as unsaved.
        const QString title = m_title;
        const QString text = m_text;
        if (store(*m_loadedItemID, m_loadedIsText, title, text)) {
            // The loaded copy keeps the title as typed, not as stored: " A " is stored as "A", yet
            // the field does not look unsaved afterwards.
            m_loadedTitle = title;
            m_loadedText = text;
        } else {
            allSaved = false;
        }
    }
    // The error goes only when everything was accepted; the success of one edit must not hide the
    // failure of another.
    if (allSaved) {
        setSaveError(QString());
    }
    announceUnsaved();
    return allSaved;
}

void LibraryEditorModel::scheduleSave() {
    if (!m_loadedItemID) {
        return;
    }
    if (m_title == m_loadedTitle && m_text == m_loadedText) {
        return;
    }
    // Each change restarts the wait: with changes at 0 and 300 ms the save runs at 700 ms, once
    // for both.
    cancelPendingSave();
    m_saveTask = m_scheduler.schedule(kAutosaveDelay, [this] {
        // The task has already fired, so its id is dropped before saving; otherwise a later
        // cancelPendingSave() would cancel a task that is over.
        m_saveTask.reset();
        saveIfChanged();
    });
}

bool LibraryEditorModel::flushPendingSave() {
    cancelPendingSave();
    return saveIfChanged();
}

void LibraryEditorModel::setShown(bool shown) {
    if (m_shown == shown) {
        return;
    }
    m_shown = shown;
    if (shown) {
        // A content change reported by the item list while the pane is hidden is only announced,
        // not loaded, so the selection is loaded afresh when the pane appears.
        m_lastContent = content();
        loadSelectedItem();
    } else {
        saveIfChanged();
    }
}

// --- Private -------------------------------------------------------------------------------

void LibraryEditorModel::cancelPendingSave() {
    if (m_saveTask) {
        m_scheduler.cancel(*m_saveTask);
        m_saveTask.reset();
    }
}

bool LibraryEditorModel::store(qint64 itemID, bool isText, const QString& title,
                               const QString& text) {
    // The pointer turns null once the environment is destroyed. Returning false keeps the edit as
    // unsaved, with no error text set.
    if (!m_environment) {
        return false;
    }
    const QString trimmed = trimmedOfSpacesAndTabs(title);
    const std::optional<QString> storedTitle =
        trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // An item of another kind passes no text at all, so the contents of m_text never reach the
    // store for it.
    const std::optional<QString> storedText =
        isText ? std::optional<QString>(text) : std::nullopt;
    try {
        m_environment->boardStore().updateItemText(itemID, storedTitle, storedText);
    } catch (const TavrinError& error) {
        setSaveError(localized(QStringLiteral("Sichern fehlgeschlagen: %@"))
                         .replace(QStringLiteral("%@"), error.description()));
        return false;
    } catch (const std::exception& error) {
        setSaveError(localized(QStringLiteral("Sichern fehlgeschlagen: %@"))
                         .replace(QStringLiteral("%@"), QString::fromUtf8(error.what())));
        return false;
    }
    // This can change the shown items and so lead back into contentMayHaveChanged() during the
    // save; saveIfChanged() holds m_settling for that reason.
    m_state.replaceItemEverywhere(itemID, storedTitle, storedText);
    return true;
}

bool LibraryEditorModel::retryLeftEdits() {
    QList<UnsavedEdit> stillUnsaved;
    for (const UnsavedEdit& edit : std::as_const(m_leftEdits)) {
        // A refusal does not stop the loop: each edit gets its try, and the refused ones stay in
        // their order for the next save.
        if (!store(edit.itemID, edit.isText, edit.title, edit.text)) {
            stillUnsaved.append(edit);
        }
    }
    m_leftEdits = stillUnsaved;
    return m_leftEdits.isEmpty();
}

void LibraryEditorModel::setSaveError(const QString& error) {
    if (m_saveError == error) {
        return;
    }
    m_saveError = error;
    emit saveErrorChanged();
}

void LibraryEditorModel::contentMayHaveChanged() {
    const QString now = content();
    // Only the kind of content is compared. Moving from one single item to another stays "editor"
    // and is handled by the selection signals instead.
    if (now == m_lastContent) {
        return;
    }
    m_lastContent = now;
    // Not while a save or load runs: a saved edit changes the shown items, and the load that
    // follows the save settles the content anyway.
    if (m_shown && !m_settling) {
        // The pane's content changed: the one leaving is settled, the one coming is loaded.
        saveIfChanged();
        loadSelectedItem();
    }
    emit contentChanged();
}

void LibraryEditorModel::announceUnsaved() {
    const bool unsaved = hasUnsavedChanges();
    // Only a flip is signalled, so every path that touches an edit can call this without flooding
    // the views.
    if (unsaved != m_lastUnsaved) {
        m_lastUnsaved = unsaved;
        emit unsavedChanged();
    }
}
