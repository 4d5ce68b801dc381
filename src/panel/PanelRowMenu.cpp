/*
 * Builds the context menu of a list row as plain data and converts it to maps for the view.
 * itemContextMenu() decides from the State which entries apply and nests the submenus made by
 * pasteAsMenu(), saveToBoardMenu() and moveToBoardMenu(). State::saveTargetIDs has to be filled
 * beforehand, by the rule in saveTargetIDs(), because the builders only read it. toVariantList()
 * comes last and walks the finished tree.
 */
#include "PanelRowMenu.h"

#include <TextTransformation.h>

namespace {

// Takes the untranslated key and looks it up here. The arguments are passed by value because the
// common fields are added to them; "action" and "row" go in last and would replace arguments of
// the same name.
MenuRow action(const QString& key, const PanelRowMenu::State& state, const QString& name,
               QVariantMap arguments = {}) {
    MenuRow row;
    row.kind = MenuRow::Kind::action;
    row.text = localized(key, state.language);
    arguments.insert(QStringLiteral("action"), name);
    arguments.insert(QStringLiteral("row"), state.row.id);
    row.payload = arguments;
    return row;
}

MenuRow separator() {
    MenuRow row;
    row.kind = MenuRow::Kind::separator;
    return row;
}

// Unlike action(), expects text that is already translated. The payload stays empty, as opening a
// submenu runs nothing.
MenuRow submenu(const QString& text, std::vector<MenuRow> children) {
    MenuRow row;
    row.kind = MenuRow::Kind::submenu;
    row.text = text;
    row.children = std::move(children);
    return row;
}

}  // namespace

std::vector<MenuRow> PanelRowMenu::itemContextMenu(const State& state) {
    const DisplayItem& item = state.row;
    const ClipItem& clip = item.clip;
    // Tests whether there is a plain text at all, so an empty one still counts.
    const bool hasText = clip.plainText.has_value();
    // Looks only at the number of marks, not at whether this row is one of them; saveTargetIDs()
    // checks both.
    const bool multi = state.multiSelectedIDs.size() >= 2;

    std::vector<MenuRow> entries;
    entries.push_back(action(QStringLiteral("Einfügen"), state, kPasteAction));
    entries.push_back(action(QStringLiteral("Als reiner Text einfügen"), state, kPastePlainAction));
    if (clip.expiresAt) {
        entries.push_back(
            action(QStringLiteral("Behalten (Auto-Löschung entfernen)"), state, kKeepAction));
    }
    if (multi) {
        entries.push_back(action(QStringLiteral("Zusammen einfügen …"), state, kJoinPasteAction));
        // This entry and the next share one action name and differ only in "reversed". The payload
        // does not list the marked rows.
        entries.push_back(action(QStringLiteral("Nacheinander einfügen (jedes Strg+V)"), state,
                                 kStackFromSelectionAction,
                                 {{QStringLiteral("reversed"), false}}));
        entries.push_back(action(QStringLiteral("Rückwärts nacheinander einfügen"), state,
                                 kStackFromSelectionAction, {{QStringLiteral("reversed"), true}}));
    }
    if (hasText) {
        entries.push_back(
            submenu(localized(QStringLiteral("Einfügen als"), state.language), pasteAsMenu(state)));
        entries.push_back(
            action(QStringLiteral("Bearbeiten und einfügen …"), state, kEditBeforePasteAction));
        entries.push_back(action(QStringLiteral("Aktionen … (Strg+K)"), state, kActionsAction));
    }
    // Only the label depends on whether the row is in the stack; the action is the same toggle
    // either way, as it is for the pin entry below.
    entries.push_back(action(state.stackIDs.contains(item.id)
                                 ? QStringLiteral("Aus Stapel entfernen")
                                 : QStringLiteral("Zum Stapel hinzufügen"),
                             state, kToggleStackAction));
    // Both branches below add at least one entry, so this separator never meets the next one.
    entries.push_back(separator());

    if (item.isHistoryRow()) {
        // The number is filled in after the lookup, because the key contains "%lld". Three targets
        // give "3 Items in Board speichern" in German; a single one uses the title without a
        // number.
        const qsizetype targets = state.saveTargetIDs.size();
        const QString title =
            targets >= 2
                ? localized(QStringLiteral("%lld Items in Board speichern"), state.language)
                      .replace(QStringLiteral("%lld"), QString::number(targets))
                : localized(QStringLiteral("In Board speichern"), state.language);
        entries.push_back(submenu(title, saveToBoardMenu(state)));
        entries.push_back(action(clip.isPinned ? QStringLiteral("Pin entfernen")
                                               : QStringLiteral("Pinnen"),
                                 state, kTogglePinAction));
        entries.push_back(action(clip.customTitle ? QStringLiteral("Titel ändern … (Strg+R)")
                                                  : QStringLiteral("Titel geben … (Strg+R)"),
                                 state, kRenameAction));
    } else {
        // Text and rich text clips are offered editing, other kinds a title change. Both labels
        // carry the same action name.
        const bool editsText =
            clip.kind == ClipItemKind::text || clip.kind == ClipItemKind::richText;
        entries.push_back(action(editsText ? QStringLiteral("Bearbeiten …")
                                           : QStringLiteral("Titel ändern …"),
                                 state, kEditBoardRowAction));
        // The submenu leaves out the row's own board, so with a single board it could be empty.
        if (state.boards.size() >= 2) {
            entries.push_back(submenu(localized(QStringLiteral("Verschieben in"), state.language),
                                      moveToBoardMenu(state)));
        }
    }
    entries.push_back(separator());
    MenuRow remove = action(QStringLiteral("Löschen"), state, kDeleteAction);
    // action() leaves the flag at its default, so it is set here for the view to read.
    remove.destructive = true;
    entries.push_back(std::move(remove));
    return entries;
}

std::vector<MenuRow> PanelRowMenu::pasteAsMenu(const State& state) {
    std::vector<MenuRow> entries;
    for (TextTransformation transformation : kAllTextTransformations) {
        // The payload identifies the transformation by its raw value; the translated title is for
        // display only.
        MenuRow row = action(TextTransformations::titleKey(transformation), state, kPasteAsAction,
                             {{QStringLiteral("transformation"),
                               TextTransformations::rawValue(transformation)}});
        entries.push_back(std::move(row));
    }
    return entries;
}

std::vector<MenuRow> PanelRowMenu::saveToBoardMenu(const State& state) {
    std::vector<MenuRow> entries;
    for (const Board& board : state.boards) {
        // The payload names a board by its id, so a board without one cannot be offered.
        if (!board.id) {
            continue;
        }
        MenuRow row = action(QString(), state, kSaveToBoardAction,
                             {{QStringLiteral("rows"), state.saveTargetIDs},
                              {QStringLiteral("board"), *board.id}});
        // Names are shown as stored, never looked up.
        row.text = board.name;
        entries.push_back(std::move(row));
    }
    // Tests the entries rather than state.boards, since boards may have been skipped above;
    // otherwise the menu could begin with a separator.
    if (!entries.empty()) {
        entries.push_back(separator());
    }
    // Carries the same rows as the board entries, so the choice of board does not change what is
    // filed.
    entries.push_back(action(QStringLiteral("Neues Board …"), state, kNewBoardAction,
                             {{QStringLiteral("rows"), state.saveTargetIDs}}));
    return entries;
}

std::vector<MenuRow> PanelRowMenu::moveToBoardMenu(const State& state) {
    std::vector<MenuRow> entries;
    for (const Board& board : state.boards) {
        // Moving a row to the board it is already on is not offered. The name is set as stored
        // here too.
        if (!board.id || board.id == state.row.boardID) {
            continue;
        }
        MenuRow row = action(QString(), state, kMoveToBoardAction,
                             {{QStringLiteral("board"), *board.id}});
        row.text = board.name;
        entries.push_back(std::move(row));
    }
    return entries;
}

QStringList PanelRowMenu::saveTargetIDs(const DisplayItem& row, const QStringList& multiSelectedIDs,
                                        const QList<DisplayItem>& listed) {
    // A row opened outside the marks stands for itself: with A and B marked, C gives {C}, while A
    // gives {A, B}.
    if (multiSelectedIDs.size() < 2 || !multiSelectedIDs.contains(row.id)) {
        return {row.id};
    }
    QStringList ids;
    // Walking the marks instead of the listed rows keeps the marking order. The result can be
    // shorter than the marks: if B is no longer listed, {A, B} becomes {A}.
    for (const QString& id : multiSelectedIDs) {
        if (DisplayItems::find(listed, id)) {
            ids.append(id);
        }
    }
    return ids;
}

// Calls itself for the children, so submenus may be nested to any depth.
QVariantList PanelRowMenu::toVariantList(const std::vector<MenuRow>& entries) {
    QVariantList list;
    for (const MenuRow& entry : entries) {
        QVariantMap map;
        switch (entry.kind) {
        case MenuRow::Kind::separator:
            map.insert(QStringLiteral("kind"), QStringLiteral("separator"));
            break;
        case MenuRow::Kind::submenu:
            // Only submenus get "children"; the other kinds have no such key.
            map.insert(QStringLiteral("kind"), QStringLiteral("submenu"));
            map.insert(QStringLiteral("children"), toVariantList(entry.children));
            break;
        default:
            map.insert(QStringLiteral("kind"), QStringLiteral("action"));
            break;
        }
        // Set for every kind, so the view can read these keys without checking the kind first; a
        // separator made above carries the defaults.
        map.insert(QStringLiteral("text"), entry.text);
        map.insert(QStringLiteral("destructive"), entry.destructive);
        map.insert(QStringLiteral("payload"), entry.payload);
        list.append(map);
    }
    return list;
}
