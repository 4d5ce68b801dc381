// The panel's overlay cards: what each card is built from, what its buttons do to the stores
// and the panel, and the openers of the preview's quick actions.
#include "PanelModel.h"

#include "PanelAITasks.h"
#include "PanelItemActions.h"

#include <AppEnvironment.h>

#include <AppLanguage.h>
#include <BoardStore.h>
#include <ClipStore.h>
#include <ColorString.h>
#include <JsonFormatter.h>
#include <LineHelpers.h>
#include <SettingsStore.h>
#include <SmartActions.h>

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

QString withValue(const QString& format, const QString& value) {
    QString text = format;
    return text.replace(QStringLiteral("%@"), value);
}

// A QSet has no dependable order, so the list is built by walking the boards. IDs that belong to
// none of them drop out.
QVariantList idList(const QSet<qint64>& ids, const QList<Board>& order) {
    QVariantList list;
    for (const Board& board : order) {
        if (board.id && ids.contains(*board.id)) {
            list.append(*board.id);
        }
    }
    return list;
}

}  // namespace

// --- Arguments ------------------------------------------------------------------------------

BoardPickerArguments PanelModel::boardPickerArguments(const QList<DisplayItem>& rows) const {
    return BoardPickerArguments::make(rows, m_boards, m_env.activeContextGroupID());
}

QString PanelModel::defaultBoardColor() const {
    // The number of boards picks the palette color, so the suggestion has to be read before the
    // new board is added to m_boards.
    return boardPaletteColor(m_boards.size());
}

// Each card gets a map with its own keys, which form the contract with the view that draws it.
// Without an overlay, or with one that no branch below handles, the map is empty.
QVariantMap PanelModel::overlayArguments() const {
    if (!m_overlay) {
        return {};
    }
    const PanelOverlay& overlay = *m_overlay;
    if (const auto* picker = overlay.as<PanelOverlay::BoardPicker>()) {
        const BoardPickerArguments arguments = boardPickerArguments(picker->rows);
        QVariantList boards;
        for (const Board& board : arguments.boards) {
            // A board without an ID is passed with an invalid ID and counts as outside the
            // context, since membership is looked up by ID.
            boards.append(QVariantMap{
                {QStringLiteral("id"), board.id ? QVariant(*board.id) : QVariant()},
                {QStringLiteral("name"), board.name},
                {QStringLiteral("colorHex"), board.colorHex},
                {QStringLiteral("symbolName"), board.symbolName.value_or(QString())},
                {QStringLiteral("isProtected"), board.isProtected},
                {QStringLiteral("isLocked"), isBoardLocked(board)},
                {QStringLiteral("inContext"),
                 board.id.has_value() && arguments.contextBoardIDs.contains(*board.id)},
            });
        }
        return {{QStringLiteral("boards"), boards},
                {QStringLiteral("contextBoardIDs"),
                 idList(arguments.contextBoardIDs, m_boards)},
                {QStringLiteral("isMove"), arguments.isMove}};
    }
    if (const auto* editor = overlay.as<PanelOverlay::BoardEditor>()) {
        // The default color is sent for an existing board too, next to the board's own color. A
        // new board starts with it, with no name, no symbol and no protection.
        const QString defaultColor = defaultBoardColor();
        const std::optional<Board>& board = editor->board;
        return {{QStringLiteral("isNew"), !board.has_value()},
                {QStringLiteral("name"), board ? board->name : QString()},
                {QStringLiteral("colorHex"), board ? board->colorHex : defaultColor},
                {QStringLiteral("symbolName"),
                 board ? board->symbolName.value_or(QString()) : QString()},
                {QStringLiteral("isProtected"), board ? board->isProtected : false},
                {QStringLiteral("defaultColor"), defaultColor}};
    }
    if (const auto* snippet = overlay.as<PanelOverlay::SnippetEditor>()) {
        const std::optional<BoardItem>& item = snippet->existing;
        // A new snippet and items of kind text or rich text can have their text changed. For other
        // kinds, such as images and files, the card is told that the text is fixed, and only the
        // title remains to edit.
        const bool textEditable = !item || item->content.kind == ClipItemKind::text ||
                                  item->content.kind == ClipItemKind::richText;
        return {{QStringLiteral("isExisting"), item.has_value()},
                {QStringLiteral("title"), item ? item->title.value_or(QString()) : QString()},
                {QStringLiteral("text"),
                 item ? item->content.plainText.value_or(QString()) : QString()},
                {QStringLiteral("textEditable"), textEditable}};
    }
    if (const auto* join = overlay.as<PanelOverlay::JoinPaste>()) {
        // A stored value that matches no known separator falls back to the newline, so the card
        // has a valid preselection.
        const JoinSeparator separator =
            JoinSeparators::fromRaw(m_env.settings().joinSeparatorRaw())
                .value_or(JoinSeparator::newline);
        QVariantList separators;
        for (const JoinSeparator each : JoinSeparators::kAll) {
            separators.append(QVariantMap{{QStringLiteral("raw"), JoinSeparators::rawValue(each)},
                                          {QStringLiteral("label"), JoinSeparators::label(each)},
                                          {QStringLiteral("preview"),
                                           JoinSeparators::preview(each)}});
        }
        return {{QStringLiteral("count"), int(join->rows.size())},
                {QStringLiteral("separator"), JoinSeparators::rawValue(separator)},
                {QStringLiteral("separators"), separators}};
    }
    if (const auto* rename = overlay.as<PanelOverlay::RenameClip>()) {
        return {{QStringLiteral("currentTitle"), rename->row.clip.customTitle.value_or(QString())}};
    }
    if (const auto* edit = overlay.as<PanelOverlay::EditBeforePaste>()) {
        return {{QStringLiteral("text"), edit->row.clip.plainText.value_or(QString())}};
    }
    if (const auto* draft = overlay.as<PanelOverlay::Draft>()) {
        return {{QStringLiteral("text"), draft->text}};
    }
    if (const auto* task = overlay.as<PanelOverlay::AITask>()) {
        return {{QStringLiteral("title"), task->title},
                {QStringLiteral("task"), task->task},
                {QStringLiteral("sourceText"), task->sourceText}};
    }
    if (const auto* reply = overlay.as<PanelOverlay::ReplyComposer>()) {
        return {{QStringLiteral("sourceText"), reply->sourceText}};
    }
    if (const auto* fill = overlay.as<PanelOverlay::TemplateFill>()) {
        return {{QStringLiteral("templateText"), fill->text}};
    }
    return {};
}

// --- Board picker and editor ----------------------------------------------------------------

void PanelModel::boardPickerDidSelect(qint64 boardID) {
    // The pointer is null both without an overlay and with a different card open, so a late call
    // from a card already replaced does nothing.
    const auto* picker = m_overlay ? m_overlay->as<PanelOverlay::BoardPicker>() : nullptr;
    if (!picker) {
        return;
    }
    // The rows are copied because the picker lives inside m_overlay, and closing the overlay would
    // leave the pointer dangling.
    const QList<DisplayItem> rows = picker->rows;
    const auto board = std::find_if(m_boards.cbegin(), m_boards.cend(),
                                    [&](const Board& b) { return b.id == boardID; });
    // The board may have disappeared while the card was open; then nothing is saved and the card
    // just closes.
    if (board != m_boards.cend()) {
        m_actions->saveItemsToBoard(rows, *board);
    }
    closeOverlay();
}

void PanelModel::boardPickerDidCreate(const QString& name) {
    const auto* picker = m_overlay ? m_overlay->as<PanelOverlay::BoardPicker>() : nullptr;
    if (!picker) {
        return;
    }
    const QList<DisplayItem> rows = picker->rows;
    // Without a name the full board editor takes over. The rows wait in m_pendingItemsForNewBoard
    // until saveBoardEditor() stores them or cancelBoardEditor() drops them.
    if (name.isEmpty()) {
        setPendingItemsForNewBoard(rows);
        // This replaces the picker in m_overlay, so the picker pointer must not be used from here
        // on.
        setOverlay(PanelOverlay{PanelOverlay::BoardEditor{std::nullopt}});
        return;
    }
    const std::optional<Board> board =
        createBoardInContext(name, defaultBoardColor(), std::nullopt, false);
    reload(true);
    // After a failed creation there is no board to save to; createBoardInContext() has already
    // reported the error, so the card closes without a second message.
    if (board) {
        m_actions->saveItemsToBoard(rows, *board);
    }
    closeOverlay();
}

// Reports a failed creation itself and returns nothing, so callers only need to skip their next
// step. A new board joins the active context group if there is one.
std::optional<Board> PanelModel::createBoardInContext(const QString& name,
                                                      const QString& colorHex,
                                                      const std::optional<QString>& symbolName,
                                                      bool isProtected) {
    Board board;
    try {
        board = m_env.boardStore().createBoard(name, colorHex, symbolName, isProtected);
    } catch (const std::exception& error) {
        showFailure(error);
        return std::nullopt;
    }
    if (const std::optional<qint64> groupID = m_env.activeContextGroupID(); groupID && board.id) {
        try {
            m_env.boardStore().moveBoardToGroup(*board.id, groupID);
            // Set only after the store has accepted the move, so the returned board never claims a
            // group it did not get.
            board.groupId = groupID;
        } catch (const std::exception&) {
            // The board stays ungrouped; the reload shows it where it is.
        }
    }
    return board;
}

void PanelModel::saveBoardEditor(const QString& name, const QString& colorHex,
                                 const QString& symbolName, bool isProtected) {
    const auto* editor = m_overlay ? m_overlay->as<PanelOverlay::BoardEditor>() : nullptr;
    if (!editor) {
        return;
    }
    // This and the pending rows are copied out before the overlay closes, because the editor
    // pointer does not outlive it.
    const std::optional<Board> existing = editor->board;
    const std::optional<QString> symbol =
        symbolName.isEmpty() ? std::nullopt : std::optional<QString>(symbolName);
    // Taken over and then cleared, so that the rows cannot end up on another board created later.
    const QList<DisplayItem> pending = m_pendingItemsForNewBoard;
    // Closed first in every path: the owner's answer below may come much later.
    m_pendingItemsForNewBoard.clear();
    closeOverlay();

    if (!existing) {
        const std::optional<Board> board =
            createBoardInContext(name, colorHex, symbol, isProtected);
        reload(true);
        if (!board) {
            return;
        }
        // Rows waiting from the picker go onto the new board and the section stays as it is. Only
        // a board created without such rows is opened straight away.
        if (!pending.isEmpty()) {
            m_actions->saveItemsToBoard(pending, *board);
        } else if (board->id) {
            // A protected new board is still locked: selecting it asks the owner first.
            selectSection(PanelSection::board(*board->id));
        }
        return;
    }

    Board edited = *existing;
    edited.name = name;
    edited.colorHex = colorHex;
    edited.symbolName = symbol;
    edited.isProtected = isProtected;
    // Only the step from protected to unprotected needs the owner. An unprotected board, or one
    // that stays protected, is saved at once, even if its name or color changes too.
    if (!existing->isProtected || isProtected) {
        applyBoardEdit(edited);
        return;
    }
    // Protection off: only the owner may lift it.
    QPointer<PanelModel> self(this);
    // A counter, not a flag, so that overlapping requests do not end each other's wait. The
    // callback takes back exactly one, whatever the answer was.
    ++m_ownerAuthPending;
    // The edit is captured by value and the model through a QPointer, since the answer may come
    // after this method has returned or the model is gone.
    m_env.authenticateBoardUnlock(existing->name, [self, edited](bool authenticated) {
        if (!self) {
            return;
        }
        --self->m_ownerAuthPending;
        if (authenticated) {
            self->applyBoardEdit(edited);
        } else {
            // A refusal drops the entire edit, so a new name or color entered along with it is not
            // saved either.
            self->showFailure(localized(QStringLiteral("Schutz bleibt aktiv – nicht bestätigt")));
        }
    });
}

// Called directly by saveBoardEditor() or later from the owner's answer. By then the board may
// have been moved or regrouped, so the four edited fields are laid over the entry in m_boards
// instead of writing back the card's old copy.
void PanelModel::applyBoardEdit(Board board) {
    // The edit changes only what the card shows; order and group stay as stored now.
    const auto stored = std::find_if(m_boards.cbegin(), m_boards.cend(),
                                     [&](const Board& b) { return b.id && b.id == board.id; });
    // True only when this edit turns protection on. It has to be worked out from the old entry
    // here, before the update and the reload.
    const bool protects =
        board.isProtected && stored != m_boards.cend() && !stored->isProtected;
    if (stored != m_boards.cend()) {
        Board current = *stored;
        current.name = board.name;
        current.colorHex = board.colorHex;
        current.symbolName = board.symbolName;
        current.isProtected = board.isProtected;
        board = current;
    }
    // Remembers whether the store took the change, so that a failed update is not followed by the
    // message that the board is now protected.
    bool updated = true;
    try {
        m_env.boardStore().updateBoard(board);
    } catch (const std::exception& error) {
        showFailure(error);
        updated = false;
    }
    // Its items stay on it and open once unlocking works; the owner learns now why not yet.
    if (const QString cause = m_env.boardUnlockUnavailableReason();
        updated && protects && !cause.isEmpty()) {
        showFailure(localized(QStringLiteral("„%@“ ist geschützt, lässt sich aber gerade nicht "
                                             "öffnen"))
                        .replace(QStringLiteral("%@"), board.name) +
                    QStringLiteral(". ") + cause);
    }
    // Saving a board as protected also locks it again, even if it was protected and unlocked
    // before the edit.
    if (board.isProtected && board.id) {
        QSet<qint64> unlocked = m_env.unlockedBoardIDs();
        // remove() is true only if the ID was in the set, so the environment is written to only
        // when something really changed.
        if (unlocked.remove(*board.id)) {
            m_env.setUnlockedBoardIDs(unlocked);
        }
        // The board on display has just been locked, so the panel moves to the history before it
        // reloads.
        if (m_search.section.boardID == board.id) {
            switchSection(PanelSection::history());
        }
    }
    reload(true);
}

void PanelModel::cancelBoardEditor() {
    if (!m_overlay || !m_overlay->as<PanelOverlay::BoardEditor>()) {
        return;
    }
    // Otherwise rows left over from the picker would be stored on the next new board, which has
    // nothing to do with them.
    m_pendingItemsForNewBoard.clear();
    closeOverlay();
}

// --- Snippet, join, rename, collection rename -----------------------------------------------

void PanelModel::saveSnippet(const QString& title, const QVariant& text) {
    const auto* editor = m_overlay ? m_overlay->as<PanelOverlay::SnippetEditor>() : nullptr;
    if (!editor) {
        return;
    }
    const qint64 boardID = editor->boardID;
    const std::optional<BoardItem> existing = editor->existing;
    // A null value means that the card sent no text, which is different from an empty text. An
    // existing item then gets its title with no text given; a new snippet is not created at all.
    const std::optional<QString> newText =
        text.isNull() ? std::nullopt : std::optional<QString>(text.toString());
    try {
        if (existing && existing->id) {
            m_env.boardStore().updateItemText(*existing->id, title, newText);
        } else if (newText) {
            // For a new snippet an empty title is stored as no title. The update above passes the
            // title on as it is.
            m_env.boardStore().addTextItem(
                *newText, title.isEmpty() ? std::nullopt : std::optional<QString>(title),
                boardID);
        }
    } catch (const std::exception& error) {
        showFailure(error);
    }
    // Reached after a failure as well: the message is already up, and the reload shows what the
    // store really holds.
    closeOverlay();
    reload(true);
}

void PanelModel::pasteJoinedFromOverlay(const QString& separatorRaw) {
    const auto* join = m_overlay ? m_overlay->as<PanelOverlay::JoinPaste>() : nullptr;
    if (!join) {
        return;
    }
    // The rows are copied first because closing the overlay destroys the list that join points to.
    const QList<DisplayItem> rows = join->rows;
    closeOverlay();
    joinAndPaste(rows, JoinSeparators::fromRaw(separatorRaw).value_or(JoinSeparator::newline));
}

void PanelModel::storeJoinSeparator(const QString& separatorRaw) {
    // An unknown value is ignored, so the last valid choice stays in the settings.
    if (JoinSeparators::fromRaw(separatorRaw)) {
        m_env.settings().setJoinSeparatorRaw(separatorRaw);
    }
}

// Each row gives at most one entry, in the order of the rows. Plain text comes first, and file
// paths are used only for a file clip without text.
void PanelModel::joinAndPaste(const QList<DisplayItem>& rows, JoinSeparator separator) {
    QStringList texts;
    for (const DisplayItem& listed : rows) {
        // Rows in the list may carry shortened content, so the whole content is fetched before
        // joining.
        const DisplayItem row = withWholeContent(listed);
        if (row.clip.plainText) {
            texts.append(*row.clip.plainText);
        } else if (row.clip.kind == ClipItemKind::file && !row.clip.fileURLs.isEmpty()) {
            // The paths of one clip are always separated by newlines; the chosen separator goes
            // only between entries. Two paths in one clip are therefore a single entry.
            texts.append(row.clip.fileURLs.join(QLatin1Char('\n')));
        }
    }
    // With nothing to paste the method leaves before the selection is cleared, so the user keeps
    // it.
    if (texts.isEmpty()) {
        return;
    }
    setMultiSelection({}, std::nullopt);
    pasteComputedText(JoinSeparators::join(texts, separator));
}

void PanelModel::saveClipTitle(const QString& title) {
    const auto* rename = m_overlay ? m_overlay->as<PanelOverlay::RenameClip>() : nullptr;
    if (!rename) {
        return;
    }
    const DisplayItem row = rename->row;
    bool stored = false;
    // Only clips of the history take a title here; renameRow() sends board rows to the snippet
    // editor. An empty title removes the custom one.
    if (row.isHistoryRow() && row.clip.id) {
        try {
            m_env.store().setTitle(*row.clip.id, title.isEmpty() ? std::nullopt
                                                                  : std::optional<QString>(title));
            stored = true;
        } catch (const std::exception& error) {
            showFailure(error);
        }
    }
    closeOverlay();
    reload(true);
    // The confirmation needs both a stored change and a name to show, so removing a title happens
    // without a message.
    if (stored && !title.isEmpty()) {
        showToast(withValue(localized(QStringLiteral("Benannt: „%@“")), title));
    }
}

void PanelModel::closeAndPasteText(const QString& text) {
    closeOverlay();
    pasteComputedText(text);
}

void PanelModel::saveCollectionRename(const QString& name) {
    if (!m_renamingCollection) {
        return;
    }
    // The ID is read before the next line resets m_renamingCollection. Focus then returns to the
    // search field, as it does after cancelling.
    renameCollection(m_renamingCollection->id, name);
    setRenamingCollection(std::nullopt);
    setSearchFocused(true);
}

void PanelModel::cancelCollectionRename() {
    setRenamingCollection(std::nullopt);
    setSearchFocused(true);
}

// Unlike cancelling, this leaves the focus where it is.
void PanelModel::dismissCollectionRename() {
    setRenamingCollection(std::nullopt);
}

// --- Quick-action openers -------------------------------------------------------------------

void PanelModel::openFormattedJSONDraft(const QString& text) {
    // Text that cannot be reformatted as JSON gives no result, and no card opens.
    if (const std::optional<QString> formatted =
            SmartActions::reformatJSON(text, JsonWritingOptions::format())) {
        setOverlay(PanelOverlay{PanelOverlay::Draft{*formatted}});
    }
}

void PanelModel::pasteColorAsRGB(const QString& text) {
    // Text that does not parse as a color is ignored; nothing is pasted.
    if (const std::optional<RGBAColor> color = parseColorString(text)) {
        pasteComputedText(formatColorRGB(color->red, color->green, color->blue, color->alpha));
    }
}

// The names must match these two exactly. With another name the current overlay stays as it is.
void PanelModel::openTextOverlay(const QString& text, const QString& caseName) {
    if (caseName == QLatin1String("draft")) {
        setOverlay(PanelOverlay{PanelOverlay::Draft{text}});
    } else if (caseName == QLatin1String("replyComposer")) {
        setOverlay(PanelOverlay{PanelOverlay::ReplyComposer{text}});
    }
}

void PanelModel::openSortedLinesDraft(const QString& text) {
    // Code-point order: UTF-16 order would put characters above U+FFFF before U+E000..U+FFFF.
    std::vector<std::pair<QList<uint>, QString>> keyed;
    // Empty lines are left out. The code points are worked out once per line here, not again for
    // each comparison.
    for (const QString& line : LineHelpers::nonEmptyLines(text)) {
        keyed.emplace_back(line.toUcs4(), line);
    }
    // The keys compare number by number, so "B" (66) comes before "a" (97), and U+FFFD before
    // U+1F600. Repeated lines all stay; openUniqueLinesDraft() is the one for removing them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    lines.reserve(qsizetype(keyed.size()));
    for (const auto& entry : keyed) {
        lines.append(entry.second);
    }
    setOverlay(PanelOverlay{PanelOverlay::Draft{lines.join(QLatin1Char('\n'))}});
}

void PanelModel::openUniqueLinesDraft(const QString& text) {
    setOverlay(PanelOverlay{PanelOverlay::Draft{LineHelpers::uniqueLines(text)}});
}

// The instruction and the text travel in separate fields, so the card can show the title and task
// without mixing in the user's text.
void PanelModel::openSummaryTask(const QString& text) {
    setOverlay(PanelOverlay{PanelOverlay::AITask{
        localized(QStringLiteral("Zusammenfassen")),
        localized(QStringLiteral("Fasse den folgenden Text in wenigen Stichpunkten zusammen.")),
        text}});
}

QList<PromptSnippet> PanelModel::replySnippets() const {
    return PanelAITasks::replySnippets(m_boards, m_env.unlockedBoardIDs(), m_env.boardStore());
}

void PanelModel::pasteComputedText(const QString& text) {
    // Computed text is pasted as a fresh plain-text clip. The empty callback means that no outcome
    // is handled, so no history entry is deleted after it, unlike in pasteItem().
    m_neighbours.paste(ClipItem::fromText(text, now()), true, {});
}
