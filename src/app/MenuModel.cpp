/*
 * Builds the tray menu in two stages: a snapshot is read from the environment, then turned into
 * rows without touching the environment again. Rows carry the command and payload to be carried
 * out when they are chosen. One table of keys serves both the shortcut shown beside a command and
 * the lookup of a pressed key, so the two cannot drift apart. Warnings and a running stack come
 * first, then the panel and voice entries, the recent clips, the pickers and the fixed commands.
 */
#include "MenuModel.h"

#include "AppEnvironment.h"

#include <LocalizedCount.h>
#include <BoardStore.h>
#include <ClipStore.h>
#include <HotKeys.h>
#include <KeyNames.h>
#include <PasteStackController.h>
#include <SettingsStore.h>
#include <TextHelpers.h>

namespace {

// The keys are German texts with umlauts and other non-ASCII characters, hence the decoding as
// UTF-8 before the lookup.
QString tr(const char* key, AppLanguage language) {
    return localized(QString::fromUtf8(key), language);
}

MenuRow separator() {
    MenuRow row;
    row.kind = MenuRow::Kind::separator;
    return row;
}

MenuRow text(const QString& shown) {
    MenuRow row;
    row.kind = MenuRow::Kind::text;
    row.text = shown;
    return row;
}

MenuRow section(const QString& title) {
    MenuRow row;
    row.kind = MenuRow::Kind::section;
    row.text = title;
    return row;
}

MenuRow action(const QString& shown, MenuCommand command, QString shortcut = {}) {
    MenuRow row;
    row.text = shown;
    row.command = command;
    row.shortcut = std::move(shortcut);
    return row;
}

// Builds on action and adds the picker's parts. The caller decides `checked` by comparing the
// row's value with the state, so nothing here keeps two options from being checked at once.
MenuRow option(const QString& shown, MenuCommand command, QVariant payload, bool checked,
               QString symbol = {}) {
    MenuRow row = action(shown, command);
    row.payload = std::move(payload);
    row.checkable = true;
    row.checked = checked;
    row.symbol = std::move(symbol);
    return row;
}

// The commands the menu names a key for, with that key and the key's name in the menu.
struct CommandKey {
    MenuCommand command;
    QKeyCombination key;
    // The key's name without its modifiers; it must stay within Latin-1, because commandAction
    // decodes it that way.
    const char* name;
};
// Keep each command and each key to one entry: the lookups in both directions stop at the first
// match.
constexpr CommandKey kCommandKeys[] = {
    {MenuCommand::openLibrary, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_B, "B"},
    {MenuCommand::openSettings, Qt::ControlModifier | Qt::Key_Comma, ","},
    {MenuCommand::quit, Qt::ControlModifier | Qt::Key_Q, "Q"},
};

// Takes the shortcut from the table; a command without an entry gets a plain row with no shortcut.
MenuRow commandAction(const QString& shown, MenuCommand command, AppLanguage language) {
    for (const CommandKey& entry : kCommandKeys) {
        if (entry.command == command) {
            return action(shown, command,
                          KeyNames::shortcut(entry.key.keyboardModifiers(),
                                             QString::fromLatin1(entry.name), language));
        }
    }
    return action(shown, command);
}

}  // namespace

MenuCommand MenuModel::commandForKey(QKeyCombination key) {
    // The keypad flag tells only where the key sits, so it is dropped: Ctrl and comma reported
    // with KeypadModifier still give openSettings. Other modifiers must match exactly, so
    // Ctrl+Shift+Q gives none.
    const QKeyCombination pressed(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    for (const CommandKey& entry : kCommandKeys) {
        if (entry.key == pressed) {
            return entry.command;
        }
    }
    return MenuCommand::none;
}

MenuState MenuState::read(AppEnvironment& environment, const HotKeys* hotKeys) {
    MenuState state;
    state.language = environment.appLanguage();
    state.accessibilityGranted = environment.accessibilityGranted();
    state.waylandSession = environment.isWaylandSession();
    PasteStackController& stack = environment.pasteStack();
    state.stackActive = stack.isActive();
    state.stackRemaining = stack.remaining();
    if (hotKeys != nullptr && hotKeys->shortcut(HotKeyNames::togglePanel)) {
        state.togglePanelShortcut =
            hotKeys->displayText(HotKeyNames::togglePanel, state.language);
    }
    // Without a shortcut the optional stays empty, and build then offers the voice paste setup
    // instead of the hint to hold the key.
    if (hotKeys != nullptr && hotKeys->shortcut(HotKeyNames::voicePaste)) {
        state.voicePasteShortcut = hotKeys->displayText(HotKeyNames::voicePaste, state.language);
    }
    // Each of the two store reads has its own try block, so a failed read of the clips still
    // leaves the groups, and the menu can be built either way.
    try {
        // Kept until the next change: a long file list only as far as its title needs it.
        state.recentClips =
            environment.store().recent(MenuModel::kQuickAccessLimit, ContentForm::listed);
    } catch (const std::exception&) {
        state.recentClips.clear();
    }
    state.captureMode = environment.captureMode();
    try {
        state.groups = environment.boardStore().groups();
    } catch (const std::exception&) {
        state.groups.clear();
    }
    state.activeContextGroupID = environment.activeContextGroupID();
    state.forgetInterval = environment.settings().forgetInterval();
    // The cause is taken over only while saving fails, because build shows the warning row
    // whenever this field is set.
    if (environment.historySaveFailing()) {
        state.historySaveFailure = environment.historySaveFailure();
    }
    return state;
}

const std::vector<MenuModel::ForgetIntervalChoice>& MenuModel::forgetIntervalChoices() {
    static const std::vector<ForgetIntervalChoice> choices = {
        {"30 Sekunden", 30},  {"1 Minute", 60},     {"5 Minuten", 300}, {"30 Minuten", 1800},
        {"1 Stunde", 3600},   {"8 Stunden", 28800}, {"1 Tag", 86400},
    };
    return choices;
}

QString MenuModel::captureModeLabelKey(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::active:
        return QStringLiteral("Ein");
    case CaptureMode::forgetful:
        return QStringLiteral("Vergesslich");
    case CaptureMode::off:
        return QStringLiteral("Aus");
    }
    // Reached only with a value outside the enumerators. Leaving out a default case lets the
    // compiler warn here when a mode is added.
    return {};
}

QString MenuModel::captureModeSymbol(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::active:
        return QStringLiteral("doc.on.clipboard.fill");
    case CaptureMode::forgetful:
        return QStringLiteral("hourglass");
    case CaptureMode::off:
        return QStringLiteral("doc.on.clipboard");
    }
    return {};
}

QString MenuModel::menuTitle(const ClipItem& clip, AppLanguage language) {
    QString title = clip.displayTitle();
    if (title.isEmpty()) {
        title = localized(ClipItemKinds::labelKey(clip.kind), language);
    }
    // A title of exactly 44 characters passes unchanged; one of 45 becomes its first 44 and the
    // ellipsis.
    if (!TextHelpers::hasMoreCharactersThan(title, kTitleCharacterLimit)) {
        return title;
    }
    return TextHelpers::prefixCharacters(title, kTitleCharacterLimit) + QStringLiteral("…");
}

QString MenuModel::historySaveFailureMessage(const QString& failure, AppLanguage language) {
    // The cause is inserted after the translation, since the lookup needs the key with its %1
    // still in place.
    return tr("Der Verlauf kann nicht gespeichert werden. %1 Tavrin versucht es weiter und "
              "behält neue Kopien so lange.",
              language)
        .arg(failure);
}

std::vector<MenuRow> MenuModel::build(const MenuState& state) {
    const AppLanguage language = state.language;
    std::vector<MenuRow> rows;

    // The optional blocks at the top each bring their own closing separator, so a block that is
    // left out leaves no stray line behind.
    if (state.historySaveFailure) {
        MenuRow failure = action(tr("Verlauf kann nicht gespeichert werden …", language),
                                 MenuCommand::showHistorySaveFailure);
        failure.symbol = QStringLiteral("exclamationmark.triangle");
        rows.push_back(std::move(failure));
        rows.push_back(separator());
    }

    // At most one of the two warnings appears, and both carry finishSetup, so either leads to the
    // setup window.
    if (state.waylandSession) {
        rows.push_back(action(tr("⚠️ Unter Wayland nur eingeschränkt …", language),
                              MenuCommand::finishSetup));
        rows.push_back(separator());
    } else if (!state.accessibilityGranted) {
        rows.push_back(action(tr("⚠️ Einrichtung abschließen …", language),
                              MenuCommand::finishSetup));
        rows.push_back(separator());
    }

    if (state.stackActive) {
        // The count is needed twice: localizedCount takes it for the choice of text, and arg puts
        // it in place of %1.
        rows.push_back(text(localizedCount(QStringLiteral("Stapel: %1 Item(s) übrig – Strg+V fügt "
                                                          "das nächste ein"),
                                           state.stackRemaining, language)
                                .arg(state.stackRemaining)));
        rows.push_back(action(tr("Stapel abbrechen", language), MenuCommand::cancelStack));
        rows.push_back(separator());
    }

    rows.push_back(action(tr("Verlauf öffnen", language), MenuCommand::togglePanel,
                          state.togglePanelShortcut.value_or(QString())));

    // With a shortcut the row is an inactive hint, because the key itself has to be held; without
    // one it becomes an action that leads to the settings.
    if (state.voicePasteShortcut) {
        rows.push_back(text(
            tr("Voice Paste: %1 halten und sprechen", language).arg(*state.voicePasteShortcut)));
    } else {
        rows.push_back(action(tr("Voice Paste einrichten …", language),
                              MenuCommand::setUpVoicePaste));
    }

    if (!state.recentClips.isEmpty()) {
        rows.push_back(separator());
        rows.push_back(text(tr("Zuletzt kopiert", language)));
        for (const ClipItem& clip : state.recentClips) {
            MenuRow row = action(menuTitle(clip, language), MenuCommand::pasteClip);
            // A clip without an id keeps an invalid payload, and MenuActions::perform then does
            // nothing for its row.
            if (clip.id) {
                row.payload = *clip.id;
            }
            rows.push_back(std::move(row));
        }
    }

    rows.push_back(section(tr("Modus", language)));
    for (const CaptureMode mode : kAllCaptureModes) {
        // The payload is the raw value and not the enumerator, because MenuActions::perform turns
        // it back with fromRawValue.
        rows.push_back(option(localized(captureModeLabelKey(mode), language),
                              MenuCommand::setCaptureMode, CaptureModes::rawValue(mode),
                              mode == state.captureMode, captureModeSymbol(mode)));
    }

    if (!state.groups.isEmpty()) {
        rows.push_back(section(tr("Kontext", language)));
        // The empty payload means no context group, so this entry is checked exactly when the
        // state has no active group id.
        rows.push_back(option(tr("Alle Boards", language), MenuCommand::setContext, QVariant(),
                              !state.activeContextGroupID.has_value(),
                              QStringLiteral("square.grid.2x2")));
        for (const BoardGroup& group : state.groups) {
            // The id is tested first because two empty optionals compare equal: without the test,
            // a group lacking an id would be checked together with the entry for all boards while
            // no context is set.
            const bool checked = group.id && state.activeContextGroupID == group.id;
            rows.push_back(option(group.name, MenuCommand::setContext,
                                  group.id ? QVariant(*group.id) : QVariant(), checked,
                                  QStringLiteral("folder")));
        }
    }

    // The choices appear only in the forgetful mode; in the other modes the stored interval cannot
    // be changed from this menu.
    if (state.captureMode == CaptureMode::forgetful) {
        MenuRow submenu;
        submenu.kind = MenuRow::Kind::submenu;
        submenu.text = tr("Vergessen nach", language);
        for (const ForgetIntervalChoice& choice : forgetIntervalChoices()) {
            // Exact comparison of doubles is enough for these whole seconds. A stored 3600 checks
            // the one-hour entry, while 7200 matches no choice and leaves them all unchecked.
            submenu.children.push_back(option(tr(choice.label, language),
                                              MenuCommand::setForgetInterval, choice.seconds,
                                              choice.seconds == state.forgetInterval));
        }
        rows.push_back(std::move(submenu));
    }

    // From here on the rows depend on nothing in the state but the language, so these commands can
    // be reached whatever was read.
    rows.push_back(separator());
    rows.push_back(
        commandAction(tr("Bibliothek öffnen …", language), MenuCommand::openLibrary, language));
    rows.push_back(
        commandAction(tr("Einstellungen …", language), MenuCommand::openSettings, language));
    rows.push_back(action(tr("Einrichtung …", language), MenuCommand::openSetup));
    rows.push_back(action(tr("Nach Updates suchen …", language), MenuCommand::checkForUpdates));
    rows.push_back(separator());
    rows.push_back(commandAction(tr("Tavrin beenden", language), MenuCommand::quit, language));
    return rows;
}
